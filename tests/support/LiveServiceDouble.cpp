/*
 * Plays the weather service over TLS on the local machine. TTlsFront accepts a connection,
 * decrypts it and passes the bytes to TServiceAnswers, a plain HTTP server on a second port, whose
 * reply goes back the same way. TLiveServiceDouble builds the parts in the order they need each
 * other, certificate files, answers, front, and stops at the first failure, keeping its text. The
 * key, the routes and the hold can be changed while requests are being served, so a mutex guards
 * them.
 */
#include "tests/support/LiveServiceDouble.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/WeatherIcons.h"

#include <QMap>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// TImpl names these two by index for the certificate while ConnectTo loops over them, so a further
// host has to be added there too.
const char *const LiveHosts[] = {"api.openweathermap.org", "openweathermap.org"};

// The body of the live service's 401 answer.
const QByteArray RefusedKeyAnswer = R"({"cod":401, "message": "Invalid API key. Please see https://openweathermap.org/faq#error401 for more info."})";

// The service's answers, in plain HTTP on a port of its own: what the TLS side hands on.
class TServiceAnswers final : public TLocalHttpServer {
public:
    explicit TServiceAnswers(QString key) : FKey(std::move(key)) {}
    // The server's thread calls the overrides below and uses this class's members, so it has to
    // end before they are destroyed; the base class's destructor would be too late.
    ~TServiceAnswers() override { StopThread(); }

    void SetKey(const QString &key)
    {
        const std::lock_guard lock(FMutex);
        FKey = key;
    }
    void Route(const QByteArray &prefix, const QByteArray &body)
    {
        const std::lock_guard lock(FMutex);
        FRoutes.insert(prefix, body);
    }
    void Redirect(const QByteArray &prefix, int status, const QByteArray &location)
    {
        const std::lock_guard lock(FMutex);
        FRedirects.insert(prefix, {status, location});
    }
    QList<QByteArray> RequestLines() const
    {
        const std::lock_guard lock(FMutex);
        return FRequestLines;
    }
    // While answers are held, a request that arrives is recorded and waits for its answer.
    void HoldAnswers(bool hold)
    {
        const std::lock_guard lock(FMutex);
        // This only sets the flag. Requests already waiting are answered once the server is woken,
        // which ReleaseAnswers does next.
        FHolding = hold;
    }

private:
    struct TAnswerConnection final : TConnection {
        std::optional<QByteArray> waiting; // the request line of a request not answered yet
    };

    std::unique_ptr<TConnection> NewConnection() override { return std::make_unique<TAnswerConnection>(); }

    bool Serve(TConnection &base) override
    {
        auto &connection = static_cast<TAnswerConnection &>(base);
        // The loop goes on only while no output is pending, so replies leave one at a time and in
        // the order of the requests. It returns true whenever it has to wait: for the rest of a
        // request, for the release, or for the output to go.
        while (connection.output.isEmpty()) {
            if (!connection.waiting) {
                const std::optional<QByteArray> head = TakeRequest(connection);
                if (!head)
                    return true;
                connection.waiting = RequestLine(*head);
                const std::lock_guard lock(FMutex);
                // Recorded before the hold is looked at, so a test can see a held request. As
                // waiting keeps the line over later calls, it is recorded once.
                FRequestLines.append(*connection.waiting);
            }
            {
                // The lock ends with this block: Answer takes the same mutex, which is not
                // recursive, and would wait for itself.
                const std::lock_guard lock(FMutex);
                if (FHolding)
                    return true;
            }
            // The exchange empties waiting as the answer is made, so that the next round takes a
            // new request.
            if (!Send(connection, {Answer(*std::exchange(connection.waiting, std::nullopt))}))
                return false;
        }
        return true;
    }

