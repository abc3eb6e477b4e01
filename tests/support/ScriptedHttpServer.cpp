/*
 * Answers HTTP requests with responses that a test has prepared, sent whole, late, cut short or in
 * timed pieces. The test's thread fills the queues and routes and reads the recordings, while the
 * server's thread runs Serve, which takes a request, has Choose record it and pick its answer, and
 * then sends, holds or aborts. The mutex in TImpl guards what both threads share. An answer that
 * cannot go at once is parked in its TScriptedConnection, and NextTurn tells the base server when
 * to come back for it.
 */
#include "tests/support/ScriptedHttpServer.h"

#include "tests/support/LocalHttpServer.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool HasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Several chunks even for a short body, so that clients meet a chunk boundary inside it.
QByteArray ChunkEncode(const QByteArray &body)
{
    QByteArray encoded;
    // Half the body, rounded up, but from 1 to 4096 bytes: 5 bytes go as 3 and 2, and 10000 as
    // 4096, 4096 and 1808. The lower bound keeps the step of the loop above zero; an empty body
    // skips the loop and is the final zero chunk alone.
    const qsizetype chunkSize = std::max<qsizetype>(1, std::min<qsizetype>(4096, (body.size() + 1) / 2));
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray chunk = body.mid(at, chunkSize);
        encoded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    encoded += "0\r\n\r\n";
    return encoded;
}

QByteArray RedirectReason(int status)
{
    switch (status) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    default: return "Redirect";
    }
}

// The path of a request line's target: before any "?" or "#", without scheme and authority.
QByteArray TargetPath(const QByteArray &requestLine)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() < 2)
        return {};
    QByteArray target = parts.at(1);
    if (const qsizetype scheme = target.indexOf("://"); scheme >= 0) {
        const qsizetype pathStart = target.indexOf('/', scheme + 3);
        target = pathStart >= 0 ? target.mid(pathStart) : QByteArray("/");
    }
    const qsizetype end = target.indexOf('?');
    if (end >= 0)
        target.truncate(end);
    const qsizetype fragment = target.indexOf('#');
    if (fragment >= 0)
        target.truncate(fragment);
    return target;
}

} // namespace

// Builds the head and the body together so that the framing header matches what is sent. A framing
// header given by the caller suppresses the automatic one, whatever its value, so a test can
// announce a length that differs from the body.
TScriptedResponse TScriptedResponse::Make(int status, const QByteArray &reason,
                                          const QList<QPair<QByteArray, QByteArray>> &headers,
                                          const QByteArray &body, bool chunked,
                                          const QByteArray &protocol)
{
    TScriptedResponse response;
    response.head = protocol + ' ' + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto &header : headers)
        response.head += header.first + ": " + header.second + "\r\n";
    if (chunked) {
        if (!HasHeader(headers, "Transfer-Encoding"))
            response.head += "Transfer-Encoding: chunked\r\n";
        response.body = ChunkEncode(body);
    } else {
        if (!HasHeader(headers, "Content-Length"))
            response.head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response.body = body;
    }
    response.head += "\r\n";
    return response;
}

TScriptedResponse TScriptedResponse::Json(const QByteArray &body, int status, const QByteArray &reason)
{
    return Make(status, reason, {{"Content-Type", "application/json; charset=utf-8"}}, body);
}

TScriptedResponse TScriptedResponse::Redirect(int status, const QByteArray &location)
{
    // The empty body still gets "Content-Length: 0", so a client knows that the answer is over
    // without waiting for the connection to close.
    return Make(status, RedirectReason(status), {{"Location", location}}, {});
}

// A connection and what its script holds for it.
struct TScriptedConnection : TLocalHttpServer::TConnection {
    // Kept for each connection because `received` is a running total, of which only the growth may
    // be added to the server's sum.
    qint64 counted = 0;   // of `received`, what bytesRead holds already
    bool holding = false; // a neverAnswer request: stay silent
    std::optional<TScriptedResponse> delayed;
    TLocalHttpServer::TClock::time_point delayedDue;
    bool awaitingRelease = false; // `delayed` goes once a Release() after `heldAt` has come
    // The number of Release() calls at the time the request arrived; only a higher number lets the
    // answer go.
    int heldAt = 0;
    QList<QByteArray> pieces; // still to send, one at each pieceDue
    int pieceIntervalMs = 0;
    TLocalHttpServer::TClock::time_point pieceDue;
    TLocalHttpServer::TEnd endAfterPieces = TLocalHttpServer::TEnd::KeepOpen;
};

