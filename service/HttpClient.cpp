#include "service/HttpClient.h"

#include "service/CurlHandle.h"
#include "service/TransferFailure.h"

#include <QFile>
#include <QList>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStringDecoder>
#include <QUrl>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

ETransferCancelled::ETransferCancelled() : EHttpError(QString::fromUtf16(TransferCancelledMessage)) {}

namespace {

using TClock = std::chrono::steady_clock;

// What the clients of one thread share: resolved names, TLS sessions and the pool of open
// connections. A fresh client (one per icon download) thus takes up a connection that an earlier
// one left open, instead of a new connection, TLS handshake and load of the certificate store
// each time; cookies, headers and settings stay each client's own. libcurl allows a shared pool
// only among handles that are not used by several threads at once, hence one share per thread.
// The thread keeps its share for its whole life, every client keeps the share it started with.
class TCurlShare {
public:
    static std::shared_ptr<TCurlShare> ForThisThread(const TCurlLibrary &libcurl)
    {
        thread_local const std::shared_ptr<TCurlShare> share = std::make_shared<TCurlShare>(libcurl);
        return share;
    }

    explicit TCurlShare(const TCurlLibrary &libcurl) : FShare(libcurl, libcurl.shareInit())
    {
        if (CURLSH *share = FShare.Get()) {
            libcurl.shareSetopt(share, CURLSHOPT_LOCKFUNC, &TCurlShare::Lock);
            libcurl.shareSetopt(share, CURLSHOPT_UNLOCKFUNC, &TCurlShare::Unlock);
            libcurl.shareSetopt(share, CURLSHOPT_USERDATA, this);
            libcurl.shareSetopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            libcurl.shareSetopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            libcurl.shareSetopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        }
    }
    TCurlShare(const TCurlShare &) = delete;
    TCurlShare &operator=(const TCurlShare &) = delete;

