/*
 * Answers HTTP requests from two sources: TSampleWeather for the weather paths and a fixed table
 * for other paths. Serve overrides a hook of TLocalHttpServer and works on one connection, whose
 * input and output buffers carry the state between calls. It takes one request head at a time, has
 * Answer build the complete answer as one byte array and hands that to Send. Answer also decides
 * whether the connection ends afterwards and reports it through closeAfter.
 */
#include "tools/sample-service/SampleServer.h"

#include <QList>
#include <QRegularExpression>

#include <cstdio>

namespace {

constexpr qsizetype MaxHeadBytes = 64 * 1024;

// A key that a client sends is nobody's business in a log.
QByteArray WithoutKey(const QByteArray &target)
{
    // The group keeps the parameter's name as it was sent, and the value ends at the next "&" or
    // "#": "?q=Madrid&appid=abc&units=metric" is logged as
    // "?q=Madrid&appid=(hidden)&units=metric".
    static const QRegularExpression key(QStringLiteral("([?&]APPID=)[^&#]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString::fromLatin1(target).replace(key, QStringLiteral("\\1(hidden)")).toUtf8();
}

// Covers the statuses that TSampleWeather replies with; Answer sets the phrase for its own 405
// itself.
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Unknown";
    }
}

} // namespace

TSampleServer::TSampleServer(TSampleWeather weather, QHash<QByteArray, TResource> resources, bool verbose)
    : FWeather(std::move(weather)), FResources(std::move(resources)), FVerbose(verbose)
{
}

bool TSampleServer::Listen(quint16 port)
{
    QString error;
    if (TLocalHttpServer::Listen(port, &error))
        return true;
    std::fprintf(stderr, "sample-service: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port), qPrintable(error));
    return false;
}

void TSampleServer::Run()
{
    if (!TLocalHttpServer::Run())
        std::perror("sample-service: poll");
}

bool TSampleServer::Serve(TConnection &connection)
{
    // Requests already waiting in the input are answered in turn, but only while the output is
    // empty, so the next one waits until the answer before it has gone out.
    while (connection.output.isEmpty()) {
        const std::optional<QByteArray> head = TakeRequest(connection);
        // Without a blank line, up to 65536 bytes may gather before this turns false.
        if (!head) // a head that goes on and on is no request
            return connection.input.contains("\r\n\r\n") || connection.input.size() <= MaxHeadBytes;
        bool closeAfter = false;
        const QByteArray answer = Answer(*head, &closeAfter);
        if (!Send(connection, {answer}, closeAfter ? TEnd::Close : TEnd::KeepOpen))
            return false;
        if (closeAfter)
            return true; // closed once the rest of the answer is out
    }
    return true;
}

QByteArray TSampleServer::Answer(const QByteArray &head, bool *closeAfter)
{
    const QByteArray requestLine = RequestLine(head);
    // A valid line has exactly three parts. value() gives an empty array for a missing one, so a
    // short line gets as far as the 400 below.
    const QList<QByteArray> parts = requestLine.split(' ');
    const QByteArray method = parts.value(0);
    const QByteArray target = parts.value(1);
    const QByteArray protocol = parts.value(2);
    QByteArray path = target;
    // The fragment goes first, so that it ends up in neither part: "/data/2.5/find?q=Madrid#top"
    // gives the path "/data/2.5/find" and the query "q=Madrid".
    if (const qsizetype at = path.indexOf('#'); at >= 0)
        path.truncate(at);
    QByteArray query;
    if (const qsizetype at = path.indexOf('?'); at >= 0) {
        query = path.mid(at + 1);
        path.truncate(at);
    }

    const QByteArray connectionHeader = HeaderValue(head, "Connection").toLower();
    *closeAfter = connectionHeader == "close" || (protocol == "HTTP/1.0" && connectionHeader != "keep-alive");

    int status = 200;
    QByteArray reason = "OK";
    TResource resource;
    // The order decides who answers: a malformed line, then a wrong method, then the weather
    // paths, and the table only for a path that the weather part leaves alone.
    if (parts.size() != 3 || !protocol.startsWith("HTTP/1.")) {
        status = 400;
        reason = "Bad Request";
        resource = {"application/json; charset=utf-8", R"({"cod":"400","message":"bad request"})"};
        *closeAfter = true;
    } else if (method != "GET" && method != "HEAD") {
        status = 405;
        reason = "Method Not Allowed";
        resource = {"application/json; charset=utf-8", R"({"cod":"405","message":"only GET is served"})"};
    } else if (const std::optional<TSampleWeather::TReply> reply = FWeather.Answer(path, query)) {
        status = reply->status;
        reason = ReasonPhrase(status);
        resource = {"application/json; charset=utf-8", reply->body};
    } else if (const auto found = FResources.constFind(path); found != FResources.constEnd()) {
        resource = *found;
    } else {
        status = 404;
        reason = "Not Found";
        resource = {"application/json; charset=utf-8",
                    R"({"cod":"404","message":"the sample service has no such resource"})"};
    }

    if (FVerbose)
        std::fprintf(stderr, "%s %s -> %d (%lld bytes)\n", method.constData(), WithoutKey(target).constData(),
                     status, static_cast<long long>(resource.body.size()));

    // On a connection that stays open, Content-Length is how the client finds the end of the
    // answer. HEAD gets the length of the body that GET would send.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                        + "Server: sample-service\r\n"
                        + "Content-Type: " + resource.contentType + "\r\n"
                        + "Content-Length: " + QByteArray::number(resource.body.size()) + "\r\n";
    if (*closeAfter)
        answer += "Connection: close\r\n";
    answer += "\r\n";
    if (method != "HEAD")
        answer += resource.body;
    return answer;
}
