#pragma once

#include <curl/curl.h>

// libcurl, loaded with dlopen when the first request needs it rather than linked: the program
// then starts without relocating libcurl and the libraries behind it (OpenSSL, nghttp2, idn2,
// ssh2, ldap, gssapi ...), and they take no memory until the user asks for something. Every
// libcurl function the program calls goes through the pointers below, of the types that
// <curl/curl.h> declares (the variadic setopt and getinfo ones too).
//
// The members are not named like the functions: curl.h defines curl_easy_setopt and its kin as
// function-like macros as well.
class TCurlLibrary {
public:
    // libcurl.so.4, loaded and globally set up once for the whole process and never unloaded, so
    // that no handle cleaned up during static destruction outlives its code. Throws EBrisoraError
    // when the library cannot be loaded or lacks a function; the next call tries again.
    static const TCurlLibrary &Get();

    // Loads the shared library `fileName` and resolves every function below, or throws
    // EBrisoraError naming the file (and the function) and leaves nothing loaded.
    explicit TCurlLibrary(const char *fileName);
    TCurlLibrary(const TCurlLibrary &) = delete;
    TCurlLibrary &operator=(const TCurlLibrary &) = delete;

    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_share_init) shareInit = nullptr;
    decltype(&curl_share_setopt) shareSetopt = nullptr;
    decltype(&curl_share_cleanup) shareCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

private:
    void *FHandle = nullptr;
};
