#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

TLoopbackServer::TLoopbackServer(std::map<std::string, TResource> routes) : FRoutes(std::move(routes))
{
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || listen(FListener, 16) != 0
        || getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("loopback server");
        std::exit(1);
    }
    FPort = ntohs(address.sin_port);
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TLoopbackServer::~TLoopbackServer()
{
    FStopping = true;
    FAcceptThread.join();
    close(FListener);
    {
        const std::lock_guard lock(FMutex);
        for (int connection : FConnections)
            shutdown(connection, SHUT_RDWR);
    }
    for (std::thread &thread : FConnectionThreads)
        thread.join();
    for (int connection : FConnections)
        close(connection);
}

std::string TLoopbackServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(FPort);
}

void TLoopbackServer::AcceptLoop()
{
    while (!FStopping) {
        pollfd p{FListener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int connection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const int on = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::lock_guard lock(FMutex);
        FConnections.push_back(connection);
        FConnectionThreads.emplace_back([this, connection] { Serve(connection); });
    }
}

TLoopbackServer::TAnswer TLoopbackServer::AnswerFor(const std::string &path) const
{
    static const std::string notFound = "not found";
    const TResource *found = nullptr;
    size_t foundLength = 0;
    for (const auto &[prefix, resource] : FRoutes)
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= foundLength) {
            found = &resource;
            foundLength = prefix.size();
        }
    TAnswer answer;
    answer.body = found ? &found->body : &notFound;
    answer.head = found ? "HTTP/1.1 200 OK\r\nContent-Type: " + found->contentType + "\r\n"
                        : std::string("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n");
    answer.head += "Content-Length: " + std::to_string(answer.body->size()) + "\r\n\r\n";
    return answer;
}

namespace {

// Head and body in one call, as one write while the socket takes it all; the body is not copied.
bool SendAll(int connection, const std::string &head, const std::string &body)
{
    size_t sent = 0;
    const size_t total = head.size() + body.size();
    while (sent < total) {
        iovec parts[2];
        int count = 0;
        if (sent < head.size())
            parts[count++] = {const_cast<char *>(head.data() + sent), head.size() - sent};
        const size_t bodySent = sent > head.size() ? sent - head.size() : 0;
        parts[count++] = {const_cast<char *>(body.data() + bodySent), body.size() - bodySent};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        const ssize_t n = sendmsg(connection, &message, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

} // namespace

void TLoopbackServer::Serve(int connection)
{
    std::string pending;
    char buffer[16384];
    for (;;) {
        const size_t end = pending.find("\r\n\r\n");
        if (end == std::string::npos) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
            continue;
        }
        const std::string request = pending.substr(0, end + 4);
        pending.erase(0, end + 4);
        ++FRequests;
        // "GET <path> HTTP/1.1"
        const size_t pathStart = request.find(' ') + 1;
        const size_t pathEnd = request.find(' ', pathStart);
        const TAnswer answer = AnswerFor(request.substr(pathStart, pathEnd - pathStart));
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(FAnswerDelayMs.load());
        while (!FStopping && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!SendAll(connection, answer.head, *answer.body))
            break;
    }
    const std::lock_guard lock(FMutex);
    shutdown(connection, SHUT_RDWR);
}
