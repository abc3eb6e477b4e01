#include "service/HttpClient.h"
#include "service/TransferWait.h"
#include "tests/service/ServiceTestSupport.h"
#include "tests/support/LiveServiceDouble.h"
#include "tests/support/OpenSslServer.h"

#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

QByteArray ExpectedHead(const QByteArray &target, quint16 port, const QByteArray &accept, bool contentType)
{
    QByteArray head = "GET " + target + " HTTP/1.1\r\n"
                                        "Host: 127.0.0.1:"
                      + QByteArray::number(port) + "\r\n"
                                                   "Accept: "
                      + accept + "\r\n"
                                 "Accept-Encoding: identity\r\n";
    if (contentType)
        head += "Content-Type: text/html\r\n";
    head += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";
    return head;
}

// The failure's message, or a note that there was none.
QString FailureOf(THttpClient &client, const QString &address)
{
    // Only an EHttpError becomes text; an exception of another type passes through to the caller.
    try {
        client.Get(address);
    } catch (const EHttpError &error) {
        return error.Message();
    }
    return QStringLiteral("<no failure>");
}

// The calling thread's transfer wait for as long as it lives: each turn runs `turn`, whose
// result says whether the transfer goes on.
class TScopedWait final : public ITransferWait {
public:
    // SetTransferWait gives back the wait it replaces, which is kept in FOuter and put back by the
    // destructor, so scopes can be nested. The wait is installed by the last initialiser: turns
    // and FTurn are declared before FOuter and so are ready by the time a turn can run.
    explicit TScopedWait(std::function<bool()> turn) : FTurn(std::move(turn)), FOuter(SetTransferWait(this)) {}
    ~TScopedWait() override { SetTransferWait(FOuter); }
    // A copy would put the outer wait back a second time when it is destroyed, possibly while the
    // original is still meant to be in force.
    TScopedWait(const TScopedWait &) = delete;
    TScopedWait &operator=(const TScopedWait &) = delete;

    bool KeepWaiting() override
    {
        ++turns;
        return FTurn();
    }
    int turns = 0;

private:
    std::function<bool()> FTurn;
    ITransferWait *FOuter;
};

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestHeadIsExactlyTheClientTable_data();
    void requestHeadIsExactlyTheClientTable();
    void requestTargetGoesOnTheWireAsEncoded_data();
    void requestTargetGoesOnTheWireAsEncoded();
    void encodeAddressForWire_data();
    void encodeAddressForWire();

    void resultStatusesGiveTheBody_data();
    void resultStatusesGiveTheBody();
    void failureStatusGivesTheStatusLineAsReceived_data();
    void failureStatusGivesTheStatusLineAsReceived();
    void refusedConnectionGivesSocketError();
    void eachFailureTellsItsOwnSystemError();
    void connectionKeptAliveAndCookiesSentBack();
    void startedRequestsGoOutTogether_data();
    void startedRequestsGoOutTogether();
    void cookiesOfOneConnectionGoOutOnTheOther();
    void requestGivenUpIsNotTakenUp();
    void connectionOutlivesTheClientForTheNextOne();

    void redirectChainOfFourteenIsFollowed();
    void fifteenthRedirectEndsWithEmptySuccess();
    void relativeLocationKeepsTheHost_data();
    void relativeLocationKeepsTheHost();
    void redirectToOtherSchemeIsRefused_data();
    void redirectToOtherSchemeIsRefused();
    void redirectsOffMakeAnyRedirectAFailure();
    void redirectToAnotherHostTakesNothingOfTheFirst();

    void decodeAnswerBody_data();
    void decodeAnswerBody();
    void answerDecodedByItsContentType();

    void silentServerHitsTheStallLimit();
    void waitRunsWhileTheAnswerIsAwaited();
    void waitGivesTheTransferUp_data();
    void waitGivesTheTransferUp();
    void requestOfTheSameClientDuringTheWaitIsRefused();
    void trickleHitsTheTransferLimit_data();
    void trickleHitsTheTransferLimit();
    void interimAnswersAreBounded_data();
    void interimAnswersAreBounded();
    void contentLengthsThatDisagreeFail_data();
    void contentLengthsThatDisagreeFail();
    void answerOverTheSizeLimitFails_data();
    void answerOverTheSizeLimitFails();
    void hugeHeaderFailsWithAClearMessage_data();
    void hugeHeaderFailsWithAClearMessage();
    void brokenAnswerFails_data();
    void brokenAnswerFails();
    void messagesNeverCarryTheAddress();

    void certificatesAreVerified_data();
    void certificatesAreVerified();
    void freshClientResumesTheTlsSession();
    void liveAddressReachedThroughTheTestSettings();
    void redirectFromHttpsStaysEncrypted_data();
    void redirectFromHttpsStaysEncrypted();

private:
    // Holds a server only between init() and cleanup(). Qt Test calls the _data functions before
    // init(), so they must not use it.
    std::unique_ptr<TScriptedHttpServer> FServer;
};

// Qt Test calls this before each test function and before each data row of one, so queued answers,
// recorded requests and the connection count start from nothing every time.
void TestHttpClient::init()
{
    FServer = std::make_unique<TScriptedHttpServer>();
}

// Runs after a failed test too, so answers that were queued but not taken cannot reach the next
// row.
void TestHttpClient::cleanup()
{
    FServer.reset();
}

void TestHttpClient::requestHeadIsExactlyTheClientTable_data()
{
    QTest::addColumn<bool>("iconClient");
    QTest::newRow("window client") << false;
    QTest::newRow("icon download client") << true;
}

void TestHttpClient::requestHeadIsExactlyTheClientTable()
{
    QFETCH(bool, iconClient);
    // Both kinds of client get the same settings, so the differences in the head come from the
    // options alone.
    const TServiceSettings settings = SettingsFor(FServer->BaseUrl());
    THttpClient client(iconClient ? THttpClientOptions::ForIconDownload(settings)
                                  : THttpClientOptions::ForRequests(settings));
    FServer->Enqueue(TScriptedResponse::Json("{}"));
    client.Get(FServer->BaseUrl() + "/data/2.5/weather?q=Madrid&units=metric&lang=es");

    const QByteArray accept = iconClient ? "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"
                                         : "text/html, */*";
    // Exactly one request: a retry or a probe ahead of it would show up here.
    QCOMPARE(FServer->Requests().size(), 1);
    QCOMPARE(FServer->Requests().at(0),
             ExpectedHead("/data/2.5/weather?q=Madrid&units=metric&lang=es", FServer->Port(), accept, !iconClient));
}

