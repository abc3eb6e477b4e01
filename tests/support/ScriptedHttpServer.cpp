#include "ScriptedHttpServer.h"

#include <QFile>
#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

bool HasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Several chunks even for a short body, so that clients meet a chunk boundary inside it.
QByteArray ChunkEncode(const QByteArray &body)
{
    QByteArray encoded;
    const qsizetype chunkSize = std::max<qsizetype>(1, std::min<qsizetype>(4096, (body.size() + 1) / 2));
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray chunk = body.mid(at, chunkSize);
        encoded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    encoded += "0\r\n\r\n";
    return encoded;
}

QByteArray RedirectReason(int status)
{
    switch (status) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    default: return "Redirect";
    }
}

// The path of a request line's target: before any "?" or "#", without scheme and authority.
QByteArray TargetPath(const QByteArray &requestLine)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() < 2)
        return {};
    QByteArray target = parts.at(1);
    if (const qsizetype scheme = target.indexOf("://"); scheme >= 0) {
        const qsizetype pathStart = target.indexOf('/', scheme + 3);
        target = pathStart >= 0 ? target.mid(pathStart) : QByteArray("/");
    }
    const qsizetype end = target.indexOf('?');
    if (end >= 0)
        target.truncate(end);
    const qsizetype fragment = target.indexOf('#');
    if (fragment >= 0)
        target.truncate(fragment);
    return target;
}

qint64 RequestContentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && length > 0 ? length : 0;
        }
    }
    return 0;
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

struct TConnection {
    int fd = -1;
    QByteArray input;
    QByteArray output;          // the answer being sent
    qsizetype sent = 0;         // how much of it the socket has taken
    bool closeWhenFlushed = false;
    bool draining = false;      // our side is shut down; reading until the client closes
    bool holding = false;       // a neverAnswer request: stay silent
    std::optional<TScriptedResponse> delayed;
    TClock::time_point delayedDue;
    bool awaitingRelease = false; // `delayed` goes once a Release() after `heldAt` has come
    int heldAt = 0;
    QList<QByteArray> pieces;   // still to send, one at each pieceDue
    int pieceIntervalMs = 0;
    TClock::time_point pieceDue;
    bool closeAfterPieces = false;
};

int MillisecondsUntil(TClock::time_point due, TClock::time_point now)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    return int(std::max<qint64>(0, left.count()));
}

} // namespace

TScriptedResponse TScriptedResponse::Make(int status, const QByteArray &reason,
                                          const QList<QPair<QByteArray, QByteArray>> &headers,
                                          const QByteArray &body, bool chunked,
                                          const QByteArray &protocol)
{
    TScriptedResponse response;
    response.head = protocol + ' ' + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto &header : headers)
        response.head += header.first + ": " + header.second + "\r\n";
    if (chunked) {
        if (!HasHeader(headers, "Transfer-Encoding"))
            response.head += "Transfer-Encoding: chunked\r\n";
        response.body = ChunkEncode(body);
    } else {
        if (!HasHeader(headers, "Content-Length"))
            response.head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response.body = body;
    }
    response.head += "\r\n";
    return response;
}

TScriptedResponse TScriptedResponse::Json(const QByteArray &body, int status, const QByteArray &reason)
{
    return Make(status, reason, {{"Content-Type", "application/json; charset=utf-8"}}, body);
}

TScriptedResponse TScriptedResponse::Redirect(int status, const QByteArray &location)
{
    return Make(status, RedirectReason(status), {{"Location", location}}, {});
}

struct TScriptedHttpServer::TImpl {
    int listenFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    quint16 port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable requestArrived;
    std::deque<TScriptedResponse> queue;
    std::vector<std::pair<QByteArray, TScriptedResponse>> routes;
    QList<QByteArray> requests;
    int connectionCount = 0;
    int releases = 0;
    int releasesAtLastChoice = 0; // the count of Release() calls when the latest request arrived

    std::vector<TConnection> connections; // server thread only

    void Run();
    void Accept();
    bool Read(TConnection &connection);   // false: the connection is finished
    bool Serve(TConnection &connection);  // answers complete requests; false: finished
    bool Send(TConnection &connection, const TScriptedResponse &response);
    bool Flush(TConnection &connection);
    bool SendNextPiece(TConnection &connection);
    TScriptedResponse Choose(const QByteArray &head);
};

TScriptedResponse TScriptedHttpServer::TImpl::Choose(const QByteArray &head)
{
    std::lock_guard lock(mutex);
    releasesAtLastChoice = releases;
    requests.append(head);
    requestArrived.notify_all();
    if (!queue.empty()) {
        TScriptedResponse response = queue.front();
        queue.pop_front();
        return response;
    }
    const QByteArray path = TargetPath(head.left(head.indexOf("\r\n")));
    const TScriptedResponse *best = nullptr;
    qsizetype bestLength = -1;
    for (const auto &[prefix, response] : routes) {
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = &response;
            bestLength = prefix.size();
        }
    }
    if (best)
        return *best;
    return TScriptedResponse::Make(404, "Not Found", {{"Content-Type", "text/plain; charset=utf-8"}},
                                   "no route for " + path + "\n");
}

