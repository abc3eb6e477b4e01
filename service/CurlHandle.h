#pragma once

#include "service/CurlLibrary.h"

#include <utility>

// The one owner of a libcurl handle or header list: cleaned up through the loaded library when
// the owner goes, and moved, never copied. `Cleanup` names the library's cleanup function for it.
template <class THandle, auto Cleanup>
class TCurlHandle {
public:
    TCurlHandle() = default;
    // Takes `handle` (which may be null) from `library`.
    TCurlHandle(const TCurlLibrary &library, THandle *handle) : FLibrary(&library), FHandle(handle) {}
    ~TCurlHandle() { Reset(); }
    TCurlHandle(TCurlHandle &&other) noexcept
        : FLibrary(other.FLibrary), FHandle(std::exchange(other.FHandle, nullptr))
    {
    }
    TCurlHandle &operator=(TCurlHandle &&other) noexcept
    {
        if (this != &other) {
            Reset();
            FLibrary = other.FLibrary;
            FHandle = std::exchange(other.FHandle, nullptr);
        }
        return *this;
    }
    TCurlHandle(const TCurlHandle &) = delete;
    TCurlHandle &operator=(const TCurlHandle &) = delete;

    THandle *Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }

    // Gives the handle up without cleaning it up.
    THandle *Release() { return std::exchange(FHandle, nullptr); }

    void Reset()
    {
        if (FHandle)
            (FLibrary->*Cleanup)(FHandle);
        FHandle = nullptr;
    }

private:
    const TCurlLibrary *FLibrary = nullptr;
    THandle *FHandle = nullptr;
};

using TCurlEasy = TCurlHandle<CURL, &TCurlLibrary::easyCleanup>;
using TCurlMulti = TCurlHandle<CURLM, &TCurlLibrary::multiCleanup>;
using TCurlShareHandle = TCurlHandle<CURLSH, &TCurlLibrary::shareCleanup>;

// A list of lines for libcurl (the headers of CURLOPT_HTTPHEADER, the entries of
// CURLOPT_CONNECT_TO), freed with its owner.
class TCurlHeaders {
public:
    explicit TCurlHeaders(const TCurlLibrary &library) : FList(library, nullptr), FLibrary(library) {}

    // Adds one "Name: value" line; false when libcurl has no memory for it (the list stays as it was).
    bool Append(const char *line)
    {
        // The list comes back whole, head first, or not at all.
        curl_slist *longer = FLibrary.slistAppend(FList.Get(), line);
        if (!longer)
            return false;
        FList.Release();
        FList = TList(FLibrary, longer);
        return true;
    }
    curl_slist *Get() const { return FList.Get(); }

private:
    using TList = TCurlHandle<curl_slist, &TCurlLibrary::slistFreeAll>;
    TList FList;
    const TCurlLibrary &FLibrary;
};