void TestHttpClient::requestTargetGoesOnTheWireAsEncoded_data()
{
    // The text holds a NUL in the middle, so its length is taken from sizeof, less the closing
    // NUL. A conversion that looked for the end of the string would stop after the b and never
    // test the last characters.
    static const char controls[] = "/p?q=a\r\nX-Inyectada: 1\r\n\tb\0c\x7f";
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<QByteArray>("expectedTarget");

    QTest::newRow("reserved characters unchanged")
        << QStringLiteral("/p?&q=a%20b+c=d&e?f%zz&g") << QByteArray("/p?&q=a%20b+c=d&e?f%zz&g");
    QTest::newRow("printable punctuation unchanged")
        << QStringLiteral("/p?q=\"<>{}|\\^`[]~'!$()*,;:@") << QByteArray("/p?q=\"<>{}|\\^`[]~'!$()*,;:@");
    QTest::newRow("dot segments kept") << QStringLiteral("/a/../b/./c?q=1") << QByteArray("/a/../b/./c?q=1");
    // The cut takes everything after the hash with it, the APPID parameter included.
    QTest::newRow("fragment cut") << QStringLiteral("/p?q=Madrid#resto&APPID=k") << QByteArray("/p?q=Madrid");
    // A blank becomes %20, the letter U+00F1 its two UTF-8 bytes C3 B1, and U+1F600 its four bytes
    // F0 9F 98 80. The last one is a surrogate pair in a QString, so encoding one UTF-16 unit at a
    // time would give something else.
    QTest::newRow("non-ASCII and blanks encoded")
        << QStringLiteral("/p?q= Espa\u00f1a \U0001F600") << QByteArray("/p?q=%20Espa%C3%B1a%20%F0%9F%98%80");
    // Sent as they are, the CR and LF would end the request line and turn the rest into a header
    // line called X-Inyectada.
    QTest::newRow("control characters stay in one request line")
        << QString::fromLatin1(controls, sizeof controls - 1)
        << QByteArray("/p?q=a%0D%0AX-Inyectada:%201%0D%0A%09b%00c%7F");
}

void TestHttpClient::requestTargetGoesOnTheWireAsEncoded()
{
    QFETCH(QString, pathAndQuery);
    QFETCH(QByteArray, expectedTarget);
    THttpClient client;
    FServer->Enqueue(TScriptedResponse::Json("{}"));
    client.Get(FServer->BaseUrl() + pathAndQuery);
    QCOMPARE(FServer->RequestLines(), QList<QByteArray>{"GET " + expectedTarget + " HTTP/1.1"});
}

void TestHttpClient::encodeAddressForWire_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("expected");

    // The %41 is neither decoded to A nor encoded again to %2541, and the plus sign does not
    // become %2B.
    QTest::newRow("ascii unchanged") << QStringLiteral("http://h/p?a=1&b=%41+") << QByteArray("http://h/p?a=1&b=%41+");
    QTest::newRow("latin-1 letter as two upper-case bytes") << QStringLiteral("http://h/?q=\u00e0") << QByteArray("http://h/?q=%C3%A0");
    QTest::newRow("astral character as four bytes") << QStringLiteral("http://h/?q=\U0001F600") << QByteArray("http://h/?q=%F0%9F%98%80");
    QTest::newRow("first hash ends the query") << QStringLiteral("http://h/?q=a#b#c") << QByteArray("http://h/?q=a");
    // The parameter q stays, with an empty value, and the APPID after the hash is not sent.
    QTest::newRow("hash at the start of the text") << QStringLiteral("http://h/?q=#&APPID=x") << QByteArray("http://h/?q=");
}

void TestHttpClient::encodeAddressForWire()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, expected);
    QCOMPARE(EncodeAddressForWire(address), expected);
}

void TestHttpClient::resultStatusesGiveTheBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("200") << 200 << QByteArray("{\"cod\":200}");
    QTest::newRow("203") << 203 << QByteArray("otra");
    // HTTP gives a 304 no body, so the client has to finish without waiting for one and still
    // count it as a result.
    QTest::newRow("304 with no body") << 304 << QByteArray();
}

void TestHttpClient::resultStatusesGiveTheBody()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    THttpClient client;
    // The Location header is there to be ignored: these statuses are not redirects. A client that
    // followed it would make a second request, which the count at the end would show.
    FServer->Enqueue(TScriptedResponse::Make(status, "Bien", {{"Location", "/otra"}}, body));
    const THttpAnswer answer = client.GetAnswer(FServer->BaseUrl() + "/x");
    QCOMPARE(answer.status, status);
    // The reason comes back as the server wrote it, not as the standard text for the status.
    QCOMPARE(answer.statusLine, "HTTP/1.1 " + QByteArray::number(status) + " Bien");
    QCOMPARE(answer.body, body);
    QCOMPARE(FServer->RequestCount(), 1);
}

void TestHttpClient::failureStatusGivesTheStatusLineAsReceived_data()
{
    QTest::addColumn<QByteArray>("protocol");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("404") << QByteArray("HTTP/1.1") << 404 << QByteArray("Not Found");
    QTest::newRow("401 without credentials") << QByteArray("HTTP/1.1") << 401 << QByteArray("Unauthorized");
    QTest::newRow("500 with own reason") << QByteArray("HTTP/1.1") << 500 << QByteArray("Error interno del servidor");
    QTest::newRow("HTTP/1.0 503") << QByteArray("HTTP/1.0") << 503 << QByteArray("Service Unavailable");
    // A redirect that names no place to go cannot be followed, so it ends as a failure with its
    // own status line.
    QTest::newRow("302 without Location") << QByteArray("HTTP/1.1") << 302 << QByteArray("Found");
}

void TestHttpClient::failureStatusGivesTheStatusLineAsReceived()
{
    QFETCH(QByteArray, protocol);
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    THttpClient client;
    // The body carries a message of its own, "city not found", which must not get into the
    // failure: the text expected below is the status line and nothing more.
    FServer->Enqueue(TScriptedResponse::Make(status, reason, {{"Content-Type", "application/json"}},
                                             R"({"cod":"404","message":"city not found"})", false, protocol));
    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/data/2.5/weather?q=Nada"),
             QString::fromLatin1(protocol + ' ' + QByteArray::number(status) + ' ' + reason));

    // The body was read and dropped: the connection serves the next request.
    FServer->Enqueue(TScriptedResponse::Json("siguiente"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/otra"), QStringLiteral("siguiente"));
}

void TestHttpClient::refusedConnectionGivesSocketError()
{
    TRefusingPort port;
    THttpClient client;
    // The expected text is built with strerror because its wording depends on the C library and
    // the locale; only the number and the layout are fixed here.
    QCOMPARE(FailureOf(client, port.BaseUrl() + "/data/2.5/find?&q=Madrid&APPID=" + FakeKey),
             QStringLiteral("Socket Error # %1\n%2").arg(ECONNREFUSED).arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))));
}