void TScriptedHttpServer::TImpl::Accept()
{
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        TConnection connection;
        connection.fd = fd;
        connections.push_back(std::move(connection));
        std::lock_guard lock(mutex);
        ++connectionCount;
    }
}

bool TScriptedHttpServer::TImpl::Read(TConnection &connection)
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            if (!connection.draining && !connection.holding)
                connection.input.append(buffer, got);
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool TScriptedHttpServer::TImpl::Serve(TConnection &connection)
{
    while (!connection.draining && !connection.holding && !connection.delayed && connection.output.isEmpty()
           && connection.pieces.isEmpty()) {
        const qsizetype headEnd = connection.input.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return true;
        const QByteArray head = connection.input.left(headEnd + 4);
        const qint64 bodyLength = RequestContentLength(head);
        if (connection.input.size() < head.size() + bodyLength)
            return true;
        connection.input.remove(0, head.size() + bodyLength);

        const TScriptedResponse response = Choose(head);
        if (response.reset) {
            // Lingering for no time turns the close into a reset.
            const linger abort{1, 0};
            ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return false;
        }
        if (response.neverAnswer) {
            connection.holding = true;
            connection.input.clear();
            return true;
        }
        if (response.untilReleased) {
            connection.delayed = response;
            connection.awaitingRelease = true;
            connection.heldAt = releasesAtLastChoice;
            return true;
        }
        if (response.delayMs > 0) {
            connection.delayed = response;
            connection.delayedDue = TClock::now() + std::chrono::milliseconds(response.delayMs);
            return true;
        }
        if (!Send(connection, response))
            return false;
    }
    return true;
}

bool TScriptedHttpServer::TImpl::Send(TConnection &connection, const TScriptedResponse &response)
{
    connection.output = response.head;
    if (response.closeAfterBodyBytes >= 0) {
        connection.output += response.body.left(response.closeAfterBodyBytes);
        connection.closeWhenFlushed = true;
    } else {
        connection.output += response.body;
        connection.closeWhenFlushed = response.closeAfter;
    }
    if (!response.pieces.isEmpty()) {
        connection.pieces = response.pieces;
        connection.pieceIntervalMs = response.pieceIntervalMs;
        connection.pieceDue = TClock::now() + std::chrono::milliseconds(response.pieceIntervalMs);
        connection.closeAfterPieces = connection.closeWhenFlushed;
        connection.closeWhenFlushed = false;
    }
    return Flush(connection);
}

bool TScriptedHttpServer::TImpl::SendNextPiece(TConnection &connection)
{
    connection.output = connection.pieces.takeFirst();
    connection.pieceDue = TClock::now() + std::chrono::milliseconds(connection.pieceIntervalMs);
    if (connection.pieces.isEmpty())
        connection.closeWhenFlushed = connection.closeAfterPieces;
    return Flush(connection);
}