    CURLSH *Handle() const { return FShare.Get(); }

private:
    // Locks as libcurl asks of every share, although one thread uses it.
    static void Lock(CURL *, curl_lock_data data, curl_lock_access, void *user)
    {
        static_cast<TCurlShare *>(user)->MutexFor(data).lock();
    }
    static void Unlock(CURL *, curl_lock_data data, void *user)
    {
        static_cast<TCurlShare *>(user)->MutexFor(data).unlock();
    }
    std::mutex &MutexFor(curl_lock_data data)
    {
        const auto index = static_cast<std::size_t>(data);
        return FMutexes[index < FMutexes.size() ? index : 0];
    }

    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> FMutexes;
    // Declared last, cleaned up first, while the locks it may still take exist; the cleanup
    // closes the connections still in the pool.
    TCurlShareHandle FShare;
};

bool IsHttpAddress(const QByteArray &address)
{
    const QByteArray lower = address.toLower();
    return lower.startsWith("http://") || lower.startsWith("https://");
}

bool IsHttpsAddress(const QByteArray &address)
{
    return address.toLower().startsWith("https://");
}

// The address as a message may name it: no user name or password, no query and no fragment,
// where keys and tokens travel.
QString AddressWithoutQuery(const QByteArray &address)
{
    QByteArray cut = address;
    for (const char stop : {'?', '#'})
        if (const qsizetype at = cut.indexOf(stop); at >= 0)
            cut.truncate(at);
    const QUrl url = QUrl::fromEncoded(cut);
    if (!url.isValid())
        return QStringLiteral("una dirección http"); // nothing of it is safe to name
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

// Headers of one answer beyond this are refused; libcurl itself gives up at 300 KiB with a vaguer error.
// The interim answers before it count toward it.
constexpr qint64 MaxHeaderBytes = 256 * 1024;

// Longest time one turn of a transfer waits for the network while the thread's wait runs between
// the turns: short enough that the window repaints at once. Without a wait, curl_easy_perform's.
constexpr int WaitTurnMs = 10;
constexpr int PlainTurnMs = 1000;

// The one multi handle of a thread, which drives every transfer of its clients together: while
// one request is waited for, the others that were started go on as well. What ends before it is
// waited for is kept for it.
class TThreadMulti {
public:
    // Throws EHttpError when libcurl has no multi handle to give.
    static TThreadMulti &ForThisThread(const TCurlLibrary &libcurl)
    {
        thread_local TThreadMulti multi(libcurl);
        if (!multi.FMulti)
            multi.FMulti = TCurlMulti(libcurl, libcurl.multiInit());
        if (!multi.FMulti)
            throw EHttpError(QStringLiteral("No se pudo preparar el cliente HTTP."));
        return multi;
    }

    explicit TThreadMulti(const TCurlLibrary &libcurl) : FCurl(libcurl) {}
    TThreadMulti(const TThreadMulti &) = delete;
    TThreadMulti &operator=(const TThreadMulti &) = delete;

    bool Add(CURL *curl) { return FCurl.multiAddHandle(FMulti.Get(), curl) == CURLM_OK; }
    void Remove(CURL *curl)
    {
        FCurl.multiRemoveHandle(FMulti.Get(), curl);
        FEnded.erase(curl);
    }

    // One turn for every transfer: what can be sent now is sent.
    CURLMcode Turn()
    {
        int running = 0;
        const CURLMcode result = FCurl.multiPerform(FMulti.Get(), &running);
        int queued = 0;
        while (const CURLMsg *message = FCurl.multiInfoRead(FMulti.Get(), &queued))
            if (message->msg == CURLMSG_DONE)
                FEnded[message->easy_handle] = message->data.result;
        return result;
    }

    bool Ended(CURL *curl) const { return FEnded.count(curl) != 0; }

    // Waits for the network for one turn at most.
    CURLMcode Poll(ITransferWait *wait) { return FCurl.multiPoll(FMulti.Get(), nullptr, 0, wait ? WaitTurnMs : PlainTurnMs, nullptr); }

    // Runs the transfers until that of `curl` has ended, the thread's wait between the turns.
    CURLcode RunUntilEnded(CURL *curl, ITransferWait *wait)
    {
        for (;;) {
            if (wait && !wait->KeepWaiting())
                throw ETransferCancelled();
            CURLMcode result = Turn();
            if (result == CURLM_OK) {
                if (const auto ended = FEnded.find(curl); ended != FEnded.end()) {
                    const CURLcode code = ended->second;
                    FEnded.erase(ended);
                    return code;
                }
                result = FCurl.multiPoll(FMulti.Get(), nullptr, 0, wait ? WaitTurnMs : PlainTurnMs, nullptr);
            }
            // curl_easy_perform's verdict on a failure of the multi handle itself.
            if (result != CURLM_OK)
                return result == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
        }
    }

private:
    const TCurlLibrary &FCurl;
    TCurlMulti FMulti;
    std::map<CURL *, CURLcode> FEnded;
};

// The easy handle in the thread's multi handle for one transfer, taken out again however the
// transfer ends; libcurl closes the connection of a transfer taken out before its end.
class TAttachedTransfer {
public:
    TAttachedTransfer(TThreadMulti &multi, CURL *curl) : FMulti(multi), FEasy(curl)
    {
        if (!FMulti.Add(FEasy))
            throw EHttpError(QStringLiteral("No se pudo preparar el cliente HTTP."));
    }
    ~TAttachedTransfer() { FMulti.Remove(FEasy); }
    TAttachedTransfer(const TAttachedTransfer &) = delete;
    TAttachedTransfer &operator=(const TAttachedTransfer &) = delete;

private:
    TThreadMulti &FMulti;
    CURL *FEasy;
};

using TCookieList = TCurlHandle<curl_slist, &TCurlLibrary::slistFreeAll>;

} // namespace

struct THttpClient::TImpl {
    THttpClientOptions options;
    // Set at the first request, with everything below: a client that never makes one loads nothing.
    const TCurlLibrary *libcurl = nullptr;
    // Declared in the order they must outlive one another: the share and the header list outlive
    // the easy handle that uses them, which leaves the thread's multi handle before it goes.
    std::shared_ptr<TCurlShare> share;
    std::optional<TCurlHeaders> headers;
    std::optional<TCurlHeaders> connectTo; // the CURLOPT_CONNECT_TO entries, when there are any
    TThreadMulti *multi = nullptr;         // drives the transfers of `curl`, one at a time
    TCurlEasy curl;
    std::optional<TAttachedTransfer> attached; // while a transfer of `curl` runs
    bool transferring = false;                 // a request waits for its answer
    // A transfer begun by Start and not waited for yet, and the address it was begun for.
    bool started = false;
    QByteArray startedUrl;
    // Cookies that another connection of the client took while this one was busy: taken over
    // when this one's transfer ends.
    bool cookiesBehind = false;
    // The client's further connections, each a TImpl of its own with the same options; only the
    // first connection of a client holds them.
    std::vector<std::unique_ptr<TImpl>> lanes;
    TImpl *first = this;
    // When the fetch in progress began: its time limit covers the redirects it follows.
    TClock::time_point fetchStarted;

