#include "bench/slowlink/DelayingProxy.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TPiece {
    TClock::time_point due;
    QByteArray bytes;
};

struct TLink {
    int client = -1;
    int server = -1;
    TClock::time_point setUp; // when what the client sent may start on its way
    // Pieces are queued with due times that never decrease, so looking at the front is enough to
    // find what goes next.
    std::deque<TPiece> toServer;
    std::deque<TPiece> toClient;
    // GET requests passed on since the server last sent anything; the first bytes back set it to
    // 0.
    int unanswered = 0;
    // Only marks the link; Run later closes both sockets and drops it together with any pieces
    // still queued.
    bool closing = false;
};

int ConnectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("delaying proxy: connect");
        std::exit(1);
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Counts the lines that begin with GET: "GET /a ...\r\n\r\nGET /b ..." in one piece gives 2. Other
// methods are not counted.
int CountRequests(const QByteArray &bytes)
{
    int count = bytes.startsWith("GET ") ? 1 : 0;
    for (qsizetype at = bytes.indexOf("\nGET "); at >= 0; at = bytes.indexOf("\nGET ", at + 1))
        ++count;
    return count;
}

} // namespace

struct TDelayingProxy::TImpl {
    quint16 serverPort = 0;
    std::chrono::milliseconds roundTrip{0};
    int listening = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    quint16 port = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> closeAll{false};

    // Guards counts, which callers read from other threads; links belongs to the proxy thread
    // alone and needs no lock.
    mutable std::mutex mutex;
    TCounts counts;
    std::vector<TLink> links;

    int InFlight() const
    {
        int sum = 0;
        for (const TLink &link : links)
            sum += link.unanswered;
        return sum;
    }

    void Accept()
    {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        TLink link;
        link.client = client;
        link.server = ConnectTo(serverPort);
        // One extra round trip for connection set-up. With a round trip of 100 ms, bytes read 5 ms
        // after accepting are due at 100 + 50 = 150 ms; bytes read at 120 ms are due at 170 ms.
        link.setUp = TClock::now() + roundTrip;
        links.push_back(std::move(link));
        const std::lock_guard lock(mutex);
        ++counts.connections;
    }

    void Run()
    {
        const auto half = roundTrip / 2;
        while (!stop) {
            if (closeAll.exchange(false))
                for (TLink &link : links)
                    link.closing = true;
            // Pieces that are due go on.
            const auto now = TClock::now();
            for (TLink &link : links) {
                while (!link.closing && !link.toServer.empty() && link.toServer.front().due <= now) {
                    const QByteArray bytes = std::move(link.toServer.front().bytes);
                    link.toServer.pop_front();
                    {
                        // Counted before the bytes go out, so that the figures already include a
                        // request when its answer arrives.
                        const std::lock_guard lock(mutex);
                        const int requests = CountRequests(bytes);
                        counts.requests += requests;
                        link.unanswered += requests;
                        counts.mostInFlight = std::max(counts.mostInFlight, InFlight());
                    }
                    link.closing = !WriteAll(link.server, bytes);
                }
                while (!link.closing && !link.toClient.empty() && link.toClient.front().due <= now) {
                    link.closing = !WriteAll(link.client, link.toClient.front().bytes);
                    link.toClient.pop_front();
                }
            }
            for (auto it = links.begin(); it != links.end();) {
                if (it->closing) {
                    ::close(it->client);
                    ::close(it->server);
                    it = links.erase(it);
                } else {
                    ++it;
                }
            }
            // The next moment a piece is due.
            TClock::time_point next = TClock::now() + std::chrono::milliseconds(100);
            for (const TLink &link : links) {
                if (!link.toServer.empty())
                    next = std::min(next, link.toServer.front().due);
                if (!link.toClient.empty())
                    next = std::min(next, link.toClient.front().due);
            }
            // Position 0 is the listener, 1 the wake pipe, and link i has its client at 2 + 2i and
            // its server at 3 + 2i: link 1 is at 4 and 5.
            std::vector<pollfd> fds{{listening, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            for (const TLink &link : links) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
            // The cast rounds down, so 1 is added below: with 2.7 ms left poll waits 3 ms and does
            // not wake early and spin.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - TClock::now()).count();
            if (::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait) + 1)) < 0)
                continue;
            if (fds[1].revents & POLLIN) {
                char drained[64];
                (void)!::read(wakeRead, drained, sizeof drained);
            }
            const std::size_t linkCount = links.size();
            for (std::size_t i = 0; i < linkCount; ++i) {
                TLink &link = links[i];
                char buffer[64 * 1024];
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::read(link.client, buffer, sizeof buffer);
                    if (got <= 0)
                        link.closing = true;
                    else
                        link.toServer.push_back({std::max(TClock::now(), link.setUp) + half, QByteArray(buffer, got)});
                }
                if (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::read(link.server, buffer, sizeof buffer);
                    if (got <= 0) {
                        link.closing = true;
                    } else {
                        link.toClient.push_back({TClock::now() + half, QByteArray(buffer, got)});
                        const std::lock_guard lock(mutex);
                        link.unanswered = 0;
                    }
                }
            }
            // Last, because Accept's push_back may move the links and adds one that has no place
            // in fds.
            if (fds[0].revents & POLLIN)
                Accept();
        }
        for (TLink &link : links) {
            ::close(link.client);
            ::close(link.server);
        }
    }
};

TDelayingProxy::TDelayingProxy(quint16 serverPort, std::chrono::milliseconds roundTrip)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->serverPort = serverPort;
    FImpl->roundTrip = roundTrip;
    FImpl->listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Made non-blocking at both ends, so that neither a wake-up nor the draining read in Run can
    // hang.
    int pipe[2];
    if (FImpl->listening < 0 || ::bind(FImpl->listening, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(FImpl->listening, 64) != 0
        || ::getsockname(FImpl->listening, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("delaying proxy");
        std::exit(1);
    }
    FImpl->wakeRead = pipe[0];
    FImpl->wakeWrite = pipe[1];
    FImpl->port = ntohs(address.sin_port);
    // Started last, since Run uses the sockets, pipe and settings above without a lock.
    FImpl->thread = std::thread([impl = FImpl.get()] { impl->Run(); });
}

TDelayingProxy::~TDelayingProxy()
{
    FImpl->stop = true;
    (void)!::write(FImpl->wakeWrite, "x", 1);
    // Joined before the closes below, because Run polls these descriptors until it ends.
    FImpl->thread.join();
    ::close(FImpl->listening);
    ::close(FImpl->wakeRead);
    ::close(FImpl->wakeWrite);
}

QString TDelayingProxy::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FImpl->port);
}

TDelayingProxy::TCounts TDelayingProxy::Counts() const
{
    const std::lock_guard lock(FImpl->mutex);
    return FImpl->counts;
}

// Requests still unanswered stay on their links, so they count towards the next mostInFlight.
void TDelayingProxy::ResetCounts()
{
    const std::lock_guard lock(FImpl->mutex);
    FImpl->counts = {};
}

// Returns at once; the links are closed during the proxy thread's next turn, and the proxy goes on
// accepting new ones.
void TDelayingProxy::CloseAll()
{
    FImpl->closeAll = true;
    (void)!::write(FImpl->wakeWrite, "x", 1);
}