struct TScriptedHttpServer::TImpl final : TLocalHttpServer {
    // Guards the queues, routes, recordings and counters below. It is mutable so that the const
    // readers and waits can lock it.
    mutable std::mutex mutex;
    // Notified both for a new request and for newly read bytes; each waiter checks its own
    // condition again.
    std::condition_variable requestArrived;
    std::deque<TScriptedResponse> queue;
    // One-shot answers for the requests of one path prefix, whatever arrives in between.
    std::vector<std::pair<QByteArray, std::deque<TScriptedResponse>>> pathQueues;
    std::vector<std::pair<QByteArray, TScriptedResponse>> routes;
    QList<QByteArray> requests;
    int connectionCount = 0;
    qint64 bytesRead = 0;
    int releases = 0;
    int releasesAtLastChoice = 0; // the count of Release() calls when the latest request arrived

    TImpl()
    {
        QString error;
        // Listening comes before the thread starts, so the port is settled once the constructor
        // returns, and a failure ends the process here instead of showing up later as refused
        // connections.
        if (!Listen(0, &error))
            qFatal("TScriptedHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(error));
        StartThread();
    }
    // The thread has to end here and not in the base destructor: by then the members above and the
    // overrides it calls would be gone.
    ~TImpl() override { StopThread(); }

    std::unique_ptr<TConnection> NewConnection() override { return std::make_unique<TScriptedConnection>(); }
    void OnAccepted() override
    {
        std::lock_guard lock(mutex);
        ++connectionCount;
    }
    std::optional<TClock::time_point> NextTurn(const TConnection &connection) const override;
    bool Serve(TConnection &connection) override;

    bool Send(TScriptedConnection &connection, const TScriptedResponse &response);
    bool SendNextPiece(TScriptedConnection &connection);
    TScriptedResponse Choose(const QByteArray &head);
};

// Records the request and picks its answer under one lock, so a test that sees the request
// recorded knows that its answer has been chosen too. The shared queue comes first whatever the
// path, then the path queues, then the routes, then a 404 that names the path.
TScriptedResponse TScriptedHttpServer::TImpl::Choose(const QByteArray &head)
{
    std::lock_guard lock(mutex);
    // Taken in the same locked step that records the request, so a Release() made after the test
    // has seen the request counts as later and frees the answer.
    releasesAtLastChoice = releases;
    requests.append(head);
    requestArrived.notify_all();
    if (!queue.empty()) {
        TScriptedResponse response = queue.front();
        queue.pop_front();
        return response;
    }
    const QByteArray path = TargetPath(RequestLine(head));
    std::deque<TScriptedResponse> *bestQueue = nullptr;
    qsizetype bestQueueLength = -1;
    for (auto &[prefix, answers] : pathQueues) {
        // Empty queues are passed over, so a shorter prefix can step in: with "/a" and "/a/b"
        // registered, a request for "/a/b/c" takes from "/a" once "/a/b" has run out.
        if (!answers.empty() && path.startsWith(prefix) && prefix.size() > bestQueueLength) {
            bestQueue = &answers;
            bestQueueLength = prefix.size();
        }
    }
    if (bestQueue) {
        TScriptedResponse response = bestQueue->front();
        bestQueue->pop_front();
        return response;
    }
    const TScriptedResponse *best = nullptr;
    // Starts below zero so that an empty prefix, of length 0, can match as a route for all paths
    // that no longer prefix covers.
    qsizetype bestLength = -1;
    for (const auto &[prefix, response] : routes) {
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = &response;
            bestLength = prefix.size();
        }
    }
    // Routes are copied and stay in place, so they answer again and again, unlike the queued
    // answers above.
    if (best)
        return *best;
    return TScriptedResponse::Make(404, "Not Found", {{"Content-Type", "text/plain; charset=utf-8"}},
                                   "no route for " + path + "\n");
}

