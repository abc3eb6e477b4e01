#pragma once

#include "SampleWeather.h"

#include <QByteArray>
#include <QHash>

#include <vector>

// A small keep-alive HTTP/1.1 server on 127.0.0.1 that answers GET and HEAD requests: the weather
// service's paths by their query, others from a fixed table of paths. Runs on the calling thread
// until Stop() is called (also from a signal handler).
class TSampleServer {
public:
    struct TResource {
        QByteArray contentType;
        QByteArray body;
    };

    TSampleServer(TSampleWeather weather, QHash<QByteArray, TResource> resources, bool verbose);
    ~TSampleServer();
    TSampleServer(const TSampleServer &) = delete;
    TSampleServer &operator=(const TSampleServer &) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); false with a message on stderr when it cannot.
    bool Listen(quint16 port);
    quint16 Port() const { return FPort; }
    void Run();
    // Async-signal-safe.
    void Stop();

private:
    struct TConnection {
        int fd = -1;
        QByteArray input;
        QByteArray output;  // the answer being sent
        qsizetype sent = 0; // how much of it the socket has taken
        bool closeWhenFlushed = false;
    };

    void Accept();
    bool Read(TConnection &connection);
    bool Serve(TConnection &connection);
    bool Flush(TConnection &connection);
    QByteArray Answer(const QByteArray &head, bool *closeAfter);

    TSampleWeather FWeather;
    QHash<QByteArray, TResource> FResources;
    bool FVerbose = false;
    int FListenFd = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    quint16 FPort = 0;
    std::vector<TConnection> FConnections;
};
