/*
 * Checks the scripted HTTP server that other tests rely on, mostly through a raw socket client so
 * that the exact bytes, their timing and the moment of closing can be seen. Each test sets routes
 * or queued answers on the server, sends a request and compares what arrives with the script, or
 * with the requests and connections the server has recorded. One test uses curl instead, to show
 * that a real HTTP client accepts the answers. Server and test share one process, so settings and
 * records are reached by direct calls.
 */
#include "tests/server/RawClient.h"
#include "tests/support/ScriptedHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <curl/curl.h>

#include <memory>

namespace {

// The empty line ends the head. Without a Connection header, HTTP/1.1 keeps the connection open
// for further requests.
QByteArray Get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Takes what follows the first empty line, skipping its four characters. The response must contain
// that line; an empty response, as after a timeout, gives an empty body.
QByteArray BodyOf(const QByteArray &response)
{
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestScriptedServer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so routes, queued answers
    // and counters start afresh.
    void init() { FServer = std::make_unique<TScriptedHttpServer>(); }
    void cleanup() { FServer.reset(); }

    void routedAnswer_data();
    void routedAnswer();
    void queuedAnswersComeBeforeRoutes();
    void requestHeadRecordedExactly();
    void keepAliveServesSeveralRequestsPerConnection();
    void chunkedBodyIsChunkEncoded();
    void closeAfterBodyBytesCutsTheBody();
    void delayedAnswerWaits();
    void trickledAnswerComesInTimedPieces();
    void destructionDoesNotWaitForHeldConnections();
    void curlReusesTheConnectionAndDecodesChunks();
    void largeBodyArrivesWhole();

private:
    std::unique_ptr<TScriptedHttpServer> FServer;
};

void TestScriptedServer::routedAnswer_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("expectedStatusLine");
    QTest::addColumn<QByteArray>("expectedBody");

    QTest::newRow("exact path") << QByteArray("/data/2.5/find") << QByteArray("HTTP/1.1 200 OK") << QByteArray("find");
    // The slash in the query must not count as part of the path when a route is chosen.
    QTest::newRow("query ignored") << QByteArray("/data/2.5/find?q=a/b&units=metric") << QByteArray("HTTP/1.1 200 OK")
                                   << QByteArray("find");
    // All three routes are prefixes of this path. The longest is registered last, and
    // "/data/2.5/f" also matches, so the row shows that length decides and not the first match.
    QTest::newRow("longest prefix wins") << QByteArray("/data/2.5/forecast?q=x") << QByteArray("HTTP/1.1 200 OK")
                                         << QByteArray("forecast");
    QTest::newRow("shorter prefix") << QByteArray("/data/other") << QByteArray("HTTP/1.1 200 OK") << QByteArray("data");
    QTest::newRow("no route") << QByteArray("/img/w/01d.png") << QByteArray("HTTP/1.1 404 Not Found")
                              << QByteArray("no route for /img/w/01d.png\n");
}

void TestScriptedServer::routedAnswer()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, expectedStatusLine);
    QFETCH(QByteArray, expectedBody);

    FServer->Route("/data", TScriptedResponse::Json("data"));
    FServer->Route("/data/2.5/f", TScriptedResponse::Json("find"));
    FServer->Route("/data/2.5/forecast", TScriptedResponse::Json("forecast"));

    TRawClient client(FServer->Port());
    QVERIFY(client.Send(Get(target)));
    const QByteArray response = client.ReadResponse();
    QCOMPARE(response.left(response.indexOf("\r\n")), expectedStatusLine);
    QCOMPARE(BodyOf(response), expectedBody);
}

void TestScriptedServer::queuedAnswersComeBeforeRoutes()
{
    // The route matches every request below, so it would answer the first two as well if the queue
    // did not come first. It takes over once both queued answers are used up.
    FServer->Route("/", TScriptedResponse::Json("routed"));
    FServer->Enqueue(TScriptedResponse::Json("first", 500, "Internal Server Error"));
    FServer->Enqueue(TScriptedResponse::Json("second"));

    TRawClient client(FServer->Port());
    QByteArrayList bodies;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(client.Send(Get("/x")));
        bodies << BodyOf(client.ReadResponse());
    }
    QCOMPARE(bodies, QByteArrayList({"first", "second", "routed"}));
}

