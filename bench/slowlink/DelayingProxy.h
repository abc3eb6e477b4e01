#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

// A TCP relay on 127.0.0.1 (any free port) to a server on 127.0.0.1 that makes the loopback a
// slow link: what a client sends on a new connection reaches the server one round trip after the
// connection was made (its set-up) plus half a round trip, and every later piece half a round
// trip after it was sent, either way. It counts the connections, the requests ("GET" lines) and
// the requests sent and not yet answered at any one moment, on its own thread.
class TDelayingProxy {
public:
    struct TCounts {
        int connections = 0;
        int requests = 0;
        int mostInFlight = 0; // requests sent whose answer had not begun, at most at once
    };

    TDelayingProxy(quint16 serverPort, std::chrono::milliseconds roundTrip);
    ~TDelayingProxy();
    TDelayingProxy(const TDelayingProxy &) = delete;
    TDelayingProxy &operator=(const TDelayingProxy &) = delete;

    QString BaseUrl() const; // "http://127.0.0.1:<port>"
    TCounts Counts() const;
    void ResetCounts();
    // Ends every connection: the next requests set up new ones.
    void CloseAll();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