    // State of the transfer in progress; reset for each request.
    struct TTransfer {
        QByteArray statusLine;
        int status = 0;
        QByteArray contentType;
        bool hasLocation = false;
        QByteArray body;
        qint64 bodyBytes = 0;
        qint64 headerBytes = 0;
        bool connected = false;
        TClock::time_point lastActivity;
        bool tooLarge = false;
        bool outOfMemory = false; // the body could not be held
        bool headerTooLarge = false;
        bool stalled = false;
        int interimAnswers = 0;
        bool tooManyInterimAnswers = false;
        qint64 contentLength = -1; // as declared, once a Content-Length header came
        bool conflictingLengths = false;
        bool overdue = false;
        char errorText[CURL_ERROR_SIZE] = {}; // libcurl's own words for the failure, never shown
    } transfer;

    bool FetchOverdue() const
    {
        return TClock::now() - fetchStarted >= std::chrono::milliseconds(options.transferTimeoutMs);
    }

    bool KeepsBody() const
    {
        return (transfer.status >= 200 && transfer.status < 300) || transfer.status == 304;
    }

    static size_t OnHeader(char *data, size_t size, size_t count, void *user)
    {
        auto &self = *static_cast<TImpl *>(user);
        auto &t = self.transfer;
        const size_t length = size * count;
        t.lastActivity = TClock::now();
        QByteArray line(data, static_cast<qsizetype>(length));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // A new answer begins. Each transfer is one request, so an answer before it was an
            // interim one: its headers stay counted, and only so many of them are taken.
            if (!t.statusLine.isEmpty() && ++t.interimAnswers > self.options.maxInterimAnswers) {
                t.tooManyInterimAnswers = true;
                return 0;
            }
            t.statusLine = line;
            const QList<QByteArray> parts = line.split(' ');
            t.status = parts.size() >= 2 ? parts.at(1).toInt() : 0;
            t.contentType.clear();
            t.hasLocation = false;
            t.body.clear();
            t.bodyBytes = 0;
            t.contentLength = -1;
        }
        t.headerBytes += static_cast<qint64>(length);
        if (t.headerBytes > MaxHeaderBytes) {
            t.headerTooLarge = true;
            return 0;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return length;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-type") {
            t.contentType = value;
        } else if (name == "location") {
            t.hasLocation = true;
        } else if (name == "content-length" && t.status >= 200 && t.status != 304) {
            // Two lengths that differ (in two headers or in one list) leave the body's end
            // unknown; libcurl would take one of them and cut the body silently.
            for (const QByteArray &part : value.split(',')) {
                bool ok = false;
                const qint64 declared = part.trimmed().toLongLong(&ok);
                if (!ok || declared < 0)
                    continue;
                if (t.contentLength >= 0 && declared != t.contentLength) {
                    t.conflictingLengths = true;
                    return 0;
                }
                t.contentLength = declared;
            }
            if (t.contentLength > self.options.maxAnswerBytes) {
                t.tooLarge = true;
                return 0;
            }
        }
        return length;
    }

    static size_t OnBody(char *data, size_t size, size_t count, void *user)
    {
        auto &self = *static_cast<TImpl *>(user);
        auto &t = self.transfer;
        const size_t length = size * count;
        t.lastActivity = TClock::now();
        t.bodyBytes += static_cast<qint64>(length);
        if (t.bodyBytes > self.options.maxAnswerBytes) {
            t.tooLarge = true;
            return 0;
        }
        // The body of an answer that is no result is read and dropped. No exception may pass
        // through libcurl: running out of memory ends the transfer, and Perform says why.
        if (self.KeepsBody()) {
            try {
                t.body.append(data, static_cast<qsizetype>(length));
            } catch (const std::bad_alloc &) {
                t.outOfMemory = true;
                return 0;
            }
        }
        return length;
    }

