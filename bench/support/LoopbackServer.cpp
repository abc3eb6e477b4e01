/*
 * Builds whole HTTP responses up front and sends them from a table, each after a settable delay.
 * The constructor fills the table before the thread starts and nothing changes it later, so
 * lookups take no lock. Serve handles one request per connection at a time: it stores the answer
 * with a due time, which NextTurn reports, and sends it on a later pass.
 */
#include "bench/support/LoopbackServer.h"

#include <cstdio>
#include <cstdlib>

TLoopbackServer::TLoopbackServer(const std::map<std::string, TResource> &routes)
{
    for (const auto &[prefix, resource] : routes) {
        const QByteArray body = QByteArray::fromStdString(resource.body);
        FRoutes[QByteArray::fromStdString(prefix)] = {
            QByteArray::fromStdString("HTTP/1.1 200 OK\r\nContent-Type: " + resource.contentType + "\r\n")
                + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n",
            body};
    }
    QString error;
    if (!Listen(0, &error)) {
        std::fprintf(stderr, "loopback server: %s\n", qPrintable(error));
        std::exit(1);
    }
    StartThread();
}

TLoopbackServer::~TLoopbackServer()
{
    // Stopped here, while the routes and this class's overrides, which the thread uses, still
    // exist.
    StopThread();
}

std::string TLoopbackServer::BaseUrl() const
{
    return TLocalHttpServer::BaseUrl().toStdString();
}

std::optional<TLocalHttpServer::TClock::time_point> TLoopbackServer::NextTurn(const TConnection &connection) const
{
    const auto &waiting = static_cast<const TWaitingConnection &>(connection);
    if (!waiting.answer)
        return std::nullopt;
    return waiting.due;
}

bool TLoopbackServer::Serve(TConnection &connection)
{
    auto &waiting = static_cast<TWaitingConnection &>(connection);
    for (;;) {
        if (waiting.answer) {
            // An answer also waits until the output of the one before it has drained.
            if (TClock::now() < waiting.due || !waiting.output.isEmpty())
                return true;
            const TAnswer answer = *std::exchange(waiting.answer, std::nullopt);
            if (!Send(waiting, {answer.head, answer.body}))
                return false;
        }
        const std::optional<QByteArray> head = TakeRequest(waiting);
        if (!head)
            return true;
        // Counted on arrival, before the delay, so a caller can see a request whose answer is
        // still held back.
        ++FRequests;
        // "GET <path> HTTP/1.1"
        const QByteArray line = RequestLine(*head);
        // For "GET /a HTTP/1.1" pathStart is 4 and pathEnd 6, giving "/a"; without a second space
        // the rest of the line is taken.
        const qsizetype pathStart = line.indexOf(' ') + 1;
        const qsizetype pathEnd = line.indexOf(' ', pathStart);
        waiting.answer = AnswerFor(line.mid(pathStart, pathEnd < 0 ? -1 : pathEnd - pathStart));
        // The delay is read once per request, so a later change leaves this answer's due time
        // alone. With 0 the next pass can send at once.
        waiting.due = TClock::now() + std::chrono::milliseconds(FAnswerDelayMs.load());
    }
}

TLoopbackServer::TAnswer TLoopbackServer::AnswerFor(const QByteArray &path) const
{
    const TAnswer *found = nullptr;
    qsizetype foundLength = 0;
    // With routes "/" and "/img", "/img/x" matches both and the longer one wins; >= lets an empty
    // prefix match too.
    for (const auto &[prefix, answer] : FRoutes)
        if (path.startsWith(prefix) && prefix.size() >= foundLength) {
            found = &answer;
            foundLength = prefix.size();
        }
    if (found)
        return *found;
    return {"HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\n", "not found"};
}