    QByteArray Answer(const QByteArray &requestLine)
    {
        // In "GET /data/2.5/weather?q=x HTTP/1.1" the target is the second word. A line without
        // one gives an empty target, which ends in the 404 page below.
        const QByteArray target = requestLine.split(' ').value(1);
        const qsizetype query = target.indexOf('?');
        const QByteArray path = query < 0 ? target : target.left(query);
        // "/img/w/10d.png" has 14 characters: 7 before the icon's name and 4 after it leave 14 -
        // 11 = 3, "10d". Icons are served before the key is looked at and need none.
        if (path.startsWith("/img/w/") && path.endsWith(".png"))
            return Reply(200, "OK", "image/png",
                         WeatherIcons::DrawPng(QString::fromLatin1(path.mid(7, path.size() - 11))));
        if (!path.startsWith("/data/2.5/"))
            return Reply(404, "Not Found", "text/html", "<html><body><h1>404 Not Found</h1></body></html>");
        // The key comes before redirects and routes, so a wrong one gives 401 even where nothing
        // is set up. Key() locks and unlocks by itself, which is why the lock below is taken only
        // afterwards.
        if (!CarriesTheKey(target, Key()))
            return Reply(401, "Unauthorized", "application/json; charset=utf-8", RefusedKeyAnswer);
        const std::lock_guard lock(FMutex);
        // Redirects win over routes. They are walked from the front of the sorted map, so the
        // shortest prefix that matches is the one used.
        for (auto redirect = FRedirects.constBegin(); redirect != FRedirects.constEnd(); ++redirect)
            if (target.startsWith(redirect.key()))
                return Reply(redirect->first, "Moved", "text/html", "<html><body>Moved</body></html>",
                             "Location: " + redirect->second + "\r\n");
        for (auto route = FRoutes.constEnd(); route != FRoutes.constBegin();) {
            --route; // the longest prefix comes last among those that match
            if (target.startsWith(route.key()))
                return Reply(200, "OK", "application/json; charset=utf-8", route.value());
        }
        return Reply(404, "Not Found", "application/json; charset=utf-8", R"({"cod":"404","message":"city not found"})");
    }

    QString Key() const
    {
        const std::lock_guard lock(FMutex);
        return FKey;
    }

    static bool CarriesTheKey(const QByteArray &target, const QString &key)
    {
        const qsizetype start = target.indexOf('?');
        if (start < 0)
            return false;
        // The parameter's name may be in any case, "APPID=" as well; its value, after those 6
        // characters, has to equal the key exactly and is compared as sent, without
        // percent-decoding.
        for (const QByteArray &parameter : target.mid(start + 1).split('&'))
            if (parameter.toLower().startsWith("appid=") && parameter.mid(6) == key.toLatin1())
                return true;
        return false;
    }

    static QByteArray Reply(int status, const QByteArray &reason, const QByteArray &contentType, const QByteArray &body,
                            const QByteArray &moreHeaders = {})
    {
        // The connection stays open, so the client finds the end of the body by Content-Length
        // alone. A header passed in moreHeaders has to bring its own line end.
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nServer: openresty\r\n" + moreHeaders
               + "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\nConnection: keep-alive\r\n\r\n" + body;
    }

    // Guards the members below it; mutable, so that the const readers can lock it.
    mutable std::mutex FMutex;
    QString FKey;
    QMap<QByteArray, QByteArray> FRoutes;
    QMap<QByteArray, QPair<int, QByteArray>> FRedirects;
    QList<QByteArray> FRequestLines;
    bool FHolding = false;
};