void TestHttpClient::eachFailureTellsItsOwnSystemError()
{
    // libcurl keeps the system error of a handle's last failure through later transfers, and the
    // window keeps one client for its life.
    const auto socketError = [](int error) {
        return QStringLiteral("Socket Error # %1\n%2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    };
    const QString nothing = QStringLiteral("El servidor cerró la conexión sin responder.");
    TRefusingPort refusing;
    TScriptedResponse answer = TScriptedResponse::Json("{}");
    answer.closeAfter = true; // each failure below on a connection of its own, as libcurl retries a kept one
    TScriptedResponse empty;
    empty.closeAfter = true;
    TScriptedResponse reset;
    reset.reset = true;
    // The head announces chunks, but "zz" is not a hexadecimal number, so the client fails on the
    // size of the first chunk.
    TScriptedResponse brokenChunk = TScriptedResponse::Make(200, "OK", {{"Transfer-Encoding", "chunked"}}, {});
    brokenChunk.body = "zz\r\nabc\r\n0\r\n\r\n";
    brokenChunk.closeAfter = true;
    // The answers in the order the requests below take them. Each failure that has a system error
    // is followed, directly or after a success, by one that has none, so a number left over from
    // the earlier one would show up in the later message.
    for (const TScriptedResponse &response : {answer, empty, reset, empty, reset, brokenChunk, empty})
        FServer->Enqueue(response);

    THttpClient client;
    const QString address = FServer->BaseUrl() + "/data/2.5/weather?q=Madrid";
    // This request never reaches the scripted server, so it takes none of the queued answers. Its
    // error number is the first one that could linger.
    QCOMPARE(FailureOf(client, refusing.BaseUrl() + "/data/2.5/weather?q=Madrid"), socketError(ECONNREFUSED));
    QCOMPARE(client.Get(address), QStringLiteral("{}"));
    QCOMPARE(FailureOf(client, address), nothing);
    QCOMPARE(FailureOf(client, address), socketError(ECONNRESET));
    QCOMPARE(FailureOf(client, address), nothing);
    QCOMPARE(FailureOf(client, address), socketError(ECONNRESET));
    const QString chunkFailure = FailureOf(client, address); // libcurl's receive error of another kind
    // The exact wording is left open. It has to be a failure, and it must not repeat the socket
    // error of the reset just before it.
    QVERIFY2(!chunkFailure.startsWith(QStringLiteral("Socket Error")) && chunkFailure != QStringLiteral("<no failure>"),
             qPrintable(chunkFailure));
    QCOMPARE(FailureOf(client, address), nothing);
    QCOMPARE(FailureOf(client, refusing.BaseUrl() + "/data/2.5/weather?q=Madrid"), socketError(ECONNREFUSED));
    // Seven requests for seven queued answers: none was tried twice, and the two sent to the
    // refusing port are not among them.
    QCOMPARE(FServer->RequestCount(), 7);
}

void TestHttpClient::connectionKeptAliveAndCookiesSentBack()
{
    THttpClient client;
    FServer->Enqueue(TScriptedResponse::Make(200, "OK", {{"Set-Cookie", "sesion=abc123; Path=/"}}, "{}"));
    FServer->Enqueue(TScriptedResponse::Json("{}"));
    client.Get(FServer->BaseUrl() + "/data/2.5/find?q=a");
    client.Get(FServer->BaseUrl() + "/data/2.5/weather?q=b");

    QCOMPARE(FServer->ConnectionCount(), 1);
    const QList<QByteArray> requests = FServer->Requests();
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests.at(0).contains("Cookie:"));
    // Searched for with the line ends on both sides, so it has to be a header line of its own with
    // this value and nothing added.
    QVERIFY2(requests.at(1).contains("\r\nCookie: sesion=abc123\r\n"), requests.at(1).constData());

    // A client of its own starts without cookies, though it takes up the connection left open.
    THttpClient fresh(THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl())));
    FServer->Enqueue(TScriptedResponse::Json("{}"));
    fresh.Get(FServer->BaseUrl() + "/img/w/01d.png");
    QVERIFY(!FServer->Requests().at(2).contains("Cookie:"));
    QCOMPARE(FServer->ConnectionCount(), 1);
}

void TestHttpClient::startedRequestsGoOutTogether_data()
{
    QTest::addColumn<bool>("inOrder");
    QTest::newRow("answers taken up in the order begun") << true;
    QTest::newRow("answers taken up the other way round") << false;
}

// Two GETs begun together both reach the server before either is answered, each with the head
// of a lone GET, on two connections that the next two GETs take up again.
void TestHttpClient::startedRequestsGoOutTogether()
{
    QFETCH(bool, inOrder);
    THttpClient client(THttpClientOptions::ForRequests(SettingsFor(FServer->BaseUrl())));
    const QByteArray find = "/data/2.5/find?&q=Madrid&units=metric&lang=es";
    const QByteArray forecast = "/data/2.5/forecast?&q=Madrid&units=metric&lang=es";
    for (int round = 0; round < 2; ++round) {
        FServer->ClearRequests();
        for (const QByteArray &path : {find, forecast}) {
            TScriptedResponse held = TScriptedResponse::Json("{\"path\":\"" + path.left(path.indexOf('?')) + "\"}");
            held.untilReleased = true;
            FServer->EnqueueFor(path.left(path.indexOf('?')), held);
        }
        client.Start(FServer->BaseUrl() + find);
        client.Start(FServer->BaseUrl() + forecast);
        client.SendStarted();
        QVERIFY(FServer->WaitForRequests(2));
        FServer->Release();
        const QList<QByteArray> order = inOrder ? QList<QByteArray>{find, forecast} : QList<QByteArray>{forecast, find};
        for (const QByteArray &path : order)
            QCOMPARE(client.GetAnswer(FServer->BaseUrl() + path).body,
                     "{\"path\":\"" + path.left(path.indexOf('?')) + "\"}");
        QList<QByteArray> heads = FServer->Requests();
        std::sort(heads.begin(), heads.end());
        QCOMPARE(heads, (QList<QByteArray>{ExpectedHead(find, FServer->Port(), "text/html, */*", true),
                                           ExpectedHead(forecast, FServer->Port(), "text/html, */*", true)}));
        QCOMPARE(FServer->ConnectionCount(), 2);
    }
    QCOMPARE(client.Connections(), 2);
}

// An answer's cookie goes out on the client's other connection as on its own.
void TestHttpClient::cookiesOfOneConnectionGoOutOnTheOther()
{
    THttpClient client;
    FServer->Route("/uno", TScriptedResponse::Make(200, "OK", {{"Set-Cookie", "uno=1; Path=/"}}, "{}"));
    FServer->Route("/dos", TScriptedResponse::Make(200, "OK", {{"Set-Cookie", "dos=2; Path=/"}}, "{}"));
    FServer->Route("/tres", TScriptedResponse::Json("{}"));
    client.Get(FServer->BaseUrl() + "/uno");
    client.Start(FServer->BaseUrl() + "/tres");
    client.Start(FServer->BaseUrl() + "/dos");
    client.GetAnswer(FServer->BaseUrl() + "/tres");
    client.GetAnswer(FServer->BaseUrl() + "/dos");
    QCOMPARE(client.Connections(), 2);
    // Both connections: the one that took "/tres" had the cookie of its own first answer, the
    // other had it from that one.
    for (const QByteArray &head : FServer->Requests().mid(1))
        QVERIFY2(head.contains("\r\nCookie: uno=1\r\n"), head.constData());
    client.Start(FServer->BaseUrl() + "/tres");
    client.Start(FServer->BaseUrl() + "/tres?otra");
    client.GetAnswer(FServer->BaseUrl() + "/tres");
    client.GetAnswer(FServer->BaseUrl() + "/tres?otra");
    for (const QByteArray &head : FServer->Requests().mid(3)) {
        QVERIFY2(head.contains("uno=1"), head.constData());
        QVERIFY2(head.contains("dos=2"), head.constData());
    }
}

// A GET begun and given up is neither waited for nor taken up: the same address asked for
// afterwards is a request of its own, and the client goes on with the next.
void TestHttpClient::requestGivenUpIsNotTakenUp()
{
    THttpClient client;
    TScriptedResponse silence;
    silence.neverAnswer = true;
    FServer->EnqueueFor("/data/2.5/forecast", silence);
    FServer->Route("/data/2.5/", TScriptedResponse::Json("{\"cod\":200}"));
    client.Start(FServer->BaseUrl() + "/data/2.5/forecast?q=a");
    client.SendStarted();
    QVERIFY(FServer->WaitForRequests(1));
    client.GiveUpStarted();
    QCOMPARE(client.Get(FServer->BaseUrl() + "/data/2.5/weather?q=b"), QStringLiteral("{\"cod\":200}"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/data/2.5/forecast?q=a"), QStringLiteral("{\"cod\":200}"));
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 2);
}

