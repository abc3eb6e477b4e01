#include "SampleServer.h"

#include <QList>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr qsizetype MaxHeadBytes = 64 * 1024;

QByteArray HeaderValue(const QByteArray &head, const QByteArray &name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// A key that a client sends is nobody's business in a log.
QByteArray WithoutKey(QByteArray target)
{
    static const QRegularExpression key(QStringLiteral("([?&]APPID=)[^&#]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString::fromLatin1(target).replace(key, QStringLiteral("\\1(hidden)")).toUtf8();
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Unknown";
    }
}

} // namespace

TSampleServer::TSampleServer(TSampleWeather weather, QHash<QByteArray, TResource> resources, bool verbose)
    : FWeather(std::move(weather)), FResources(std::move(resources)), FVerbose(verbose)
{
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        FWakeRead = wake[0];
        FWakeWrite = wake[1];
    }
}

TSampleServer::~TSampleServer()
{
    for (const TConnection &connection : FConnections)
        ::close(connection.fd);
    for (const int fd : {FListenFd, FWakeRead, FWakeWrite})
        if (fd >= 0)
            ::close(fd);
}

bool TSampleServer::Listen(quint16 port)
{
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(FListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (FListenFd < 0 || FWakeRead < 0
        || ::bind(FListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0
        || ::listen(FListenFd, 64) < 0) {
        std::fprintf(stderr, "sample-service: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port),
                     std::strerror(errno));
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(FListenFd, reinterpret_cast<sockaddr *>(&address), &length);
    FPort = ntohs(address.sin_port);
    return true;
}

void TSampleServer::Stop()
{
    const char stop = 'x';
    [[maybe_unused]] const ssize_t written = ::write(FWakeWrite, &stop, 1);
}

void TSampleServer::Run()
{
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({FWakeRead, POLLIN, 0});
        fds.push_back({FListenFd, POLLIN, 0});
        for (const TConnection &connection : FConnections)
            fds.push_back({connection.fd, short(connection.output.isEmpty() ? POLLIN : POLLIN | POLLOUT), 0});
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("sample-service: poll");
            return;
        }
        if (fds[0].revents)
            return;

        std::vector<bool> finished(FConnections.size(), false);
        for (size_t i = 0; i < FConnections.size(); ++i) {
            TConnection &connection = FConnections[i];
            const short revents = fds[i + 2].revents;
            bool alive = true;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                alive = Read(connection) && Serve(connection);
            if (alive && (revents & POLLOUT))
                alive = Flush(connection) && Serve(connection);
            finished[i] = !alive;
        }
        for (size_t i = FConnections.size(); i-- > 0;) {
            if (finished[i]) {
                ::close(FConnections[i].fd);
                FConnections.erase(FConnections.begin() + std::ptrdiff_t(i));
            }
        }
        if (fds[1].revents & POLLIN)
            Accept();
    }
}

void TSampleServer::Accept()
{
    for (;;) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Each answer goes out in one write; without this the client's delayed ACK would hold
        // back every answer on a kept-alive connection.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        TConnection connection;
        connection.fd = fd;
        FConnections.push_back(std::move(connection));
    }
}

bool TSampleServer::Read(TConnection &connection)
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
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

bool TSampleServer::Serve(TConnection &connection)
{
    while (connection.output.isEmpty() && !connection.closeWhenFlushed) {
        const qsizetype headEnd = connection.input.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return connection.input.size() <= MaxHeadBytes;
        const QByteArray head = connection.input.left(headEnd + 4);
        const qint64 bodyLength = HeaderValue(head, "Content-Length").toLongLong();
        if (connection.input.size() < head.size() + bodyLength)
            return true;
        connection.input.remove(0, head.size() + bodyLength);
        connection.output = Answer(head, &connection.closeWhenFlushed);
        if (!Flush(connection))
            return false;
    }
    return !(connection.closeWhenFlushed && connection.output.isEmpty());
}

bool TSampleServer::Flush(TConnection &connection)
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
    return !connection.closeWhenFlushed;
}

QByteArray TSampleServer::Answer(const QByteArray &head, bool *closeAfter)
{
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    const QByteArray method = parts.value(0);
    const QByteArray target = parts.value(1);
    const QByteArray protocol = parts.value(2);
    QByteArray path = target;
    if (const qsizetype at = path.indexOf('#'); at >= 0)
        path.truncate(at);
    QByteArray query;
    if (const qsizetype at = path.indexOf('?'); at >= 0) {
        query = path.mid(at + 1);
        path.truncate(at);
    }

    const QByteArray connectionHeader = HeaderValue(head, "Connection").toLower();
    *closeAfter = connectionHeader == "close" || (protocol == "HTTP/1.0" && connectionHeader != "keep-alive");

    int status = 200;
    QByteArray reason = "OK";
    TResource resource;
    if (parts.size() != 3 || !protocol.startsWith("HTTP/1.")) {
        status = 400;
        reason = "Bad Request";
        resource = {"application/json; charset=utf-8", R"({"cod":"400","message":"bad request"})"};
        *closeAfter = true;
    } else if (method != "GET" && method != "HEAD") {
        status = 405;
        reason = "Method Not Allowed";
        resource = {"application/json; charset=utf-8", R"({"cod":"405","message":"only GET is served"})"};
    } else if (const std::optional<TSampleWeather::TReply> reply = FWeather.Answer(path, query)) {
        status = reply->status;
        reason = ReasonPhrase(status);
        resource = {"application/json; charset=utf-8", reply->body};
    } else if (const auto found = FResources.constFind(path); found != FResources.constEnd()) {
        resource = *found;
    } else {
        status = 404;
        reason = "Not Found";
        resource = {"application/json; charset=utf-8",
                    R"({"cod":"404","message":"the sample service has no such resource"})"};
    }

    if (FVerbose)
        std::fprintf(stderr, "%s %s -> %d (%lld bytes)\n", method.constData(), WithoutKey(target).constData(),
                     status, static_cast<long long>(resource.body.size()));

    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                        + "Server: sample-service\r\n"
                        + "Content-Type: " + resource.contentType + "\r\n"
                        + "Content-Length: " + QByteArray::number(resource.body.size()) + "\r\n";
    if (*closeAfter)
        answer += "Connection: close\r\n";
    answer += "\r\n";
    if (method != "HEAD")
        answer += resource.body;
    return answer;
}
