#pragma once

#include "tests/support/LocalHttpServer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>

// A minimal HTTP/1.1 server on 127.0.0.1 (any free port) for benchmarks, on a thread of its own:
// GET only, connections kept alive, each answer (head and body) sent in one write. The answer is
// that of the longest route that begins the request's path, else 404; it goes out once the
// answer delay has passed.
class TLoopbackServer final : private TLocalHttpServer {
public:
    struct TResource {
        std::string contentType;
        std::string body;
    };

    explicit TLoopbackServer(const std::map<std::string, TResource> &routes);
    ~TLoopbackServer() override;

    std::string BaseUrl() const; // "http://127.0.0.1:<port>"
    int RequestCount() const { return FRequests.load(); }
    // How long each answer is held back after its request has arrived (none at first).
    void SetAnswerDelay(std::chrono::milliseconds delay) { FAnswerDelayMs = int(delay.count()); }

private:
    // A route's answer: its body is sent from the route's own copy.
    struct TAnswer {
        QByteArray head;
        QByteArray body;
    };
    struct TWaitingConnection : TConnection {
        std::optional<TAnswer> answer; // held back until `due`
        TClock::time_point due;
    };

    std::unique_ptr<TConnection> NewConnection() override { return std::make_unique<TWaitingConnection>(); }
    std::optional<TClock::time_point> NextTurn(const TConnection &connection) const override;
    bool Serve(TConnection &connection) override;
    TAnswer AnswerFor(const QByteArray &path) const;

    std::map<QByteArray, TAnswer> FRoutes;
    std::atomic<int> FRequests{0};
    std::atomic<int> FAnswerDelayMs{0};
};