void TestHttpClient::connectionOutlivesTheClientForTheNextOne()
{
    // One client per icon download: the second finds the first one's connection still open.
    const THttpClientOptions options = THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl()));
    // Each icon code is also the body of its answer, so an answer that went to the wrong request
    // would be noticed.
    for (const QByteArray code : {"01d", "02d", "03d"}) {
        THttpClient client(options);
        FServer->Enqueue(PngResponse(code));
        QCOMPARE(client.GetAnswer(FServer->BaseUrl() + "/img/w/" + code + ".png").body, code);
    }
    QCOMPARE(FServer->ConnectionCount(), 1);

    // A connection the server closed is not taken up again.
    TScriptedResponse closing = PngResponse("04d");
    closing.closeAfter = true;
    FServer->Enqueue(closing);
    FServer->Enqueue(PngResponse("09d"));
    // Both clients here are temporaries that are gone at the end of their statement, so the second
    // one starts after the first has been destroyed.
    THttpClient(options).GetAnswer(FServer->BaseUrl() + "/img/w/04d.png");
    QCOMPARE(THttpClient(options).GetAnswer(FServer->BaseUrl() + "/img/w/09d.png").body, QByteArray("09d"));
    // The first four downloads share one connection. The server closes it after 04d, so 09d has to
    // open the second.
    QCOMPARE(FServer->ConnectionCount(), 2);
}

void TestHttpClient::redirectChainOfFourteenIsFollowed()
{
    THttpClient client;
    // Odd steps answer 302 and even ones 301, so the chain mixes both. The request for /inicio is
    // sent to /salto/1, that one to /salto/2, and so on up to /salto/14.
    for (int i = 1; i <= 14; ++i)
        FServer->Enqueue(TScriptedResponse::Redirect(i % 2 ? 302 : 301, "/salto/" + QByteArray::number(i)));
    FServer->Enqueue(TScriptedResponse::Json("final"));

    QCOMPARE(client.Get(FServer->BaseUrl() + "/inicio"), QStringLiteral("final"));
    const QList<QByteArray> lines = FServer->RequestLines();
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines.at(14), QByteArray("GET /salto/14 HTTP/1.1"));
    // A followed request is the same request at the new place: no Referer, same headers.
    QCOMPARE(FServer->Requests().at(14), ExpectedHead("/salto/14", FServer->Port(), "text/html, */*", true));
}

void TestHttpClient::fifteenthRedirectEndsWithEmptySuccess()
{
    THttpClient client;
    // One more redirect than the client will ask for, so a client that went on would find another
    // answer waiting and the count would give it away.
    for (int i = 1; i <= 16; ++i)
        FServer->Enqueue(TScriptedResponse::Redirect(307, "/salto/" + QByteArray::number(i)));

    // The fifteen requests are /inicio and /salto/1 to /salto/14. The last of them is answered
    // with the fifteenth redirect, which is not followed: the caller gets an empty text and no
    // exception, so an empty answer does not always mean that the service sent one.
    QCOMPARE(client.Get(FServer->BaseUrl() + "/inicio"), QString());
    QCOMPARE(FServer->RequestCount(), 15);
}

void TestHttpClient::relativeLocationKeepsTheHost_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("expectedLine");
    QTest::newRow("absolute path") << QByteArray("/otro/sitio?x=1") << QByteArray("GET /otro/sitio?x=1 HTTP/1.1");
    // Resolved against the folder of the first request, /data/2.5/, and without its query: q=a is
    // gone.
    QTest::newRow("relative path") << QByteArray("siguiente?y=2") << QByteArray("GET /data/2.5/siguiente?y=2 HTTP/1.1");
}

void TestHttpClient::relativeLocationKeepsTheHost()
{
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, expectedLine);
    THttpClient client;
    FServer->Enqueue(TScriptedResponse::Redirect(303, location));
    FServer->Enqueue(TScriptedResponse::Json("aqui"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/data/2.5/find?q=a"), QStringLiteral("aqui"));
    // With value(1) a missing second request gives an empty line and a failed comparison, where
    // at(1) would be out of range.
    QCOMPARE(FServer->RequestLines().value(1), expectedLine);
    QVERIFY(FServer->Requests().value(1).contains("\r\nHost: 127.0.0.1:" + QByteArray::number(FServer->Port()) + "\r\n"));
}

void TestHttpClient::redirectToOtherSchemeIsRefused_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/fichero");
    // libcurl can read file addresses itself, so following this one could give the caller a local
    // file as if it were the service's answer.
    QTest::newRow("file") << QByteArray("file:///etc/passwd");
}

void TestHttpClient::redirectToOtherSchemeIsRefused()
{
    QFETCH(QByteArray, location);
    THttpClient client;
    FServer->Enqueue(TScriptedResponse::Redirect(302, location));
    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/x"),
             QStringLiteral("La redirección lleva a una dirección que no es http ni https."));
    QCOMPARE(FServer->RequestCount(), 1);
}

void TestHttpClient::redirectsOffMakeAnyRedirectAFailure()
{
    THttpClient client;
    client.SetFollowRedirects(false);
    QVERIFY(!client.FollowRedirects());
    FServer->Enqueue(TScriptedResponse::Redirect(302, "/otra"));
    // With redirects off, the redirect's own status line becomes the failure and /otra is not
    // asked for.
    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/x"), QStringLiteral("HTTP/1.1 302 Found"));
    QCOMPARE(FServer->RequestCount(), 1);

    // The setting takes effect on the next request of the same client; it is not fixed when the
    // client is made.
    client.SetFollowRedirects(true);
    FServer->Enqueue(TScriptedResponse::Redirect(302, "/otra"));
    FServer->Enqueue(TScriptedResponse::Json("otra"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/x"), QStringLiteral("otra"));
}

void TestHttpClient::redirectToAnotherHostTakesNothingOfTheFirst()
{
    // Another host name for the same loopback address: cookies go by host name, not by port.
    TScriptedHttpServer other;
    const QByteArray otherHost = "localhost:" + QByteArray::number(other.Port());
    other.Enqueue(TScriptedResponse::Json("{\"cod\":200}"));
    THttpClient client;
    FServer->Enqueue(TScriptedResponse::Make(302, "Found", {{"Set-Cookie", "sesion=secreta; Path=/"}, {"Location", "http://" + otherHost + "/data/2.5/find?q=Madrid"}},
                                             {}));
    FServer->Enqueue(TScriptedResponse::Json("{}"));

    QCOMPARE(client.Get(FServer->BaseUrl() + "/data/2.5/find?&q=Madrid&type=like&APPID=" + FakeKey),
             QStringLiteral("{\"cod\":200}"));
    QCOMPARE(other.Requests(),
             QList<QByteArray>{"GET /data/2.5/find?q=Madrid HTTP/1.1\r\nHost: " + otherHost
                               + "\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
                                 "Content-Type: text/html\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n"});

    // The first host does get its cookie back: the cookie was kept, just not handed to the other one.
    client.Get(FServer->BaseUrl() + "/data/2.5/weather?q=Madrid");
    QVERIFY2(FServer->Requests().value(1).contains("\r\nCookie: sesion=secreta\r\n"), FServer->Requests().value(1).constData());
}

void TestHttpClient::decodeAnswerBody_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QByteArray spain = "Espa\xc3\xb1"
                             "a";
    QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << spain << QStringLiteral("Espa\u00f1a");
    QTest::newRow("UTF-8 quoted after another parameter")
        << QByteArray("text/html; level=1; CHARSET=\"UTF-8\"") << spain << QStringLiteral("Espa\u00f1a");
    QTest::newRow("no charset: one character per byte")
        << QByteArray("application/json") << spain << QStringLiteral("Espa\u00c3\u00b1a");
    QTest::newRow("no Content-Type") << QByteArray() << spain << QStringLiteral("Espa\u00c3\u00b1a");
    QTest::newRow("unknown charset: one character per byte")
        << QByteArray("text/plain; charset=x-desconocido") << QByteArray("\x80\xa4") << QStringLiteral("\u0080\u00a4");
    if (QStringDecoder("windows-1252").isValid()) {
        QTest::newRow("windows-1252") << QByteArray("text/plain; charset=windows-1252") << QByteArray("\x80")
                                      << QStringLiteral("\u20ac");
        QTest::newRow("iso-8859-15") << QByteArray("text/plain;charset=ISO-8859-15") << QByteArray("\xa4")
                                     << QStringLiteral("\u20ac");
    }
}

void TestHttpClient::decodeAnswerBody()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(DecodeAnswerBody(body, contentType), expected);
}