    static int OnConnected(void *user, char *, char *, int, int)
    {
        auto &t = static_cast<TImpl *>(user)->transfer;
        t.connected = true;
        t.lastActivity = TClock::now();
        return CURL_PREREQFUNC_OK;
    }

    static int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto &self = *static_cast<TImpl *>(user);
        auto &t = self.transfer;
        if (!self.transferring) {
            // Begun ahead and not waited for yet: its limits count from when it is.
            t.lastActivity = TClock::now();
            return 0;
        }
        if (self.FetchOverdue()) {
            t.overdue = true;
            return 1;
        }
        if (!t.connected)
            return 0; // the connect time limit covers this stretch
        const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - t.lastActivity);
        if (silence.count() >= self.options.stallTimeoutMs) {
            t.stalled = true;
            return 1;
        }
        return 0;
    }

    // The easy handle, made at the first request. Throws EBrisoraError while libcurl cannot be
    // loaded, so that the request fails like any other and the next one tries again.
    void Open()
    {
        if (curl)
            return;
        if (!libcurl) {
            const TCurlLibrary &loaded = TCurlLibrary::Get();
            share = TCurlShare::ForThisThread(loaded);
            libcurl = &loaded;
        }
        if (!multi)
            multi = &TThreadMulti::ForThisThread(*libcurl);
        // Kept only once configured: a handle that failed half-way is never used.
        TCurlEasy easy(*libcurl, libcurl->easyInit());
        if (!easy)
            throw EHttpError(QStringLiteral("No se pudo preparar el cliente HTTP."));
        Configure(easy.Get());
        curl = std::move(easy);
    }

    void Configure(CURL *curl)
    {
        libcurl->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        libcurl->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        libcurl->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        libcurl->easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        libcurl->easySetopt(curl, CURLOPT_HTTPGET, 1L);
        libcurl->easySetopt(curl, CURLOPT_PATH_AS_IS, 1L);
        libcurl->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        libcurl->easySetopt(curl, CURLOPT_AUTOREFERER, 0L);
        libcurl->easySetopt(curl, CURLOPT_PROXY, "");      // no proxy, whatever the environment says
        libcurl->easySetopt(curl, CURLOPT_COOKIEFILE, ""); // cookie engine on, in memory only
        libcurl->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
        // OnProgress enforces the limit over the whole fetch; libcurl's own, for each transfer,
        // makes it wake up in time however the transfer is driven.
        libcurl->easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.transferTimeoutMs));
        libcurl->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        libcurl->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.isEmpty()) {
            const QByteArray caFile = QFile::encodeName(options.caFile);
            libcurl->easySetopt(curl, CURLOPT_CAINFO, caFile.constData()); // libcurl keeps its own copy
            libcurl->easySetopt(curl, CURLOPT_CAPATH, nullptr);
        }
        libcurl->easySetopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 24L * 60 * 60);
        if (!options.connectTo.isEmpty()) {
            connectTo.emplace(*libcurl);
            for (const QString &entry : std::as_const(options.connectTo))
                if (!connectTo->Append(entry.toUtf8().constData()))
                    throw EHttpError(QStringLiteral("No se pudo preparar el cliente HTTP."));
            libcurl->easySetopt(curl, CURLOPT_CONNECT_TO, connectTo->Get());
        }
        if (share && share->Handle())
            libcurl->easySetopt(curl, CURLOPT_SHARE, share->Handle());

        libcurl->easySetopt(curl, CURLOPT_ERRORBUFFER, transfer.errorText);
        libcurl->easySetopt(curl, CURLOPT_HEADERFUNCTION, &TImpl::OnHeader);
        libcurl->easySetopt(curl, CURLOPT_HEADERDATA, this);
        libcurl->easySetopt(curl, CURLOPT_WRITEFUNCTION, &TImpl::OnBody);
        libcurl->easySetopt(curl, CURLOPT_WRITEDATA, this);
        libcurl->easySetopt(curl, CURLOPT_PREREQFUNCTION, &TImpl::OnConnected);
        libcurl->easySetopt(curl, CURLOPT_PREREQDATA, this);
        libcurl->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &TImpl::OnProgress);
        libcurl->easySetopt(curl, CURLOPT_XFERINFODATA, this);
        libcurl->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);

        // Our own headers in our own order; they also replace libcurl's default Accept.
        QList<QByteArray> lines{"Accept: " + options.accept, "Accept-Encoding: identity"};
        if (options.sendContentType)
            lines.append("Content-Type: text/html");
        lines.append("User-Agent: " + options.userAgent);
        lines.append("Expect:");
        headers.emplace(*libcurl);
        for (const QByteArray &line : std::as_const(lines))
            if (!headers->Append(line.constData()))
                throw EHttpError(QStringLiteral("No se pudo preparar el cliente HTTP."));
        libcurl->easySetopt(curl, CURLOPT_HTTPHEADER, headers->Get());
    }

    [[noreturn]] void ThrowTransferFailure(CURLcode code)
    {
        TTransferFacts facts;
        facts.tooLarge = transfer.tooLarge;
        facts.headerTooLarge = transfer.headerTooLarge;
        facts.tooManyInterimAnswers = transfer.tooManyInterimAnswers;
        facts.conflictingLengths = transfer.conflictingLengths;
        facts.stalled = transfer.stalled;
        // Once connected, libcurl's own time-out can only be the limit of the whole answer; before,
        // it is that limit when it is not longer than the connect limit.
        facts.overdue = transfer.overdue
                        || (code == CURLE_OPERATION_TIMEDOUT
                            && (transfer.connected || options.connectTimeoutMs >= options.transferTimeoutMs
                                || FetchOverdue()));
        facts.connected = transfer.connected;
        facts.gotStatusLine = !transfer.statusLine.isEmpty();
        facts.bodyBytes = transfer.bodyBytes;
        long handleOsError = 0;
        libcurl->easyGetinfo(curl.Get(), CURLINFO_OS_ERRNO, &handleOsError);
        facts.osError = TransferOsError(code, handleOsError, QByteArray(transfer.errorText));
        libcurl->easyGetinfo(curl.Get(), CURLINFO_SSL_VERIFYRESULT, &facts.verifyResult);
        facts.libcurlText = QString::fromUtf8(libcurl->easyStrerror(code));
        throw EHttpError(TransferFailureMessage(code, facts, options));
    }

    // One request and its answer, without following anything.
    void Perform(const QByteArray &url)
    {
        if (transferring)
            throw EHttpError(QStringLiteral("El cliente HTTP ya tiene una petición en curso."));
        const QScopedValueRollback inTransfer(transferring, true);
        if (started && startedUrl == url) {
            started = false;
            transfer.lastActivity = TClock::now();
        } else {
            Begin(url);
        }
        const CURLcode code = RunTransfer();
        TakeOverCookies();
        if (transfer.outOfMemory) {
            const qint64 bytes = transfer.contentLength >= 0 ? transfer.contentLength : transfer.bodyBytes;
            transfer.body = QByteArray();
            throw EAnswerOutOfMemory(bytes);
        }
        if (code != CURLE_OK)
            ThrowTransferFailure(code);
        long status = 0;
        libcurl->easyGetinfo(curl.Get(), CURLINFO_RESPONSE_CODE, &status);
        transfer.status = static_cast<int>(status);
    }

    // The transfer of `url` put into the thread's multi handle, to be driven with the others.
    void Begin(const QByteArray &url)
    {
        GiveUpStarted();
        transfer = TTransfer{};
        transfer.lastActivity = TClock::now();
        libcurl->easySetopt(curl.Get(), CURLOPT_URL, url.constData());
        attached.emplace(*multi, curl.Get());
    }

    // A transfer begun and never waited for is taken out, its connection closed.
    void GiveUpStarted()
    {
        started = false;
        startedUrl.clear();
        attached.reset();
    }

    // What curl_easy_perform does, on the thread's multi handle so that the thread's wait runs
    // between the turns and can give the transfer up, and the other transfers begun go on.
    CURLcode RunTransfer()
    {
        const auto detach = qScopeGuard([this] { attached.reset(); });
        return multi->RunUntilEnded(curl.Get(), TransferWait());
    }

    // The cookies that `from` holds, put into this connection's jar: replacing what it holds,
    // or added to it.
    void CopyCookiesFrom(const TImpl &from, bool replace)
    {
        if (!curl || !from.curl)
            return;
        curl_slist *list = nullptr;
        if (libcurl->easyGetinfo(from.curl.Get(), CURLINFO_COOKIELIST, &list) != CURLE_OK)
            return;
        const TCookieList cookies(*libcurl, list);
        if (replace)
            libcurl->easySetopt(curl.Get(), CURLOPT_COOKIELIST, "ALL");
        for (const curl_slist *line = cookies.Get(); line; line = line->next)
            libcurl->easySetopt(curl.Get(), CURLOPT_COOKIELIST, line->data);
    }

    // The client's connections, this one among them.
    std::vector<TImpl *> Lanes() const
    {
        std::vector<TImpl *> all{first};
        for (const auto &lane : first->lanes)
            all.push_back(lane.get());
        return all;
    }

    // Once a transfer has ended, the client's other connections send the cookies it left: one
    // idle takes this jar as it is; one busy takes it when its own transfer ends.
    void TakeOverCookies()
    {
        const std::vector<TImpl *> all = Lanes();
        if (all.size() < 2)
            return;
        if (cookiesBehind) {
            cookiesBehind = false;
            for (TImpl *other : all)
                if (other != this && !other->attached)
                    CopyCookiesFrom(*other, false);
        }
        for (TImpl *other : all) {
            if (other == this)
                continue;
            if (other->attached)
                other->cookiesBehind = true;
            else
                other->CopyCookiesFrom(*this, true);
        }
    }

    // A connection with no transfer of its own: the first when it is free, else one more.
    TImpl &IdleLane()
    {
        for (TImpl *lane : Lanes())
            if (!lane->attached && !lane->transferring && !lane->started)
                return *lane;
        auto lane = std::make_unique<TImpl>();
        lane->options = options;
        lane->first = first;
        lane->Open();
        lane->CopyCookiesFrom(*first, true);
        first->lanes.push_back(std::move(lane));
        return *first->lanes.back();
    }

    // The connection that a GET of `url` runs on: the one that began it ahead, or an idle one.
    TImpl &LaneFor(const QByteArray &url)
    {
        const std::vector<TImpl *> all = Lanes();
        // One request at a time is waited for; the others only go on meanwhile.
        for (const TImpl *lane : all)
            if (lane->transferring)
                throw EHttpError(QStringLiteral("El cliente HTTP ya tiene una petición en curso."));
        for (TImpl *lane : all)
            if (lane->started && lane->startedUrl == url)
                return *lane;
        return IdleLane();
    }
};