// Gives the time at which Serve has timed work on this connection, or nothing when only input,
// sent output or a Release() can move it on. An answer awaiting release has no due time, and a
// piece is not timed while earlier output is still unsent.
std::optional<TLocalHttpServer::TClock::time_point>
TScriptedHttpServer::TImpl::NextTurn(const TConnection &base) const
{
    const auto &connection = static_cast<const TScriptedConnection &>(base);
    if (connection.delayed && !connection.awaitingRelease)
        return connection.delayedDue;
    if (!connection.pieces.isEmpty() && connection.output.isEmpty())
        return connection.pieceDue;
    return std::nullopt;
}

// Moves one connection on as far as it can go now: counts new bytes, sends a parked answer that is
// due, then a piece that is due, then takes further requests. It returns false after an abort or
// when a send returns false, and true when the connection stays.
bool TScriptedHttpServer::TImpl::Serve(TConnection &base)
{
    auto &connection = static_cast<TScriptedConnection &>(base);
    int released = 0;
    {
        std::lock_guard lock(mutex);
        released = releases;
        if (connection.received > connection.counted) {
            // Adds only the growth: with 120 bytes counted and 300 received, 180 are added and the
            // count moves to 300.
            bytesRead += connection.received - std::exchange(connection.counted, connection.received);
            requestArrived.notify_all();
        }
    }
    // The comparison is strict: a request that arrived after two releases has heldAt 2 and goes
    // when the third makes the count 3. Earlier releases are not saved up for it.
    const bool due = connection.awaitingRelease ? released > connection.heldAt
                                                : TClock::now() >= connection.delayedDue;
    if (connection.delayed && due) {
        const TScriptedResponse response = *connection.delayed;
        // Cleared before sending, because a parked answer would keep the loop below from taking
        // the next request.
        connection.delayed.reset();
        connection.awaitingRelease = false;
        if (!Send(connection, response))
            return false;
    }
    if (!connection.pieces.isEmpty() && connection.output.isEmpty() && TClock::now() >= connection.pieceDue
        && !SendNextPiece(connection))
        return false;

    // Takes a request only when nothing of an earlier answer is outstanding, so pipelined requests
    // are answered in order and one at a time. A delayed answer, unsent output or remaining pieces
    // leave the following requests waiting.
    while (!connection.draining && !connection.holding && !connection.delayed && connection.output.isEmpty()
           && connection.pieces.isEmpty()) {
        const std::optional<QByteArray> head = TakeRequest(connection);
        if (!head)
            return true;
        const TScriptedResponse response = Choose(*head);
        if (response.reset) {
            Abort(connection);
            return false;
        }
        if (response.neverAnswer) {
            connection.holding = true;
            // What the client still sends on this connection is of no use, since no request will
            // be taken from it again.
            connection.dropsInput = true;
            connection.input.clear();
            return true;
        }
        if (response.untilReleased) {
            connection.delayed = response;
            connection.awaitingRelease = true;
            // Uses the count that Choose noted, not the current one: a Release() that came in
            // between must still free this answer.
            connection.heldAt = releasesAtLastChoice;
            return true;
        }
        if (response.delayMs > 0) {
            connection.delayed = response;
            connection.delayedDue = TClock::now() + std::chrono::milliseconds(response.delayMs);
            return true;
        }
        if (!Send(connection, response))
            return false;
    }
    return true;
}

bool TScriptedHttpServer::TImpl::Send(TScriptedConnection &connection, const TScriptedResponse &response)
{
    // Zero is a valid cut and sends the head alone; -1 means no cut. The head keeps its full
    // length, so a 100-byte body cut at 10 still announces 100 and the client sees the answer
    // break off.
    const bool cut = response.closeAfterBodyBytes >= 0;
    const QList<QByteArray> bytes{response.head, cut ? response.body.left(response.closeAfterBodyBytes) : response.body};
    const TEnd end = cut || response.closeAfter ? TEnd::HalfClose : TEnd::KeepOpen;
    if (response.pieces.isEmpty())
        return TLocalHttpServer::Send(connection, bytes, end);
    // Closing waits for the last piece.
    connection.pieces = response.pieces;
    connection.pieceIntervalMs = response.pieceIntervalMs;
    // The first piece waits a full interval after the head and body, like the pieces that follow.
    connection.pieceDue = TClock::now() + std::chrono::milliseconds(response.pieceIntervalMs);
    connection.endAfterPieces = end;
    return TLocalHttpServer::Send(connection, bytes);
}