void TestHttpClient::answerDecodedByItsContentType()
{
    THttpClient client;
    // The same two bytes are sent twice and only the Content-Type differs, which shows that Get
    // passes the header of each answer on to the decoding.
    FServer->Enqueue(TScriptedResponse::Make(200, "OK", {{"Content-Type", "application/json; charset=utf-8"}}, "\xc3\xb1"));
    FServer->Enqueue(TScriptedResponse::Make(200, "OK", {{"Content-Type", "application/json"}}, "\xc3\xb1"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/a"), QStringLiteral("\u00f1"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/b"), QStringLiteral("\u00c3\u00b1"));
}

void TestHttpClient::silentServerHitsTheStallLimit()
{
    THttpClientOptions options;
    options.stallTimeoutMs = 300;
    THttpClient client(options);
    TScriptedResponse silence;
    silence.neverAnswer = true;
    FServer->Enqueue(silence);
    // The message repeats the limit that was set above, so changing the option changes the text as
    // well.
    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/lenta"), QStringLiteral("El servidor dejó de responder durante 300 ms."));

    // The client recovers on a new connection.
    FServer->Enqueue(TScriptedResponse::Json("viva"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/otra"), QStringLiteral("viva"));
}

void TestHttpClient::waitRunsWhileTheAnswerIsAwaited()
{
    THttpClientOptions options;
    options.stallTimeoutMs = 10000; // ends the test should the wait never run
    THttpClient client(options);
    TScriptedResponse first = TScriptedResponse::Make(200, "OK", {{"Set-Cookie", "sesion=abc123; Path=/"}}, "uno");
    first.untilReleased = true;
    FServer->Enqueue(first);
    FServer->Enqueue(TScriptedResponse::Json("dos"));

    // The answer comes only once the wait, running while it is awaited, lets it go.
    int turnsWithTheRequestOut = 0;
    {
        const TScopedWait wait([&] {
            if (FServer->RequestCount() == 1 && ++turnsWithTheRequestOut == 3)
                FServer->Release();
            return true;
        });
        QCOMPARE(client.Get(FServer->BaseUrl() + "/data/2.5/find?q=a"), QStringLiteral("uno"));
        QVERIFY(turnsWithTheRequestOut >= 3);
        QCOMPARE(client.Get(FServer->BaseUrl() + "/data/2.5/weather?q=b"), QStringLiteral("dos"));
    }

    // Byte for byte the requests of a client without a wait, on one connection, the cookie sent back.
    const QByteArray accept = "text/html, */*";
    QCOMPARE(FServer->Requests(), (QList<QByteArray>{
                                      ExpectedHead("/data/2.5/find?q=a", FServer->Port(), accept, true),
                                      ExpectedHead("/data/2.5/weather?q=b", FServer->Port(), accept, true)
                                          .replace("\r\nAccept: ", "\r\nCookie: sesion=abc123\r\nAccept: ")}));
    QCOMPARE(FServer->ConnectionCount(), 1);
}

void TestHttpClient::waitGivesTheTransferUp_data()
{
    QTest::addColumn<bool>("requestOut");
    QTest::newRow("before the request goes out") << false;
    QTest::newRow("while the answer is awaited") << true;
}

void TestHttpClient::waitGivesTheTransferUp()
{
    QFETCH(bool, requestOut);
    THttpClient client;
    FServer->Enqueue(TScriptedResponse::Json("{}"));
    // Leaves a connection open for the next request, so the final count can tell whether that
    // connection was taken up again or dropped.
    client.Get(FServer->BaseUrl() + "/primera");
    if (requestOut) {
        TScriptedResponse late = TScriptedResponse::Json("tarde");
        late.untilReleased = true;
        FServer->Enqueue(late);
    }
    // When the request is given up before it goes out, it takes no answer, so this one is still
    // waiting for /otra. In the other row the held answer is taken first.
    FServer->Enqueue(TScriptedResponse::Json("siguiente"));
    {
        // In the first row the first turn already says stop. In the second the transfer goes on
        // until the server has counted its second request, and is then given up while the answer
        // is still held back.
        const TScopedWait wait([&] { return requestOut && FServer->RequestCount() < 2; });
        QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/lenta"), QStringLiteral("Operación cancelada."));
    }
    QCOMPARE(FServer->RequestCount(), requestOut ? 2 : 1);
    // The answer to the given-up request arrives too late for anyone: the next request does not
    // read it, it goes out on a connection of its own.
    FServer->Release();
    QCOMPARE(client.Get(FServer->BaseUrl() + "/otra"), QStringLiteral("siguiente"));
    // Nothing was sent on the open connection in the first row, so /otra can use it and the count
    // stays at 1. In the second row that connection still has an answer due, so /otra needs a
    // second one.
    QCOMPARE(FServer->ConnectionCount(), requestOut ? 2 : 1);
}

void TestHttpClient::requestOfTheSameClientDuringTheWaitIsRefused()
{
    THttpClient client;
    TScriptedResponse held = TScriptedResponse::Json("primera");
    held.untilReleased = true;
    FServer->Enqueue(held);
    QString nestedFailure;
    {
        const TScopedWait wait([&] {
            // One nested request is enough: FailureOf gives a text even when the request succeeds,
            // so after the first attempt the variable is filled and the block is not entered
            // again.
            if (FServer->RequestCount() == 1 && nestedFailure.isEmpty()) {
                nestedFailure = FailureOf(client, FServer->BaseUrl() + "/otra");
                // Released only after the nested attempt, so the outer request is certain to be
                // still in progress when the attempt is made.
                FServer->Release();
            }
            return true;
        });
        QCOMPARE(client.Get(FServer->BaseUrl() + "/primera"), QStringLiteral("primera"));
    }
    QCOMPARE(nestedFailure, QStringLiteral("El cliente HTTP ya tiene una petición en curso."));
    // The refused request did not reach the server, and the outer one still got its own answer.
    QCOMPARE(FServer->RequestCount(), 1);
}

void TestHttpClient::trickleHitsTheTransferLimit_data()
{
    QTest::addColumn<TScriptedResponse>("first"); // the answer to the request
    QTest::addColumn<int>("redirects");           // answered first by this many slow redirects

    const auto trickle = [](const QByteArray &head, const QByteArray &piece) {
        TScriptedResponse response;
        response.head = head;
        // 200 pieces at 50 ms make about ten seconds. That is far beyond the 500 ms allowed for
        // the transfer, while each pause is far below the 5000 ms stall limit, so only the
        // transfer limit can end these rows in time.
        response.pieces = QList<QByteArray>(200, piece);
        response.pieceIntervalMs = 50;
        return response;
    };
    QTest::newRow("one body byte at a time")
        << trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", "x") << 0;
    QTest::newRow("one header line at a time") << trickle("HTTP/1.1 200 OK\r\n", "X-Relleno: 1\r\n") << 0;
    // About ten interim answers have arrived after 500 ms. That is fewer than the 16 the client
    // puts up with, so it is the time that ends this row and not their number.
    QTest::newRow("one 100 Continue at a time") << trickle({}, "HTTP/1.1 100 Continue\r\n\r\n") << 0;
    QTest::newRow("one 1-byte chunk at a time")
        << trickle("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n") << 0;
    TScriptedResponse slowRedirect = TScriptedResponse::Redirect(302, "/otra");
    // Three redirects take 450 ms, and the limit of 500 ms runs out while the fourth is awaited.
    // If the time started again with each redirect, all five would pass.
    slowRedirect.delayMs = 150;
    QTest::newRow("redirects each within the limit, together beyond it") << slowRedirect << 5;
}

// However the answer dribbles in, the fetch ends when its time is up, long before the silence
// limit or the end of what the server would send.
void TestHttpClient::trickleHitsTheTransferLimit()
{
    QFETCH(TScriptedResponse, first);
    QFETCH(int, redirects);
    THttpClientOptions options;
    // The stall limit is ten times the transfer limit, so the message below can only come from the
    // transfer limit.
    options.stallTimeoutMs = 5000;
    options.transferTimeoutMs = 500;
    THttpClient client(options);
    // The rows without redirects have 0 in that column and still need their one answer, hence the
    // lower bound of 1.
    for (int i = 0; i < std::max(1, redirects); ++i)
        FServer->Enqueue(first);
    FServer->Route("/otra", TScriptedResponse::Json("{}"));

    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/lenta"), QStringLiteral("La respuesta no lleg\u00F3 completa en 500 ms."));
    // Running out of time must not set off another attempt.
    QVERIFY(FServer->RequestCount() <= std::max(1, redirects));

    FServer->Enqueue(TScriptedResponse::Json("viva"));
    QCOMPARE(client.Get(FServer->BaseUrl() + "/despues"), QStringLiteral("viva"));
}

void TestHttpClient::interimAnswersAreBounded_data()
{
    QTest::addColumn<int>("interim");
    QTest::addColumn<int>("headerBytes");  // of each interim answer
    QTest::addColumn<QString>("expected"); // empty: the answer arrives
    const QString tooMany = QStringLiteral("El servidor envi\u00F3 m\u00E1s de 16 respuestas provisionales (1xx) sin llegar a responder.");
    QTest::newRow("16 interim answers") << 16 << 0 << QString();
    QTest::newRow("17 interim answers") << 17 << 0 << tooMany;
    QTest::newRow("a flood of interim answers") << 5000 << 0 << tooMany;
    QTest::newRow("interim headers adding up beyond the header limit")
        << 10 << 30 * 1024 << QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.");
}

void TestHttpClient::interimAnswersAreBounded()
{
    QFETCH(int, interim);
    QFETCH(int, headerBytes);
    QFETCH(QString, expected);
    const QByteArray filler = headerBytes > 0 ? "X-Relleno: " + QByteArray(headerBytes, 'h') + "\r\n" : QByteArray();
    QByteArray head;
    for (int i = 0; i < interim; ++i)
        head += "HTTP/1.1 103 Early Hints\r\n" + filler + "\r\n";
    TScriptedResponse response = TScriptedResponse::Json("{\"cod\":200}");
    // The interim answers go in front of the real head inside one scripted response, since they
    // all belong to the same request.
    response.head.prepend(head);
    FServer->Enqueue(response);
    THttpClient client;
    if (expected.isEmpty())
        QCOMPARE(client.Get(FServer->BaseUrl() + "/pronto"), QStringLiteral("{\"cod\":200}"));
    else
        QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/pronto"), expected);
}

void TestHttpClient::contentLengthsThatDisagreeFail_data()
{
    QTest::addColumn<QByteArray>("lengths"); // header lines
    QTest::addColumn<bool>("fails");
    // Both orders are tested, so a client that simply took the first length, or simply the last,
    // would fail one of the two rows.
    QTest::newRow("two headers, shorter first") << QByteArray("Content-Length: 4\r\nContent-Length: 11\r\n") << true;
    QTest::newRow("two headers, longer first") << QByteArray("Content-Length: 11\r\nContent-Length: 4\r\n") << true;
    QTest::newRow("one header with a list that disagrees") << QByteArray("Content-Length: 11, 4\r\n") << true;
    // Repeating the same length is harmless, and the answer is accepted as if it had been given
    // once.
    QTest::newRow("two headers that agree") << QByteArray("Content-Length: 11\r\nContent-Length: 11\r\n") << false;
    QTest::newRow("one header with a list that agrees") << QByteArray("Content-Length: 11, 11\r\n") << false;
}

void TestHttpClient::contentLengthsThatDisagreeFail()
{
    QFETCH(QByteArray, lengths);
    QFETCH(bool, fails);
    TScriptedResponse response;
    response.head = "HTTP/1.1 200 OK\r\n" + lengths + "\r\n";
    // The body is 11 bytes long. A client that believed the 4 would return only its beginning,
    // {"co, and take it for a complete answer.
    response.body = "{\"cod\":200}";
    response.closeAfter = true;
    FServer->Enqueue(response);
    THttpClient client;
    if (fails)
        QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/dos"),
                 QStringLiteral("La respuesta declara dos longitudes distintas (Content-Length)."));
    else
        QCOMPARE(client.Get(FServer->BaseUrl() + "/dos"), QStringLiteral("{\"cod\":200}"));
}

void TestHttpClient::answerOverTheSizeLimitFails_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("status");
    QTest::newRow("declared length") << false << 200;
    QTest::newRow("chunked, counted as it arrives") << true << 200;
    // The body of a failure is never given to the caller but counts all the same: the message is
    // about the size and not the status line with the 500.
    QTest::newRow("dropped body of a failure") << true << 500;
}

