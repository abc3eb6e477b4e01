/*
 * Sends and receives bytes over one blocking loopback socket. Fill does the receiving and appends
 * to FPending, and the readers cut their results from its front, so bytes beyond one result wait
 * there for the next call. Once FEnded is set, Fill stops asking the socket.
 */
#include "tests/server/RawClient.h"

#include <QElapsedTimer>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

TRawClient::TRawClient(quint16 port)
{
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A failed connect leaves -1 in FFd, which IsConnected reports; nothing is thrown.
    if (FFd >= 0 && ::connect(FFd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        ::close(FFd);
        FFd = -1;
    }
}

TRawClient::~TRawClient()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TRawClient::Send(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer makes send fail instead of raising SIGPIPE, which would
        // end the test program.
        const ssize_t sent = ::send(FFd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
    }
    return true;
}

bool TRawClient::Fill(int timeoutMs)
{
    if (FEnded)
        return false;
    pollfd entry{FFd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return false;
    char buffer[16384];
    const ssize_t got = ::recv(FFd, buffer, sizeof buffer, 0);
    // Zero is an orderly close, a negative value an error; both end the stream for good, while a
    // poll timeout above leaves it open.
    if (got <= 0) {
        FEnded = true;
        return false;
    }
    FPending.append(buffer, got);
    return true;
}

QByteArray TRawClient::ReadUntil(const QByteArray &terminator, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qsizetype at = FPending.indexOf(terminator);
        if (at >= 0) {
            QByteArray result = FPending.left(at + terminator.size());
            FPending.remove(0, result.size());
            return result;
        }
        // Only the time left is passed on, so slow drips of data cannot stretch the limit.
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !Fill(left))
            return {};
    }
}

QByteArray TRawClient::ReadExactly(qsizetype count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (FPending.size() < count) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !Fill(left))
            return {};
    }
    QByteArray result = FPending.left(count);
    FPending.remove(0, count);
    return result;
}

QByteArray TRawClient::ReadResponse(int timeoutMs)
{
    const QByteArray head = ReadUntil("\r\n\r\n", timeoutMs);
    if (head.isEmpty())
        return {};
    qsizetype length = 0;
    for (const QByteArray &line : head.split('\n')) {
        // The header name and colon take 15 characters; trimmed also drops the '\r' that splitting
        // at '\n' leaves.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    return head + ReadExactly(length, timeoutMs);
}

QByteArray TRawClient::ReadToEnd(bool *closed, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!FEnded) {
        const int left = timeoutMs - int(timer.elapsed());
        // Fill also returns false on a close, so FEnded separates that from a timeout.
        if (left <= 0 || (!Fill(left) && !FEnded))
            break;
    }
    *closed = FEnded;
    QByteArray result = FPending;
    FPending.clear();
    return result;
}