THttpClientOptions THttpClientOptions::ForRequests(const TServiceSettings &settings)
{
    THttpClientOptions options;
    static_cast<TTransferLimits &>(options) = static_cast<const TTransferLimits &>(settings);
    options.caFile = settings.caFile;
    options.connectTo = settings.connectTo;
    return options;
}

THttpClientOptions THttpClientOptions::ForIconDownload(const TServiceSettings &settings)
{
    THttpClientOptions options = ForRequests(settings);
    options.followRedirects = false;
    options.accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    options.sendContentType = false;
    return options;
}

QByteArray EncodeAddressForWire(const QString &address)
{
    // Whatever follows a "#" is a fragment and never goes to the server.
    const qsizetype fragment = address.indexOf(u'#');
    QString text = fragment >= 0 ? address.left(fragment) : address;
    // A lone surrogate has no UTF-8 form: it goes as U+FFFD (percent-encoded, like every other
    // character outside ASCII), never as the "?" that toUtf8() would put into the query.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    const QByteArray utf8 = text.toUtf8();
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray wire;
    wire.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            wire += '%';
            wire += hex[byte >> 4];
            wire += hex[byte & 0x0F];
        } else {
            wire += c;
        }
    }
    return wire;
}

QString DecodeAnswerBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    const QList<QByteArray> parameters = contentType.split(';');
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals <= 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        charset = parameter.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2).trimmed();
        break;
    }
    const QByteArray name = charset.toLower();
    if (name == "utf-8" || name == "utf8")
        return QString::fromUtf8(body);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

