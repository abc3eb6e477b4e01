#include "LoopbackServer.h"

#include <cstdio>
#include <cstdlib>

TLoopbackServer::TLoopbackServer(std::map<std::string, TResource> routes) : FRoutes(std::move(routes))
{
    QString error;
    if (!Listen(0, &error)) {
        std::fprintf(stderr, "loopback server: %s\n", qPrintable(error));
        std::exit(1);
    }
    StartThread();
}

TLoopbackServer::~TLoopbackServer()
{
    StopThread();
}

std::string TLoopbackServer::BaseUrl() const
{
    return TLocalHttpServer::BaseUrl().toStdString();
}

std::optional<TLocalHttpServer::TClock::time_point> TLoopbackServer::NextTurn(const TConnection &connection) const
{
    const auto &waiting = static_cast<const TWaitingConnection &>(connection);
    if (waiting.answer.isEmpty())
        return std::nullopt;
    return waiting.due;
}

bool TLoopbackServer::Serve(TConnection &connection)
{
    auto &waiting = static_cast<TWaitingConnection &>(connection);
    for (;;) {
        if (!waiting.answer.isEmpty()) {
            if (TClock::now() < waiting.due || !waiting.output.isEmpty())
                return true;
            if (!Send(waiting, std::exchange(waiting.answer, {})))
                return false;
        }
        const std::optional<QByteArray> head = TakeRequest(waiting);
        if (!head)
            return true;
        ++FRequests;
        // "GET <path> HTTP/1.1"
        const QByteArray line = RequestLine(*head);
        const qsizetype pathStart = line.indexOf(' ') + 1;
        const qsizetype pathEnd = line.indexOf(' ', pathStart);
        waiting.answer = AnswerFor(line.mid(pathStart, pathEnd < 0 ? -1 : pathEnd - pathStart));
        waiting.due = TClock::now() + std::chrono::milliseconds(FAnswerDelayMs.load());
    }
}

QByteArray TLoopbackServer::AnswerFor(const QByteArray &path) const
{
    const TResource *found = nullptr;
    size_t foundLength = 0;
    const std::string target = path.toStdString();
    for (const auto &[prefix, resource] : FRoutes)
        if (target.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= foundLength) {
            found = &resource;
            foundLength = prefix.size();
        }
    const std::string &body = found ? found->body : std::string("not found");
    std::string head = found ? "HTTP/1.1 200 OK\r\nContent-Type: " + found->contentType + "\r\n"
                             : std::string("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n");
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return QByteArray::fromStdString(head + body);
}