void TestScriptedServer::requestHeadRecordedExactly()
{
    const QByteArray head = "GET /data/2.5/find?q=Vallclara,ES&APPID=x HTTP/1.1\r\n"
                            "Host: 127.0.0.1:8080\r\n"
                            "accept:text/html, */*\r\n"
                            "X-Odd-Spacing :  two  \r\n"
                            "\r\n";
    // 12 bytes, the number given in the Content-Length header that is sent with it.
    const QByteArray body = "ignored body";
    TRawClient client(FServer->Port());
    // The head arrives in two pieces and carries a body, which is read but not recorded.
    QVERIFY(client.Send(head.left(20)));
    // Waiting until the server has read the first piece keeps the two sends from being read as
    // one. The count of 0 then shows that an unfinished head is not yet a request.
    QVERIFY(FServer->WaitForBytesRead(20));
    QCOMPARE(FServer->RequestCount(), 0);
    // Leaves out the 20 bytes already sent and the final "\r\n", 22 in all, so that Content-Length
    // becomes the last header before the empty line.
    QVERIFY(client.Send(head.mid(20, head.size() - 22) + "Content-Length: 12\r\n\r\n" + body));
    // No route is set, so the content of the answer does not matter; its arrival shows that the
    // request has been handled and recorded.
    QVERIFY(!client.ReadResponse().isEmpty());

    const QByteArray expected = head.left(head.size() - 2) + "Content-Length: 12\r\n\r\n";
    QCOMPARE(FServer->Requests(), QByteArrayList({expected}));
    QCOMPARE(FServer->RequestLines(), QByteArrayList({"GET /data/2.5/find?q=Vallclara,ES&APPID=x HTTP/1.1"}));
    QCOMPARE(FServer->RequestCount(), 1);
    FServer->ClearRequests();
    QCOMPARE(FServer->RequestCount(), 0);
}

void TestScriptedServer::keepAliveServesSeveralRequestsPerConnection()
{
    FServer->Route("/", TScriptedResponse::Json("{}"));
    {
        // The block ends this client's life, and with it the first connection, before the next
        // client connects.
        TRawClient client(FServer->Port());
        QVERIFY(client.Send(Get("/one")));
        QCOMPARE(BodyOf(client.ReadResponse()), QByteArray("{}"));
        QVERIFY(client.Send(Get("/two")));
        QCOMPARE(BodyOf(client.ReadResponse()), QByteArray("{}"));
        QCOMPARE(FServer->ConnectionCount(), 1);
    }
    TRawClient another(FServer->Port());
    QVERIFY(another.Send(Get("/three")));
    QCOMPARE(BodyOf(another.ReadResponse()), QByteArray("{}"));
    QCOMPARE(FServer->ConnectionCount(), 2);
    QCOMPARE(FServer->RequestLines(),
             QByteArrayList({"GET /one HTTP/1.1", "GET /two HTTP/1.1", "GET /three HTTP/1.1"}));
}