THttpClient::THttpClient(THttpClientOptions options) : FImpl(std::make_unique<TImpl>())
{
    FImpl->options = std::move(options);
}

THttpClient::~THttpClient() = default;

void THttpClient::SetFollowRedirects(bool on)
{
    FImpl->options.followRedirects = on;
    for (const auto &lane : FImpl->lanes)
        lane->options.followRedirects = on;
}

void THttpClient::Start(const QString &address)
{
    const QByteArray url = EncodeAddressForWire(address);
    if (!IsHttpAddress(url))
        return; // GetAnswer gives the failure
    try {
        FImpl->Open();
        TImpl &lane = FImpl->IdleLane();
        lane.Begin(url);
        lane.started = true;
        lane.startedUrl = url;
        lane.fetchStarted = TClock::now();
        lane.multi->Turn();
    } catch (const ETransferCancelled &) {
        throw;
    } catch (const EBrisoraError &) {
        // GetAnswer of the same address meets the failure again and gives it.
    }
}

void THttpClient::SendStarted()
{
    const std::vector<TImpl *> lanes = FImpl->Lanes();
    const auto unsent = [&lanes] {
        for (const TImpl *lane : lanes)
            if (lane->started && !lane->transfer.connected && !lane->multi->Ended(lane->curl.Get()))
                return true;
        return false;
    };
    if (!FImpl->multi)
        return;
    ITransferWait *wait = TransferWait();
    while (unsent()) {
        if (wait && !wait->KeepWaiting())
            throw ETransferCancelled();
        if (FImpl->multi->Poll(wait) != CURLM_OK || FImpl->multi->Turn() != CURLM_OK)
            return;
    }
    // The requests go out in the turn that found their connections.
    FImpl->multi->Turn();
}