void TestHttpClient::answerOverTheSizeLimitFails()
{
    QFETCH(bool, chunked);
    QFETCH(int, status);
    THttpClientOptions options;
    options.maxAnswerBytes = 4096;
    THttpClient client(options);
    // One byte over the limit here, and exactly at the limit in the second request, so the two
    // together show that 4096 bytes are still allowed.
    FServer->Enqueue(TScriptedResponse::Make(status, "Grande", {}, QByteArray(4097, 'x'), chunked));
    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/grande"), QStringLiteral("La respuesta supera el tamaño máximo de 4096 bytes."));

    FServer->Enqueue(TScriptedResponse::Make(200, "OK", {}, QByteArray(4096, 'y'), chunked));
    // Each y is one byte and one character, so the length of the text equals the number of bytes
    // received. The same client is used again, so this also shows that it recovers after the
    // failure.
    QCOMPARE(client.Get(FServer->BaseUrl() + "/justa").size(), 4096);
}

void TestHttpClient::hugeHeaderFailsWithAClearMessage_data()
{
    QTest::addColumn<int>("lineBytes");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line beyond libcurl's limit") << 200 * 1024 << 1;
    // Twelve lines of 30 KB make 360 KB. Each line is much shorter than the one in the row above,
    // so it is the sum that has to be noticed.
    QTest::newRow("many lines adding up") << 30 * 1024 << 12;
}

