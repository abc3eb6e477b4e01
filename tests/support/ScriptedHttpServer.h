#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <memory>

// One scripted answer: the exact bytes to send, and how to send them.
struct TScriptedResponse {
    QByteArray head;                 // status line and headers, each ending in CR LF, plus the empty line
    QByteArray body;                 // sent after the head (already chunk-encoded when chunked)
    int delayMs = 0;                 // wait before sending anything
    bool neverAnswer = false;        // read the request and send nothing until the server stops
    bool untilReleased = false;      // read the request and send the answer once Release() is called
    bool closeAfter = false;         // close the connection after sending
    bool reset = false;              // read the request, then abort the connection (TCP RST) unanswered
    qint64 closeAfterBodyBytes = -1; // send only this many body bytes, then close
    // Sent after head and body, one piece every pieceIntervalMs: a server that trickles its
    // answer. Closing (closeAfter) waits for the last piece.
    QList<QByteArray> pieces;
    int pieceIntervalMs = 0;

    // A complete answer with Content-Length (or chunked encoding when `chunked`).
    static TScriptedResponse Make(int status, const QByteArray &reason,
                                  const QList<QPair<QByteArray, QByteArray>> &headers,
                                  const QByteArray &body, bool chunked = false,
                                  const QByteArray &protocol = "HTTP/1.1");
    static TScriptedResponse Json(const QByteArray &body, int status = 200,
                                  const QByteArray &reason = "OK");
    static TScriptedResponse Redirect(int status, const QByteArray &location);
};

// A real HTTP/1.1 server on 127.0.0.1 (ephemeral port) in its own thread. Answers come from the
// one-shot queue first, then from the routes (longest matching path prefix), else 404.
// Every request is recorded as received (request line and headers, raw bytes).
class TScriptedHttpServer {
public:
    TScriptedHttpServer();
    ~TScriptedHttpServer();

    quint16 Port() const;
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

    void Enqueue(const TScriptedResponse &response);
    // A one-shot answer for the next request whose path starts with `pathPrefix`, after the
    // queue of Enqueue and before the routes: requests in flight together get their own answers
    // in whatever order they arrive.
    void EnqueueFor(const QByteArray &pathPrefix, const TScriptedResponse &response);
    void Route(const QByteArray &pathPrefix, const TScriptedResponse &response);
    void ClearRoutes();
    // Sends the answers held back (untilReleased) for the requests that have arrived so far.
    void Release();

    QList<QByteArray> Requests() const;     // raw request heads, in order
    QList<QByteArray> RequestLines() const; // first line of each, without CR LF
    int RequestCount() const;
    int RequestsTo(const QByteArray &pathPrefix) const; // GET requests whose target starts so
    void ClearRequests();
    int ConnectionCount() const; // connections accepted so far
    // Waits until at least `count` requests have arrived (for clients running on another thread).
    bool WaitForRequests(int count, int timeoutMs = 5000) const;
    // Waits until the server has read at least `count` bytes of requests, on all connections.
    bool WaitForBytesRead(qint64 count, int timeoutMs = 5000) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
