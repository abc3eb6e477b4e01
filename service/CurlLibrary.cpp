#include "service/CurlLibrary.h"

#include "common/BrisoraError.h"

#include <QString>

#include <dlfcn.h>

#include <type_traits>

const TCurlLibrary &TCurlLibrary::Get()
{
    // Made on the heap and never destroyed, so that it outlives every static and thread-local
    // object that still cleans up libcurl handles at exit; libcurl's global set-up is likewise
    // done once, with the load, and never undone. A constructor that throws leaves the reference
    // unset, and the next call loads again.
    static const TCurlLibrary &library = []() -> const TCurlLibrary & {
        const auto *loaded = new TCurlLibrary("libcurl.so.4");
        loaded->globalInit(CURL_GLOBAL_DEFAULT);
        return *loaded;
    }();
    return library;
}

TCurlLibrary::TCurlLibrary(const char *fileName)
{
    const QString file = QString::fromLocal8Bit(fileName);
    FHandle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        // dlerror() tells a missing file from a missing library behind it or a wrong architecture.
        const char *reason = dlerror();
        QString message = QStringLiteral("No se pudo cargar la biblioteca %1, que hace falta para las peticiones HTTP")
                              .arg(file);
        if (reason)
            message += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(reason));
        throw EBrisoraError(message + QLatin1Char('.'));
    }
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(FHandle, name));
        if (!function) {
            dlclose(FHandle); // nothing of it is in use yet
            throw EBrisoraError(QStringLiteral("La biblioteca %1 no tiene la función %2, que hace falta para las peticiones HTTP.")
                                    .arg(file, QString::fromLatin1(name)));
        }
    };
    resolve(globalInit, "curl_global_init");
    resolve(easyInit, "curl_easy_init");
    resolve(easyCleanup, "curl_easy_cleanup");
    resolve(easySetopt, "curl_easy_setopt");
    resolve(easyGetinfo, "curl_easy_getinfo");
    resolve(easyStrerror, "curl_easy_strerror");
    resolve(multiInit, "curl_multi_init");
    resolve(multiCleanup, "curl_multi_cleanup");
    resolve(multiAddHandle, "curl_multi_add_handle");
    resolve(multiRemoveHandle, "curl_multi_remove_handle");
    resolve(multiPerform, "curl_multi_perform");
    resolve(multiPoll, "curl_multi_poll");
    resolve(multiInfoRead, "curl_multi_info_read");
    resolve(shareInit, "curl_share_init");
    resolve(shareSetopt, "curl_share_setopt");
    resolve(shareCleanup, "curl_share_cleanup");
    resolve(slistAppend, "curl_slist_append");
    resolve(slistFreeAll, "curl_slist_free_all");
}
