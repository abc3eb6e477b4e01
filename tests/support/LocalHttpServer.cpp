/*
 * One loop around poll(2) drives a loopback server: it accepts connections, moves bytes between
 * sockets and per-connection queues, and hands the connections to the subclass through Serve().
 * Requests go from Read() into a connection's input, where TakeRequest() cuts them off; answers go
 * through Send() into its output, which Flush() empties as the socket allows. The connection list
 * belongs to the serving thread and has no lock, so other threads reach the loop only by writing a
 * byte into a pipe. Listen() must succeed before Run() or StartThread().
 */
#include "tests/support/LocalHttpServer.h"

#include <QList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Stop wins over a wake: any byte other than this one ends Run().
constexpr char WakeSignal = 'r';
constexpr char StopSignal = 'x';

// Rounds up, so that poll() does not wake before the moment is due: 0.4 ms left becomes 1, where
// rounding down would give 0 and spin. A moment already past gives 0, never a negative number,
// which poll() would take as no limit.
int MillisecondsUntil(TLocalHttpServer::TClock::time_point due, TLocalHttpServer::TClock::time_point now)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    return int(std::max<qint64>(0, left.count()));
}

} // namespace

TLocalHttpServer::TLocalHttpServer()
{
    int wake[2];
    // Non-blocking at both ends: Run() can read until the pipe is empty, and Signal() never hangs
    // on a full one.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        FWakeRead = wake[0];
        FWakeWrite = wake[1];
    }
}

TLocalHttpServer::~TLocalHttpServer()
{
    // The thread has to be joined before the descriptors close, since it may still be polling
    // them. When a subclass has already done this, the call returns at once.
    StopThread();
    for (const auto &connection : FConnections)
        ::close(connection->fd);
    for (const int fd : {FListenFd, FWakeRead, FWakeWrite})
        if (fd >= 0)
            ::close(fd);
}

