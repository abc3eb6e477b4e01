#pragma once

#include <QByteArray>
#include <QtGlobal>

// A blocking TCP client on 127.0.0.1 that sends and receives exact bytes, with time limits.
class TRawClient {
public:
    explicit TRawClient(quint16 port);
    ~TRawClient();
    TRawClient(const TRawClient &) = delete;
    TRawClient &operator=(const TRawClient &) = delete;

    bool IsConnected() const { return FFd >= 0; }
    bool Send(const QByteArray &bytes);
    // Reads until `terminator` has arrived (and returns everything up to and including it).
    QByteArray ReadUntil(const QByteArray &terminator, int timeoutMs = 5000);
    QByteArray ReadExactly(qsizetype count, int timeoutMs = 5000);
    // One complete answer with a Content-Length body.
    QByteArray ReadResponse(int timeoutMs = 5000);
    // Everything until the server closes; `closed` tells whether it did within the time.
    QByteArray ReadToEnd(bool *closed, int timeoutMs = 5000);

private:
    bool Fill(int timeoutMs);
    int FFd = -1;
    QByteArray FPending;
    bool FEnded = false;
};