bool TScriptedHttpServer::TImpl::Flush(TConnection &connection)
{
    while (connection.sent < connection.output.size()) {
        const ssize_t sent = ::send(connection.fd, connection.output.constData() + connection.sent,
                                    size_t(connection.output.size() - connection.sent), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        connection.sent += sent;
    }
    connection.output.clear();
    connection.sent = 0;
    if (connection.closeWhenFlushed) {
        // A half-close lets the client see a clean end of stream instead of a reset for bytes it
        // sent that we never read; the socket is closed once the client closes its side.
        ::shutdown(connection.fd, SHUT_WR);
        connection.draining = true;
        connection.closeWhenFlushed = false;
        connection.input.clear();
    }
    return true;
}

void TScriptedHttpServer::TImpl::Run()
{
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({wakeRead, POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        int timeoutMs = -1;
        const auto now = TClock::now();
        for (const TConnection &connection : connections) {
            short events = POLLIN;
            if (!connection.output.isEmpty())
                events |= POLLOUT;
            fds.push_back({connection.fd, events, 0});
            std::optional<TClock::time_point> due;
            if (connection.delayed && !connection.awaitingRelease)
                due = connection.delayedDue;
            else if (!connection.pieces.isEmpty() && connection.output.isEmpty())
                due = connection.pieceDue;
            if (due) {
                const int leftMs = MillisecondsUntil(*due, now);
                timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
            }
        }
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents) {
            // 'r' from Release(), anything else: stop.
            char signal = 0;
            bool stop = false;
            while (::read(wakeRead, &signal, 1) == 1)
                stop = stop || signal != 'r';
            if (stop)
                return;
        }
        int released = 0;
        {
            std::lock_guard lock(mutex);
            released = releases;
        }
        if (fds[1].revents & POLLIN)
            Accept();

        // Connections accepted just now have no poll entry yet; they come up on the next round.
        const size_t polled = fds.size() - 2;
        std::vector<bool> finished(connections.size(), false);
        for (size_t i = 0; i < polled; ++i) {
            TConnection &connection = connections[i];
            const short revents = fds[i + 2].revents;
            bool alive = true;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                alive = Read(connection);
            if (alive && (revents & POLLOUT))
                alive = Flush(connection);
            const bool due = connection.awaitingRelease ? released > connection.heldAt
                                                        : TClock::now() >= connection.delayedDue;
            if (alive && connection.delayed && due) {
                const TScriptedResponse response = *connection.delayed;
                connection.delayed.reset();
                connection.awaitingRelease = false;
                alive = Send(connection, response);
            }
            if (alive && !connection.pieces.isEmpty() && connection.output.isEmpty()
                && TClock::now() >= connection.pieceDue)
                alive = SendNextPiece(connection);
            if (alive)
                alive = Serve(connection);
            finished[i] = !alive;
        }
        for (size_t i = connections.size(); i-- > 0;) {
            if (finished[i]) {
                ::close(connections[i].fd);
                connections.erase(connections.begin() + std::ptrdiff_t(i));
            }
        }
    }
}

TScriptedHttpServer::TScriptedHttpServer() : FImpl(std::make_unique<TImpl>())
{
    FImpl->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FImpl->listenFd < 0)
        qFatal("TScriptedHttpServer: socket: %s", std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(FImpl->listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0
        || ::listen(FImpl->listenFd, 128) < 0)
        qFatal("TScriptedHttpServer: bind/listen on 127.0.0.1: %s", std::strerror(errno));
    socklen_t length = sizeof address;
    ::getsockname(FImpl->listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    FImpl->port = ntohs(address.sin_port);
    SetNonBlocking(FImpl->listenFd);

    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) < 0)
        qFatal("TScriptedHttpServer: pipe: %s", std::strerror(errno));
    FImpl->wakeRead = wake[0];
    FImpl->wakeWrite = wake[1];
    FImpl->thread = std::thread([impl = FImpl.get()] { impl->Run(); });
}

TScriptedHttpServer::~TScriptedHttpServer()
{
    const char stop = 'x';
    while (::write(FImpl->wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    FImpl->thread.join();
    for (const TConnection &connection : FImpl->connections)
        ::close(connection.fd);
    ::close(FImpl->listenFd);
    ::close(FImpl->wakeRead);
    ::close(FImpl->wakeWrite);
}

quint16 TScriptedHttpServer::Port() const
{
    return FImpl->port;
}

QString TScriptedHttpServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FImpl->port);
}

void TScriptedHttpServer::Enqueue(const TScriptedResponse &response)
{
    std::lock_guard lock(FImpl->mutex);
    FImpl->queue.push_back(response);
}

void TScriptedHttpServer::Route(const QByteArray &pathPrefix, const TScriptedResponse &response)
{
    std::lock_guard lock(FImpl->mutex);
    for (auto &route : FImpl->routes) {
        if (route.first == pathPrefix) {
            route.second = response;
            return;
        }
    }
    FImpl->routes.emplace_back(pathPrefix, response);
}

void TScriptedHttpServer::ClearRoutes()
{
    std::lock_guard lock(FImpl->mutex);
    FImpl->routes.clear();
}

void TScriptedHttpServer::Release()
{
    {
        std::lock_guard lock(FImpl->mutex);
        ++FImpl->releases;
    }
    const char release = 'r';
    while (::write(FImpl->wakeWrite, &release, 1) < 0 && errno == EINTR) {
    }
}

QList<QByteArray> TScriptedHttpServer::Requests() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->requests;
}

QList<QByteArray> TScriptedHttpServer::RequestLines() const
{
    std::lock_guard lock(FImpl->mutex);
    QList<QByteArray> lines;
    for (const QByteArray &head : FImpl->requests)
        lines.append(head.left(head.indexOf("\r\n")));
    return lines;
}

int TScriptedHttpServer::RequestCount() const
{
    std::lock_guard lock(FImpl->mutex);
    return int(FImpl->requests.size());
}

int TScriptedHttpServer::RequestsTo(const QByteArray &pathPrefix) const
{
    int count = 0;
    for (const QByteArray &line : RequestLines())
        count += line.startsWith("GET " + pathPrefix) ? 1 : 0;
    return count;
}

void TScriptedHttpServer::ClearRequests()
{
    std::lock_guard lock(FImpl->mutex);
    FImpl->requests.clear();
}

int TScriptedHttpServer::ConnectionCount() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->connectionCount;
}

bool TScriptedHttpServer::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(FImpl->mutex);
    return FImpl->requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return FImpl->requests.size() >= count; });
}

QByteArray ReadFixture(const QString &name)
{
    const QString path = QStringLiteral(BRISORA_FIXTURES_DIR "/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("ReadFixture: cannot read fixture %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return file.readAll();
}