bool THttpClient::Arrived(const QString &address)
{
    if (!FImpl->multi)
        return false;
    const QByteArray url = EncodeAddressForWire(address);
    FImpl->multi->Turn();
    for (const TImpl *lane : FImpl->Lanes())
        if (lane->started && lane->startedUrl == url)
            return lane->multi->Ended(lane->curl.Get());
    return false;
}

void THttpClient::GiveUpStarted()
{
    for (TImpl *lane : FImpl->Lanes())
        if (lane->started)
            lane->GiveUpStarted();
}

int THttpClient::Connections() const
{
    return int(FImpl->lanes.size()) + 1;
}

bool THttpClient::FollowRedirects() const
{
    return FImpl->options.followRedirects;
}

THttpAnswer THttpClient::GetAnswer(const QString &address)
{
    QByteArray url = EncodeAddressForWire(address);
    if (!IsHttpAddress(url))
        throw EHttpError(QStringLiteral("La dirección no usa http ni https."));
    FImpl->Open();
    TImpl &impl = FImpl->LaneFor(url);
    impl.fetchStarted = TClock::now();
    int redirects = 0;
    for (;;) {
        impl.Perform(url);
        const auto &t = impl.transfer;
        const bool isRedirect = t.status >= 300 && t.status < 400 && t.status != 304 && t.hasLocation;
        if (isRedirect && impl.options.followRedirects) {
            if (redirects >= impl.options.maxRedirects)
                return THttpAnswer{t.status, t.statusLine, {}, {}};
            // libcurl resolves the Location against the current address for us.
            char *next = nullptr;
            impl.libcurl->easyGetinfo(impl.curl.Get(), CURLINFO_REDIRECT_URL, &next);
            const QByteArray nextUrl(next ? next : "");
            if (!IsHttpAddress(nextUrl))
                throw EHttpError(QStringLiteral("La redirección lleva a una dirección que no es http ni https."));
            // What went encrypted (the key in the query, cookies) never follows a redirect out in clear.
            if (IsHttpsAddress(url) && !IsHttpsAddress(nextUrl))
                throw EHttpError(QStringLiteral("Se rechaza la redirección de https a %1: la petición ir\u00EDa sin "
                                                "cifrar.")
                                     .arg(AddressWithoutQuery(nextUrl)));
            url = nextUrl;
            ++redirects;
            continue;
        }
        if (impl.KeepsBody()) // the body leaves the client: an answer of 32 MiB is not kept twice
            return THttpAnswer{t.status, t.statusLine, t.contentType, std::exchange(impl.transfer.body, {})};
        throw EHttpError(QString::fromLatin1(t.statusLine), t.status);
    }
}

QString THttpClient::Get(const QString &address)
{
    THttpAnswer answer = GetAnswer(address);
    try {
        return DecodeAnswerBody(answer.body, answer.contentType);
    } catch (const std::bad_alloc &) {
        const qint64 bytes = answer.body.size();
        answer.body = QByteArray();
        throw EAnswerOutOfMemory(bytes);
    }
}