bool TScriptedHttpServer::TImpl::SendNextPiece(TScriptedConnection &connection)
{
    const QByteArray piece = connection.pieces.takeFirst();
    // Counted from now and not from the previous due time, so a late turn pushes the later pieces
    // back instead of sending them in a burst.
    connection.pieceDue = TClock::now() + std::chrono::milliseconds(connection.pieceIntervalMs);
    return TLocalHttpServer::Send(connection, {piece},
                                  connection.pieces.isEmpty() ? connection.endAfterPieces : TEnd::KeepOpen);
}

TScriptedHttpServer::TScriptedHttpServer() : FImpl(std::make_unique<TImpl>()) {}

TScriptedHttpServer::~TScriptedHttpServer() = default;

quint16 TScriptedHttpServer::Port() const
{
    return FImpl->Port();
}

QString TScriptedHttpServer::BaseUrl() const
{
    return FImpl->BaseUrl();
}

void TScriptedHttpServer::Enqueue(const TScriptedResponse &response)
{
    std::lock_guard lock(FImpl->mutex);
    FImpl->queue.push_back(response);
}

void TScriptedHttpServer::EnqueueFor(const QByteArray &pathPrefix, const TScriptedResponse &response)
{
    std::lock_guard lock(FImpl->mutex);
    // One queue per prefix: repeated calls with the same prefix line up behind each other and are
    // used in that order.
    for (auto &[prefix, answers] : FImpl->pathQueues) {
        if (prefix == pathPrefix) {
            answers.push_back(response);
            return;
        }
    }
    FImpl->pathQueues.push_back({pathPrefix, {response}});
}

void TScriptedHttpServer::Route(const QByteArray &pathPrefix, const TScriptedResponse &response)
{
    std::lock_guard lock(FImpl->mutex);
    // A second call for the same prefix replaces the answer, so a test can change what a path
    // returns midway.
    for (auto &route : FImpl->routes) {
        if (route.first == pathPrefix) {
            route.second = response;
            return;
        }
    }
    FImpl->routes.emplace_back(pathPrefix, response);
}

void TScriptedHttpServer::ClearRoutes()
{
    std::lock_guard lock(FImpl->mutex);
    FImpl->routes.clear();
}

void TScriptedHttpServer::Release()
{
    {
        std::lock_guard lock(FImpl->mutex);
        ++FImpl->releases;
    }
    // The count is raised before the wake-up, so the server's thread finds the new value when it
    // looks at its held connections. Without the wake-up nothing would be due for them, as they
    // have no time set.
    FImpl->Wake();
}

QList<QByteArray> TScriptedHttpServer::Requests() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->requests;
}

QList<QByteArray> TScriptedHttpServer::RequestLines() const
{
    std::lock_guard lock(FImpl->mutex);
    QList<QByteArray> lines;
    for (const QByteArray &head : FImpl->requests)
        lines.append(RequestLine(head));
    return lines;
}

int TScriptedHttpServer::RequestCount() const
{
    std::lock_guard lock(FImpl->mutex);
    return int(FImpl->requests.size());
}

int TScriptedHttpServer::RequestsTo(const QByteArray &pathPrefix) const
{
    int count = 0;
    // RequestLines() takes the mutex itself; locking it here as well would deadlock, as it is not
    // recursive. The comparison uses the raw target, so the prefix may reach into the query.
    for (const QByteArray &line : RequestLines())
        count += line.startsWith("GET " + pathPrefix) ? 1 : 0;
    return count;
}

void TScriptedHttpServer::ClearRequests()
{
    std::lock_guard lock(FImpl->mutex);
    // Only the recorded heads go, so WaitForRequests counts from zero again, while the byte and
    // connection totals run on.
    FImpl->requests.clear();
}

int TScriptedHttpServer::ConnectionCount() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->connectionCount;
}

bool TScriptedHttpServer::WaitForBytesRead(qint64 count, int timeoutMs) const
{
    std::unique_lock lock(FImpl->mutex);
    // Returns at once when the count is already reached, and false if it is still short when the
    // time runs out. The lock is given up while waiting, so the server's thread can go on.
    return FImpl->requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return FImpl->bytesRead >= count; });
}

bool TScriptedHttpServer::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(FImpl->mutex);
    return FImpl->requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return FImpl->requests.size() >= count; });
}