// TLS on 127.0.0.1 in front of a plain server: each connection gets a thread that hands the
// decrypted bytes on and the answers back.
class TTlsFront {
public:
    // A failure does not throw: it leaves its text in FFailure and no thread running, and the
    // destructor copes with whatever was set up until then.
    TTlsFront(const TTestAuthority &authority, quint16 plainPort) : FPlainPort(plainPort)
    {
        FContext = SSL_CTX_new(TLS_server_method());
        if (!FContext || SSL_CTX_use_certificate_file(FContext, authority.CertificateFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1
            || SSL_CTX_use_PrivateKey_file(FContext, authority.KeyFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1) {
            FFailure = QStringLiteral("the TLS context could not be set up");
            return;
        }
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port is left at 0, so the system picks a free one and getsockname reads it back.
        // Binding to the loopback address keeps other machines out.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(FListen, 16) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length) != 0
            || ::pipe2(FStop, O_CLOEXEC) != 0) {
            FFailure = QStringLiteral("no port for the TLS side: ") + qt_error_string(errno);
            return;
        }
        FPort = ntohs(address.sin_port);
        // Started last, since Accept uses the listening socket and the stop pipe at once.
        FAcceptor = std::thread([this] { Accept(); });
    }

    ~TTlsFront()
    {
        // The order matters: with the acceptor gone no connection is added any more, then the open
        // ones are shut down and their threads joined, and only then go the descriptors and the
        // context that those threads use.
        if (FAcceptor.joinable()) {
            // Nobody reads this byte, so the pipe stays readable and ends the poll of each relay
            // as well as the acceptor's.
            [[maybe_unused]] const ssize_t written = ::write(FStop[1], "x", 1);
            FAcceptor.join();
        }
        {
            // Wakes threads blocked in a handshake or a read, which do not watch the pipe. The
            // lock must be released before the joins, because a relay takes it on its way out.
            const std::lock_guard lock(FMutex);
            for (const int fd : FOpen)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread &connection : FConnections)
            connection.join();
        for (const int fd : {FListen, FStop[0], FStop[1]})
            if (fd >= 0)
                ::close(fd);
        SSL_CTX_free(FContext);
    }

    QString Failure() const { return FFailure; }
    quint16 Port() const { return FPort; }

private:
    void Accept()
    {
        for (;;) {
            pollfd fds[2] = {{FListen, POLLIN, 0}, {FStop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The descriptor is listed before its thread starts, and the lock is held over both
            // steps, so a relay that ends at once still finds its entry to erase. Finished threads
            // stay in FConnections until the destructor joins them.
            const std::lock_guard lock(FMutex);
            FOpen.insert(fd);
            FConnections.emplace_back([this, fd] { Relay(fd); });
        }
    }

    int ConnectToPlainSide() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(FPlainPort);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    void Relay(int client)
    {
        // A client gone while an answer is written makes the write fail, not the process end.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Needed because SSL_write sends without MSG_NOSIGNAL. The mask holds for this thread
        // only.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        SSL *ssl = SSL_new(FContext);
        const int plain = ConnectToPlainSide();
        // Checked from left to right, with the handshake last; if one step fails, the relay goes
        // straight to the clean-up and the client sees its connection close.
        if (ssl && plain >= 0 && SSL_set_fd(ssl, client) == 1 && SSL_accept(ssl) == 1) {
            char buffer[16384];
            for (bool open = true; open;) {
                // Bytes that OpenSSL has read and decrypted already wait for no poll.
                if (SSL_pending(ssl) == 0) {
                    pollfd fds[3] = {{client, POLLIN, 0}, {plain, POLLIN, 0}, {FStop[0], POLLIN, 0}};
                    if (::poll(fds, 3, -1) < 0 || fds[2].revents)
                        break;
                    // The plain side is served first, then both are polled again: one thread
                    // handles both directions, so the SSL object is never used by two at once.
                    if (fds[1].revents) {
                        const ssize_t count = ::read(plain, buffer, sizeof buffer);
                        // A count of 0 means that the plain side has closed, a negative one an
                        // error; both end the relay, as does a write that fails.
                        open = count > 0 && SSL_write(ssl, buffer, int(count)) == int(count);
                        continue;
                    }
                    if (!fds[0].revents)
                        continue;
                }
                const int count = SSL_read(ssl, buffer, sizeof buffer);
                open = count > 0 && ::send(plain, buffer, size_t(count), MSG_NOSIGNAL) == count;
            }
            SSL_shutdown(ssl);
        }
        // SSL_free accepts null, so failed starts pass here too. It leaves the socket given to
        // SSL_set_fd open, hence the close of client below.
        SSL_free(ssl);
        ERR_clear_error();
        if (plain >= 0)
            ::close(plain);
        const std::lock_guard lock(FMutex);
        // Erased and closed under one lock: the system may give a closed number out again, and the
        // destructor must not shut down a descriptor that has become something else.
        FOpen.erase(client);
        ::close(client);
    }

    SSL_CTX *FContext = nullptr;
    int FListen = -1;
    int FStop[2] = {-1, -1};
    quint16 FPort = 0;
    quint16 FPlainPort = 0;
    QString FFailure;
    std::thread FAcceptor;
    std::mutex FMutex;
    std::set<int> FOpen;
    std::vector<std::thread> FConnections;
};

} // namespace

struct TLiveServiceDouble::TImpl {
    TImpl(const QString &folder, const QString &key)
        : authority(folder, {QString::fromLatin1(LiveHosts[0]), QString::fromLatin1(LiveHosts[1])}), answers(key)
    {
    }
    TTestAuthority authority;
    TServiceAnswers answers;
    // Declared last and so destroyed first: the relays end while the server they pass requests to
    // still exists.
    std::unique_ptr<TTlsFront> front;
};

TLiveServiceDouble::TLiveServiceDouble(const QString &key)
{
    // FImpl stays null here. The port, the CA file and the request lines can still be asked for
    // and come back as 0 or empty.
    if (!FFolder.isValid()) {
        FFailure = QStringLiteral("no temporary folder");
        return;
    }
    FImpl = std::make_unique<TImpl>(FFolder.path(), key);
    FFailure = FImpl->authority.Failure();
    QString error;
    // Port 0 asks for any free port; the front is told below which one it became.
    if (FFailure.isEmpty() && !FImpl->answers.Listen(0, &error))
        FFailure = QStringLiteral("no port for the answers: ") + error;
    if (!FFailure.isEmpty())
        return;
    // The answers run before the front exists, so its first connection already finds a server
    // behind it.
    FImpl->answers.StartThread();
    FImpl->front = std::make_unique<TTlsFront>(FImpl->authority, FImpl->answers.Port());
    FFailure = FImpl->front->Failure();
}

TLiveServiceDouble::~TLiveServiceDouble() = default;

quint16 TLiveServiceDouble::Port() const
{
    return FImpl && FImpl->front ? FImpl->front->Port() : 0;
}

QString TLiveServiceDouble::CaFile() const
{
    return FImpl ? FImpl->authority.CaFile() : QString();
}

QStringList TLiveServiceDouble::ConnectTo() const
{
    QStringList entries;
    // Entries have the form host:port:connect host:connect port, as libcurl's CURLOPT_CONNECT_TO
    // takes them: the connection goes to the local port, while the certificate is still checked
    // against the real host name.
    for (const char *host : LiveHosts)
        entries << QStringLiteral("%1:443:127.0.0.1:%2").arg(QLatin1String(host)).arg(Port());
    return entries;
}

void TLiveServiceDouble::SetKey(const QString &key)
{
    // Like the hold, the routes and the redirects, this uses FImpl unchecked, so it needs a double
    // whose temporary folder could be made.
    FImpl->answers.SetKey(key);
}

void TLiveServiceDouble::HoldAnswers()
{
    FImpl->answers.HoldAnswers(true);
}

void TLiveServiceDouble::ReleaseAnswers()
{
    FImpl->answers.HoldAnswers(false);
    // Woken only after the flag is cleared; the other way round, the server could find the
    // requests still held and go back to waiting.
    FImpl->answers.Wake();
}

void TLiveServiceDouble::Route(const QByteArray &prefix, const QByteArray &body)
{
    FImpl->answers.Route(prefix, body);
}

void TLiveServiceDouble::Redirect(const QByteArray &prefix, int status, const QByteArray &location)
{
    FImpl->answers.Redirect(prefix, status, location);
}

QList<QByteArray> TLiveServiceDouble::RequestLines() const
{
    return FImpl ? FImpl->answers.RequestLines() : QList<QByteArray>();
}

QList<QByteArray> TLiveServiceDouble::DataRequestLines() const
{
    QList<QByteArray> lines;
    // Leaves out icon requests, whose number depends on what is shown and not on the data asked
    // for.
    for (const QByteArray &line : RequestLines())
        if (line.startsWith("GET /data/2.5/"))
            lines.append(line);
    return lines;
}