void TestHttpClient::hugeHeaderFailsWithAClearMessage()
{
    QFETCH(int, lineBytes);
    QFETCH(int, lines);
    THttpClient client;
    QList<QPair<QByteArray, QByteArray>> headers;
    for (int i = 0; i < lines; ++i)
        headers.append({"X-Relleno-" + QByteArray::number(i), QByteArray(lineBytes, 'h')});
    FServer->Enqueue(TScriptedResponse::Make(200, "OK", headers, "{}"));
    const QString message = FailureOf(client, FServer->BaseUrl() + "/cabeceras");
    // Only the word for headers is looked for, since the two rows may run into different limits
    // with different messages.
    QVERIFY2(message.contains(QStringLiteral("cabeceras")), qPrintable(message));
}

void TestHttpClient::brokenAnswerFails_data()
{
    QTest::addColumn<qint64>("bodyBytesSent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("closed before answering") << qint64(-2) << QStringLiteral("El servidor cerró la conexión sin responder.");
    QTest::newRow("closed in the middle of the body") << qint64(10)
                                                      << QStringLiteral("La conexión se cortó antes de recibir la respuesta completa.");
}

void TestHttpClient::brokenAnswerFails()
{
    QFETCH(qint64, bodyBytesSent);
    QFETCH(QString, expected);
    THttpClient client;
    TScriptedResponse response = TScriptedResponse::Json(QByteArray(100, 'z'));
    // The value -2 is not a number of bytes: it marks the row in which the server closes the
    // connection without sending a head or a body.
    if (bodyBytesSent == -2) {
        response.head.clear();
        response.body.clear();
        response.closeAfter = true;
    } else {
        // Ten of the 100 body bytes are sent before the connection closes. The caller must get a
        // failure and not the shortened text.
        response.closeAfterBodyBytes = bodyBytesSent;
    }
    FServer->Enqueue(response);
    QCOMPARE(FailureOf(client, FServer->BaseUrl() + "/rota"), expected);
}

void TestHttpClient::messagesNeverCarryTheAddress()
{
    THttpClient client;
    const QString address = FServer->BaseUrl() + "/data/2.5/find?&q=Madrid&APPID=" + FakeKey;
    TScriptedResponse silence;
    silence.neverAnswer = true;
    THttpClientOptions shortWait;
    shortWait.stallTimeoutMs = 200;
    THttpClient impatient(shortWait);
    // The body of this answer is the key itself, so a message that quoted the body would be caught
    // as well as one that quoted the address.
    FServer->Enqueue(TScriptedResponse::Make(404, "Not Found", {}, FakeKey.toLatin1()));
    FServer->Enqueue(silence);
    // Calls inside braces run from left to right, so client takes the 404 and impatient takes the
    // silence, as they were queued. The third address fails without needing a scripted answer.
    const QStringList messages = {FailureOf(client, address), FailureOf(impatient, address),
                                  FailureOf(client, "ftp://127.0.0.1/?APPID=" + FakeKey)};
    for (const QString &message : messages) {
        QVERIFY2(!message.contains(FakeKey) && !message.contains(QStringLiteral("127.0.0.1")), qPrintable(message));
        // The text for no failure contains neither the key nor the host and would pass the check
        // above, so success has to be ruled out separately.
        QVERIFY(message != QStringLiteral("<no failure>"));
    }
}

void TestHttpClient::certificatesAreVerified_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("trusted");  // "system" bundle, the server's "own" certificate, "other", "missing" file
    QTest::addColumn<QString>("expected"); // the failure's message; empty when the page arrives

    QTest::newRow("self-signed, system bundle") << "127.0.0.1"
                                                << "system"
                                                << "No se pudo verificar el certificado del servidor: es autofirmado.";
    QTest::newRow("trusted through the CA file") << "127.0.0.1"
                                                 << "own" << QString();
    QTest::newRow("trusted certificate for another name")
        << "localhost"
        << "own"
        << "No se pudo verificar el certificado del servidor: no es de este servidor.";
    QTest::newRow("CA file of another authority") << "127.0.0.1"
                                                  << "other"
                                                  << "No se pudo verificar el certificado del servidor: es autofirmado.";
    QTest::newRow("CA file missing") << "127.0.0.1"
                                     << "missing"
                                     << "No se pudo leer el archivo de autoridades de certificación.";
}

