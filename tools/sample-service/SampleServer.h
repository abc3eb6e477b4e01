#pragma once

#include "tests/support/LocalHttpServer.h"
#include "tools/sample-service/SampleWeather.h"

#include <QByteArray>
#include <QHash>

// A small keep-alive HTTP/1.1 server on 127.0.0.1 that answers GET and HEAD requests: the weather
// service's paths by their query, others from a fixed table of paths. Runs on the calling thread
// until Stop() is called (also from a signal handler).
class TSampleServer final : public TLocalHttpServer {
public:
    struct TResource {
        QByteArray contentType;
        QByteArray body;
    };

    TSampleServer(TSampleWeather weather, QHash<QByteArray, TResource> resources, bool verbose);

    // Binds 127.0.0.1:port (0 picks a free port); false with a message on stderr when it cannot.
    bool Listen(quint16 port);
    void Run();

private:
    bool Serve(TConnection &connection) override;
    QByteArray Answer(const QByteArray &head, bool *closeAfter);

    TSampleWeather FWeather;
    QHash<QByteArray, TResource> FResources;
    bool FVerbose = false;
};