bool TLocalHttpServer::Listen(quint16 port, QString *error)
{
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Lets a fixed port be bound again while old connections to it are still in TIME_WAIT.
    if (FListenFd >= 0)
        ::setsockopt(FListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // The steps run in this order and stop at the first that fails. getsockname() writes the bound
    // address back, which is how port 0 turns into the real port number.
    if (FListenFd < 0 || FWakeRead < 0
        || ::bind(FListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0
        || ::listen(FListenFd, 128) < 0
        || ::getsockname(FListenFd, reinterpret_cast<sockaddr *>(&address), &length) < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    FPort = ntohs(address.sin_port);
    return true;
}

QString TLocalHttpServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

void TLocalHttpServer::Signal(char signal)
{
    // Only write(2) is called here, which is allowed in a signal handler. A byte sent before Run()
    // has started stays in the pipe and takes effect in its first round.
    while (::write(FWakeWrite, &signal, 1) < 0 && errno == EINTR) {
    }
}

void TLocalHttpServer::Stop()
{
    Signal(StopSignal);
}

void TLocalHttpServer::Wake()
{
    Signal(WakeSignal);
}

void TLocalHttpServer::StartThread()
{
    FThread = std::thread([this] { Run(); });
}

void TLocalHttpServer::StopThread()
{
    // Not joinable means never started or already joined, so a repeated call does nothing. It does
    // not end a Run() on the caller's own thread; Stop() does.
    if (!FThread.joinable())
        return;
    Stop();
    FThread.join();
}

bool TLocalHttpServer::Run()
{
    std::vector<pollfd> fds;
    for (;;) {
        // Built anew each round: entries 0 and 1 are the pipe and the listener, and connection i
        // sits at i + 2.
        fds.clear();
        fds.push_back({FWakeRead, POLLIN, 0});
        fds.push_back({FListenFd, POLLIN, 0});
        // Minus one waits without limit; it stays so unless some connection names a moment, and
        // then the nearest one counts.
        int timeoutMs = -1;
        const auto now = TClock::now();
        for (const auto &connection : FConnections) {
            // POLLOUT is asked for only while output is queued, because an idle socket is nearly
            // always writable and poll() would return at once each time.
            fds.push_back({connection->fd, short(connection->output.isEmpty() ? POLLIN : POLLIN | POLLOUT), 0});
            if (const std::optional<TClock::time_point> due = NextTurn(*connection)) {
                const int leftMs = MillisecondsUntil(*due, now);
                timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[0].revents) {
            char signal = 0;
            bool stop = false;
            // Empties the pipe, so several wakes fold into one round and a stop among them is
            // still seen.
            while (::read(FWakeRead, &signal, 1) == 1)
                stop = stop || signal != WakeSignal;
            if (stop)
                return true;
        }
        if (fds[1].revents & POLLIN)
            Accept();

        // Connections accepted just now have no poll entry yet; they come up on the next round.
        const size_t polled = fds.size() - 2;
        // Sized after Accept(), so connections that came in this round have an entry too, which
        // stays false.
        std::vector<bool> finished(FConnections.size(), false);
        for (size_t i = 0; i < polled; ++i) {
            TConnection &connection = *FConnections[i];
            const short revents = fds[i + 2].revents;
            bool alive = true;
            // Hang-ups and errors go through Read() as well, where recv() tells the end of the
            // stream or the error.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                alive = Read(connection);
            if (alive && (revents & POLLOUT))
                alive = Flush(connection);
            // Not tied to revents: every polled connection still alive gets its turn, which is
            // what makes Wake() and the NextTurn() timeout work.
            if (alive)
                alive = Serve(connection);
            finished[i] = !alive;
        }
        // Backwards, so that erasing one does not shift the indexes still to be checked against
        // finished.
        for (size_t i = FConnections.size(); i-- > 0;) {
            if (finished[i]) {
                ::close(FConnections[i]->fd);
                FConnections.erase(FConnections.begin() + std::ptrdiff_t(i));
            }
        }
    }
}

void TLocalHttpServer::Accept()
{
    for (;;) {
        // Takes all waiting connections until accept4() fails, normally because none is left. The
        // flags are given again because an accepted socket does not inherit them from the
        // listener.
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::unique_ptr<TConnection> connection = NewConnection();
        connection->fd = fd;
        FConnections.push_back(std::move(connection));
        OnAccepted();
    }
}

bool TLocalHttpServer::Read(TConnection &connection)
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            connection.received += got;
            if (!connection.draining && !connection.dropsInput)
                connection.input.append(buffer, got);
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        // Nothing more to read for now keeps the connection; another error ends it.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool TLocalHttpServer::Flush(TConnection &connection)
{
    constexpr qsizetype MaxPiecesAtOnce = 16;
    while (!connection.output.isEmpty()) {
        iovec parts[MaxPiecesAtOnce];
        const qsizetype count = std::min(MaxPiecesAtOnce, connection.output.size());
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArray &piece = connection.output.at(i);
            const qsizetype skipped = i == 0 ? connection.sent : 0;
            parts[i] = {const_cast<char *>(piece.constData() + skipped), size_t(piece.size() - skipped)};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        ssize_t sent = ::sendmsg(connection.fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // On a full socket the rest stays queued, and Run() then polls for POLLOUT.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        // Drops the pieces that are fully out. With pieces of 100 and 50 bytes, 30 already sent
        // and 90 taken now, the first goes (70 of the 90), and sent becomes 20 within the second.
        while (!connection.output.isEmpty() && connection.sent + sent >= connection.output.first().size()) {
            sent -= connection.output.first().size() - connection.sent;
            connection.output.removeFirst();
            connection.sent = 0;
        }
        connection.sent += sent;
    }
    connection.output.clear();
    connection.sent = 0;
    // The end is taken once and reset, so a later Flush() with nothing queued does not carry it
    // out again.
    switch (std::exchange(connection.end, TEnd::KeepOpen)) {
    case TEnd::KeepOpen:
        return true;
    case TEnd::HalfClose:
        ::shutdown(connection.fd, SHUT_WR);
        connection.draining = true;
        connection.input.clear();
        return true;
    case TEnd::Close:
        return false;
    }
    return true;
}

std::optional<QByteArray> TLocalHttpServer::TakeRequest(TConnection &connection)
{
    const qsizetype headEnd = connection.input.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    QByteArray head = connection.input.left(headEnd + 4);
    bool ok = false;
    const qint64 declared = HeaderValue(head, "Content-Length").toLongLong(&ok);
    const qint64 bodyLength = ok && declared > 0 ? declared : 0;
    // With a head of 80 bytes and a Content-Length of 20, nothing is taken until 100 bytes are
    // there; bytes beyond them stay for the next call. A missing, unreadable or negative length
    // counts as 0.
    if (connection.input.size() < head.size() + bodyLength)
        return std::nullopt;
    connection.input.remove(0, head.size() + bodyLength);
    return head;
}

bool TLocalHttpServer::Send(TConnection &connection, const QList<QByteArray> &pieces, TEnd end)
{
    for (const QByteArray &piece : pieces)
        if (!piece.isEmpty())
            connection.output.append(piece);
    // Applies to the whole queue, so the last call decides. With nothing queued and no pieces,
    // Close returns false at once.
    connection.end = end;
    return Flush(connection);
}

void TLocalHttpServer::Abort(TConnection &connection)
{
    // Lingering for no time turns the close into a reset.
    const linger abort{1, 0};
    ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

QByteArray RequestLine(const QByteArray &head)
{
    const qsizetype end = head.indexOf("\r\n");
    return end < 0 ? head : head.left(end);
}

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