void TestHttpClient::certificatesAreVerified()
{
    QFETCH(QString, host);
    QFETCH(QString, trusted);
    QFETCH(QString, expected);
    if (OpenSslProgram().isEmpty())
        QSKIP("the openssl program is missing (Debian package openssl): no HTTPS server to test against");
    TOpenSslServer server;
    QVERIFY2(server.Failure().isEmpty(), qPrintable(server.Failure()));

    THttpClientOptions options;
    // For "system" none of the branches applies, and caFile keeps the value the options start
    // with.
    if (trusted == QLatin1String("own")) {
        options.caFile = server.CertificateFile();
    } else if (trusted == QLatin1String("other")) {
        const QString failure = MakeTestCertificate(server.Folder(), QStringLiteral("other"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        options.caFile = server.Folder() + QStringLiteral("/other.pem");
    } else if (trusted == QLatin1String("missing")) {
        options.caFile = server.Folder() + QStringLiteral("/no-existe.pem");
    }
    THttpClient client(options);
    const QString address = server.BaseUrl(host) + "/data/2.5/find?&q=Madrid&type=like&APPID=" + FakeKey;
    if (expected.isEmpty()) {
        // The openssl server answers with a page about the TLS connection; these words in it show
        // that the page really arrived.
        QVERIFY(client.Get(address).contains(QStringLiteral("Cipher is")));
        return;
    }
    const QString message = FailureOf(client, address);
    QCOMPARE(message, expected);
}

void TestHttpClient::freshClientResumesTheTlsSession()
{
    if (OpenSslProgram().isEmpty())
        QSKIP("the openssl program is missing (Debian package openssl): no HTTPS server to test against");
    TOpenSslServer server;
    QVERIFY2(server.Failure().isEmpty(), qPrintable(server.Failure()));
    THttpClientOptions options;
    options.caFile = server.CertificateFile();

    // Each icon download has a client of its own; the TLS session of the first serves the next ones.
    QStringList pages;
    for (int download = 0; download < 3; ++download) {
        // Made and destroyed on every turn, so a session that the next client resumes must have
        // been kept outside the client.
        THttpClient client(options);
        pages << client.Get(server.BaseUrl() + "/img/w/01d.png");
    }
    // The page says whether its connection began a new session or reused one. The line break in
    // the search text ties the word to the start of a line.
    QVERIFY2(pages.at(0).contains(QStringLiteral("\nNew, TLS")), qPrintable(pages.at(0)));
    QVERIFY2(pages.at(1).contains(QStringLiteral("\nReused, TLS")), qPrintable(pages.at(1)));
    QVERIFY2(pages.at(2).contains(QStringLiteral("\nReused, TLS")), qPrintable(pages.at(2)));
}

// With the CA file and the connect-to entries of the test settings, the live service's own
// addresses reach a local server, every certificate check on; a refusal keeps its status.
void TestHttpClient::liveAddressReachedThroughTheTestSettings()
{
    TLiveServiceDouble live(FakeKey);
    QVERIFY2(live.Failure().isEmpty(), qPrintable(live.Failure()));
    live.Route("/data/2.5/weather?q=Madrid", ReadFixture(QStringLiteral("weather_madrid_es.json")));
    TServiceSettings settings = SettingsFor(QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress),
                                            QString::fromLatin1(TServiceSettings::DefaultIconBaseAddress));
    settings.caFile = live.CaFile();
    settings.connectTo = live.ConnectTo();
    const QString weather = settings.serviceBaseAddress + QStringLiteral("/data/2.5/weather?q=Madrid&units=metric&lang=es&APPID=");

    THttpClient client(THttpClientOptions::ForRequests(settings));
    QCOMPARE(client.Get(weather + FakeKey).toUtf8(), ReadFixture(QStringLiteral("weather_madrid_es.json")));
    try {
        client.Get(weather + QStringLiteral("fedcba9876543210fedcba9876543210"));
        QFAIL("a wrong key was taken");
    } catch (const EHttpError &error) {
        QCOMPARE(error.Message(), QStringLiteral("HTTP/1.1 401 Unauthorized"));
        QCOMPARE(error.Status(), 401);
    }
    THttpClient icons(THttpClientOptions::ForIconDownload(settings));
    const THttpAnswer icon = icons.GetAnswer(settings.iconBaseAddress + QStringLiteral("/img/w/10d.png"));
    QCOMPARE(icon.contentType, QByteArray("image/png"));
    QVERIFY(icon.body.startsWith("\x89PNG"));
    QCOMPARE(live.RequestLines(),
             (QList<QByteArray>{"GET /data/2.5/weather?q=Madrid&units=metric&lang=es&APPID=" + FakeKey.toLatin1() + " HTTP/1.1",
                                "GET /data/2.5/weather?q=Madrid&units=metric&lang=es&APPID=fedcba9876543210fedcba9876543210 HTTP/1.1",
                                "GET /img/w/10d.png HTTP/1.1"}));

    // The test authority is trusted only when named.
    settings.caFile.clear();
    THttpClient untrusting(THttpClientOptions::ForRequests(settings));
    QCOMPARE(FailureOf(untrusting, weather + FakeKey),
             QStringLiteral("No se pudo verificar el certificado del servidor: no lo firma ninguna autoridad de confianza."));
}

void TestHttpClient::redirectFromHttpsStaysEncrypted_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location"); // "{plain}" stands for the plain listener's port
    QTest::addColumn<QString>("refused");     // the address the message names; empty when followed

    const QByteArray query = "?&q=Madrid&type=like&APPID=" + FakeKey.toLatin1();
    const QString sameHost = QStringLiteral("http://api.openweathermap.org/data/2.5/find");
    QTest::newRow("301 to the same host over http") << 301 << "http://api.openweathermap.org/data/2.5/find" + query << sameHost;
    QTest::newRow("302 to the same host over http") << 302 << "http://api.openweathermap.org/data/2.5/find" + query << sameHost;
    QTest::newRow("307 to the same host over http") << 307 << "http://api.openweathermap.org/data/2.5/find" + query << sameHost;
    QTest::newRow("308 to the same host over http") << 308 << "http://api.openweathermap.org/data/2.5/find" + query << sameHost;
    QTest::newRow("scheme and host in capitals")
        << 302 << "HTTP://API.OpenWeatherMap.ORG/data/2.5/find" + query << sameHost;
    QTest::newRow("credentials and a fragment in the Location")
        << 302 << "http://usuario:secreto@api.openweathermap.org/data/2.5/find" + query + "#arriba" << sameHost;
    QTest::newRow("another host over http")
        << 302 << "http://127.0.0.1:{plain}/data/2.5/find" + query << QStringLiteral("http://127.0.0.1:{plain}/data/2.5/find");
    QTest::newRow("another host over https") << 302 << "https://openweathermap.org/data/2.5/find" + query << QString();
    QTest::newRow("the same host over https, another query")
        << 301 << "https://api.openweathermap.org/data/2.5/find" + query + "&lang=es" << QString();
}

// A redirect from an encrypted address is followed only to another encrypted one: the key in its
// query, and whatever else went encrypted, never reaches a plain-HTTP listener.
void TestHttpClient::redirectFromHttpsStaysEncrypted()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QString, refused);
    TLiveServiceDouble live(FakeKey);
    QVERIFY2(live.Failure().isEmpty(), qPrintable(live.Failure()));
    TScriptedHttpServer plain;
    plain.Route("/", TScriptedResponse::Json(R"({"cod":"200","count":0,"list":[]})"));
    const QByteArray port = QByteArray::number(plain.Port());
    location.replace("{plain}", port);
    refused.replace(QStringLiteral("{plain}"), QString::fromLatin1(port));
    live.Redirect("/data/2.5/find?&q=Toledo&", status, location);
    live.Route("/data/2.5/find?&q=Madrid&", ReadFixture(QStringLiteral("find_madrid_es.json")));

    TServiceSettings settings = SettingsFor(QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress));
    settings.caFile = live.CaFile();
    // The live host's plain-HTTP port leads to the listener too, which a faulty client would reach.
    settings.connectTo = live.ConnectTo() << QStringLiteral("api.openweathermap.org:80:127.0.0.1:%1").arg(plain.Port());
    THttpClient client(THttpClientOptions::ForRequests(settings));
    const QString address = settings.serviceBaseAddress + "/data/2.5/find?&q=Toledo&type=like&APPID=" + FakeKey;

    if (refused.isEmpty()) {
        QCOMPARE(client.Get(address).toUtf8(), ReadFixture(QStringLiteral("find_madrid_es.json")));
        QCOMPARE(live.DataRequestLines().size(), 2);
    } else {
        const QString message = FailureOf(client, address);
        QCOMPARE(message, QStringLiteral("Se rechaza la redirecci\u00F3n de https a %1: la petici\u00F3n ir\u00EDa sin cifrar.")
                              .arg(refused));
        QVERIFY2(!message.contains(FakeKey) && !message.contains(u'?') && !message.contains(QStringLiteral("secreto")),
                 qPrintable(message));
        QCOMPARE(live.DataRequestLines().size(), 1);
    }
    QCOMPARE(plain.RequestCount(), 0);
}

// Runs the tests without a GUI application, so no display is needed. The include that follows is
// required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
