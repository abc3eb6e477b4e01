#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A minimal HTTP/1.1 server on 127.0.0.1 (any free port) for benchmarks: GET only, connections
// kept alive, each answer (head and body) sent in one write on a TCP_NODELAY socket so that no
// request waits for a delayed acknowledgement; the body is sent from the route's own copy. The answer is that of the longest route that
// begins the request's path, else 404; it goes out once the answer delay has passed.
class TLoopbackServer {
public:
    struct TResource {
        std::string contentType;
        std::string body;
    };

    explicit TLoopbackServer(std::map<std::string, TResource> routes);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer &) = delete;
    TLoopbackServer &operator=(const TLoopbackServer &) = delete;

    std::string BaseUrl() const; // "http://127.0.0.1:<port>"
    int RequestCount() const { return FRequests.load(); }
    // How long each answer is held back after its request has arrived (none at first).
    void SetAnswerDelay(std::chrono::milliseconds delay) { FAnswerDelayMs = int(delay.count()); }

private:
    void AcceptLoop();
    void Serve(int connection);
    struct TAnswer {
        std::string head;
        const std::string *body;
    };
    TAnswer AnswerFor(const std::string &path) const;

    std::map<std::string, TResource> FRoutes;
    int FListener = -1;
    uint16_t FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FRequests{0};
    std::atomic<int> FAnswerDelayMs{0};
    std::thread FAcceptThread;
    std::mutex FMutex;
    std::vector<int> FConnections;
    std::vector<std::thread> FConnectionThreads;
};