void TestScriptedServer::chunkedBodyIsChunkEncoded()
{
    // The last argument asks for chunks. The ten bytes become two chunks of 5, each with its size
    // in front, and a chunk of size 0 marks the end.
    const TScriptedResponse response = TScriptedResponse::Make(200, "OK", {{"Content-Type", "text/plain"}}, "0123456789", true);
    QCOMPARE(response.head, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n"));
    QCOMPARE(response.body, QByteArray("5\r\n01234\r\n5\r\n56789\r\n0\r\n\r\n"));

    FServer->Route("/", response);
    TRawClient client(FServer->Port());
    QVERIFY(client.Send(Get("/")));
    // ReadResponse depends on Content-Length, which a chunked answer lacks, so the read goes on to
    // the closing chunk.
    QCOMPARE(client.ReadUntil("0\r\n\r\n"), response.head + response.body);
}

void TestScriptedServer::closeAfterBodyBytesCutsTheBody()
{
    TScriptedResponse response = TScriptedResponse::Json("0123456789");
    // The head still promises 10 bytes while 4 are sent, which looks to a client like a connection
    // lost midway.
    response.closeAfterBodyBytes = 4;
    FServer->Route("/", response);

    TRawClient client(FServer->Port());
    QVERIFY(client.Send(Get("/")));
    bool closed = false;
    const QByteArray received = client.ReadToEnd(&closed);
    QVERIFY(closed);
    QCOMPARE(received, response.head + "0123");
    QVERIFY(response.head.contains("Content-Length: 10\r\n"));
}

void TestScriptedServer::delayedAnswerWaits()
{
    TScriptedResponse response = TScriptedResponse::Json("late");
    response.delayMs = 300;
    FServer->Route("/", response);

    TRawClient client(FServer->Port());
    QElapsedTimer timer;
    // Started before the request goes out, so the server's whole delay of 300 ms lies within the
    // measured time; the check allows 10 ms less for rounding.
    timer.start();
    QVERIFY(client.Send(Get("/")));
    QCOMPARE(BodyOf(client.ReadResponse()), QByteArray("late"));
    QVERIFY2(timer.elapsed() >= 290, QByteArray::number(timer.elapsed()));
}

// The head and body at once, then one piece per interval; the close waits for the last piece.
void TestScriptedServer::trickledAnswerComesInTimedPieces()
{
    TScriptedResponse response;
    response.head = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n";
    // The three pieces together make up the 3 bytes that Content-Length announces.
    response.pieces = {"a", "b", "c"};
    response.pieceIntervalMs = 150;
    response.closeAfter = true;
    FServer->Route("/", response);

    TRawClient client(FServer->Port());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(client.Send(Get("/")));
    QCOMPARE(client.ReadUntil("\r\n\r\n"), response.head);
    QByteArrayList arrivals;
    QList<qint64> times;
    for (int i = 0; i < 3; ++i) {
        arrivals << client.ReadExactly(1);
        times << timer.elapsed();
    }
    QCOMPARE(arrivals, QByteArrayList({"a", "b", "c"}));
    // The lower limits are 140, 290 and 440 ms. Only pieces that come too early fail; late ones on
    // a busy machine pass, up to the read timeout.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(times[i] >= 150 * (i + 1) - 10, QByteArray::number(times[i]));
    bool closed = false;
    QVERIFY(client.ReadToEnd(&closed).isEmpty());
    QVERIFY(closed);
}

void TestScriptedServer::destructionDoesNotWaitForHeldConnections()
{
    TScriptedResponse response;
    response.neverAnswer = true;
    FServer->Route("/", response);

    TRawClient client(FServer->Port());
    QVERIFY(client.Send(Get("/")));
    // The server must have the request in hand before the checks below, or they would test an idle
    // connection instead of a held one.
    QVERIFY(FServer->WaitForRequests(1));
    bool closed = false;
    // For 200 ms nothing may come, neither bytes nor a close.
    QVERIFY(client.ReadToEnd(&closed, 200).isEmpty());
    QVERIFY(!closed);

    QElapsedTimer timer;
    timer.start();
    // Destroys the server while it still holds the request. The reset in cleanup then finds a null
    // pointer and does nothing.
    FServer.reset();
    QVERIFY(timer.elapsed() < 1000);
    // The client must now see the close, still without having received a byte.
    QVERIFY(client.ReadToEnd(&closed, 2000).isEmpty());
    QVERIFY(closed);
}

void TestScriptedServer::curlReusesTheConnectionAndDecodesChunks()
{
    FServer->Route("/plain", TScriptedResponse::Json("{\"a\":1}"));
    FServer->Route("/chunked", TScriptedResponse::Make(200, "OK", {}, "chunked body text", true));

    CURL *curl = curl_easy_init();
    QVERIFY(curl);
    QByteArray received;
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *sink) {
            static_cast<QByteArray *>(sink)->append(data, qsizetype(size * count));
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    QByteArrayList bodies;
    for (const char *path : {"/plain", "/chunked"}) {
        // The callback only appends, so the first body would otherwise remain in front of the
        // second.
        received.clear();
        const QByteArray url = FServer->BaseUrl().toUtf8() + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        QCOMPARE(curl_easy_perform(curl), CURLE_OK);
        bodies << received;
    }
    curl_easy_cleanup(curl);
    // curl removes the chunk sizes, so the second body must equal the plain text given to Make.
    QCOMPARE(bodies, QByteArrayList({"{\"a\":1}", "chunked body text"}));
    // Both requests used one handle, so a second connection would mean that the server had closed
    // the first or ended an answer wrongly.
    QCOMPARE(FServer->ConnectionCount(), 1);
}

// Far more than a socket buffer holds: the rest goes out as the client reads.
void TestScriptedServer::largeBodyArrivesWhole()
{
    QByteArray body(24 * 1024 * 1024, '\0');
    // The alphabet repeats every 26 bytes, which is no power of two. A lost block of 65536 bytes
    // would shift the letters after it by 16 places and so show up in the comparison.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    FServer->Route("/", TScriptedResponse::Make(200, "OK", {}, body));

    TRawClient client(FServer->Port());
    QVERIFY(client.Send(Get("/big")));
    const QByteArray response = client.ReadResponse(20000);
    // Sizes are compared first, so a body cut short is reported with its length.
    QCOMPARE(response.size() - response.indexOf("\r\n\r\n") - 4, body.size());
    QVERIFY(BodyOf(response) == body);
}

QTEST_GUILESS_MAIN(TestScriptedServer)
#include "tst_scriptedserver.moc"
