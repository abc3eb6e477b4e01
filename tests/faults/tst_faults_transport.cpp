// Whatever a server, a proxy or a broken connection sends, the window keeps going: one clear box
// (or none, when the answer counts as received), the earlier answer shown again after a failed
// fetch, and a following good request shown as usual.

#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/LiveServiceDouble.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Faults;

using TFaultScript = std::function<void(TFaultWindow &)>;
// QTest keeps each cell of a data table as a QVariant, so the std::function type must be known to
// the meta-type system before it can serve as a column.
Q_DECLARE_METATYPE(TFaultScript)

namespace {

// What the window holds after the faulty fetch.
enum TOutcome {
    EarlierAnswer, // the fetch failed: memo and panel show the earlier answer again
    NoDocument,    // the fetch succeeded with an answer that parses to nothing
    NewAnswer,     // the fetch succeeded: the panel shows the answer's city
};

// Already percent-encoded, because the rows append it as it stands to a base address to form a
// Location header.
const QByteArray WeatherPath = "/data/2.5/weather?q=Hospitalet%20de%20Llobregat,%20ES&units=metric&lang=es";

// The lambda holds its own copy of the response. It has to, since the rows are built by the _data
// function and run only after that function has returned.
TFaultScript Answer(const TScriptedResponse &response)
{
    return [response](TFaultWindow &window) { window.Server().Enqueue(response); };
}

// The head goes in exactly as given: the caller writes the status line, the headers and the blank
// line that ends them. This is what lets rows send contradictory lengths, text that is no HTTP, or
// an empty head that closes without a word.
TScriptedResponse Raw(const QByteArray &head, const QByteArray &body = {}, bool closeAfter = false)
{
    TScriptedResponse response;
    response.head = head;
    response.body = body;
    response.closeAfter = closeAfter;
    return response;
}

TScriptedResponse Status(int status, const QByteArray &reason, const QByteArray &contentType, const QByteArray &body)
{
    return TScriptedResponse::Make(status, reason, {{"Content-Type", contentType}}, body);
}

// The title is pasted in twice without HTML escaping, so pass plain text only.
QByteArray HtmlPage(const QByteArray &title)
{
    return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" + title
           + "</h1><p>nginx</p></body></html>\n";
}

// Chunks of 64 KiB adding up to more than the answer limit, and no last chunk.
QByteArray EndlessChunks()
{
    // One chunk is 65536 bytes, which the size line writes in hexadecimal as 10000.
    const QByteArray chunk(64 * 1024, 'x');
    QByteArray body;
    // The comparison is <= so that the total ends above the limit and not exactly on it. With the
    // 1 MiB named in SizeLimitMessage, 16 chunks reach the limit, the loop runs once more, and 17
    // chunks (1114112 bytes of data) are sent.
    for (qint64 sent = 0; sent <= AnswerLimitBytes; sent += chunk.size())
        body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return body;
}

// Boxes are compared as whole texts, so these strings must match the window's wording to the
// letter, including the limits written out in them.
const QString SizeLimitMessage = QStringLiteral("La respuesta supera el tama\u00F1o m\u00E1ximo de 1 MiB.");
const QString CutMessage = QStringLiteral("La conexi\u00F3n se cort\u00F3 antes de recibir la respuesta completa.");
// Stall and overdue are two different clocks: the first runs while nothing arrives, the second
// covers the whole answer however steadily it comes. The trickling rows tell them apart.
const QString StallMessage = QStringLiteral("El servidor dej\u00F3 de responder durante 1 s.");
const QString OverdueMessage = QStringLiteral("La respuesta no lleg\u00F3 completa en 2 s.");
const QString NotHttpMessage = QStringLiteral("La respuesta del servidor no es HTTP.");
const QString OtherSchemeMessage = QStringLiteral("La redirecci\u00F3n lleva a una direcci\u00F3n que no es http ni https.");

// A search answer with a single city, which the list shows as "Toledo, ES". No other answer of the
// searches here gives that entry, so seeing it proves that the redirected request was answered.
const QByteArray CityFound = R"({"message":"accurate","cod":"200","count":1,"list":[{"id":3108288,"name":"Toledo",)"
                             R"("coord":{"lat":39.8581,"lon":-4.0226},"sys":{"country":"ES"}}]})";

} // namespace

// Each test is a pair of slots: the _data one fills a table of faults and the other runs once per
// row. A row normally brings the window to a known state, sets the fault on a scripted server,
// clicks a button as a user would, and compares boxes, view and stored answer with what was there
// before. QtTest calls init and cleanup around every row, so no fault or cookie leaks from one row
// to the next.
class TestFaultsTransport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void faultyFetchOfCurrentWeather_data();
    void faultyFetchOfCurrentWeather();
    void unreachableServiceFromTheStart_data();
    void unreachableServiceFromTheStart();
    void redirectToAnotherHost_data();
    void redirectToAnotherHost();
    void redirectFromTheLiveServiceStaysEncrypted_data();
    void redirectFromTheLiveServiceStaysEncrypted();

private:
    // Null outside a running row. Two of the tests drop the window that init made, because they
    // need one built with other options.
    std::unique_ptr<TFaultWindow> FWindow;
};

void TestFaultsTransport::init()
{
    FWindow = std::make_unique<TFaultWindow>();
}

void TestFaultsTransport::cleanup()
{
    // QtTest calls this even when a failed check has left the test early, so the window goes away
    // in every case.
    FWindow.reset();
}

// QtTest calls this once, before the init of the first row, so there is no window yet. Whatever
// depends on a window, such as a port, has to wait inside a script that receives the window when
// the row runs.
void TestFaultsTransport::faultyFetchOfCurrentWeather_data()
{
    QTest::addColumn<TFaultScript>("script");
    // An empty box means that no box at all may appear.
    QTest::addColumn<QString>("box");
    // Kept as int and cast back to TOutcome in the test, which spares the enum a meta-type
    // declaration.
    QTest::addColumn<int>("outcome");
    // Read only for NewAnswer; the other rows leave it empty.
    QTest::addColumn<QString>("city");

    const QByteArray json = "application/json; charset=utf-8";
    const QByteArray html = "text/html; charset=utf-8";
    // A good answer that the rows below cut, mislabel or wrap, so that the transport fault is the
    // only thing wrong with it.
    const QByteArray weather = WeatherAnswer();

    // Connections that fail.
    QTest::newRow("connection refused") << TFaultScript([](TFaultWindow &window) {
        // The window's own server stays up and only the target of the redirect refuses. That way
        // the earlier answer can be fetched before the fault and a good one after it.
        window.Server().Enqueue(TScriptedResponse::Redirect(302, window.RefusingPort().BaseUrl().toLatin1() + WeatherPath));
    }) << ErrorBox(QStringLiteral("Socket Error # 111\nConnection refused"))
                                        << int(EarlierAnswer) << QString();
    // The .invalid top-level domain is reserved and never resolves, so the row does not depend on
    // the network it runs in.
    QTest::newRow("host name that does not resolve")
        << Answer(TScriptedResponse::Redirect(302, "http://brisora-fault.invalid" + WeatherPath))
        << ErrorBox(QStringLiteral("Socket Error # 11001\nHost not found.")) << int(EarlierAnswer) << QString();
    QTest::newRow("accepted and never answered") << TFaultScript([](TFaultWindow &window) {
        TScriptedResponse silence;
        silence.neverAnswer = true;
        window.Server().Enqueue(silence);
    }) << ErrorBox(StallMessage) << int(EarlierAnswer)
                                                 << QString();
    // A kept-alive connection that dies unanswered is tried again on another, as HTTP clients
    // do (the icons fetched side by side from the same server leave several open); every one,
    // a new one at the end, is closed as well.
    QTest::newRow("closed before answering") << TFaultScript([](TFaultWindow &window) {
        // A route and not a queued answer, because the retries ask for the same path again and
        // each of them must meet the same closed connection.
        window.Server().Route("/data/2.5/weather", Raw({}, {}, true));
    }) << ErrorBox(QStringLiteral("El servidor cerr\u00F3 la conexi\u00F3n sin responder."))
                                             << int(EarlierAnswer)
                                             << QString();
    {
        TScriptedResponse cut = TScriptedResponse::Json(weather);
        // The cut falls inside the body only while the weather answer is longer than 100 bytes;
        // the chunked row below needs more than 50.
        cut.closeAfterBodyBytes = 100;
        QTest::newRow("closed in the middle of the body") << Answer(cut) << ErrorBox(CutMessage) << int(EarlierAnswer)
                                                          << QString();
        TScriptedResponse cutChunk = TScriptedResponse::Make(200, "OK", {{"Content-Type", json}}, weather, true);
        cutChunk.closeAfterBodyBytes = 50;
        QTest::newRow("closed in the middle of a chunk") << Answer(cutChunk) << ErrorBox(CutMessage)
                                                         << int(EarlierAnswer) << QString();
    }
    // Announces 500 bytes more than are sent. The two rows that share this head differ only in
    // what follows: closing gives the cut message at once, an open connection gives the stall
    // message.
    const QByteArray longerThanSent = "HTTP/1.1 200 OK\r\nContent-Type: " + json + "\r\nContent-Length: "
                                      + QByteArray::number(weather.size() + 500) + "\r\n\r\n";
    QTest::newRow("body shorter than its Content-Length, then closed")
        << Answer(Raw(longerThanSent, weather, true)) << ErrorBox(CutMessage) << int(EarlierAnswer) << QString();
    QTest::newRow("body shorter than its Content-Length, connection left open")
        << Answer(Raw(longerThanSent, weather)) << ErrorBox(StallMessage) << int(EarlierAnswer) << QString();
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: " + json + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The second length is the true one and the whole body is sent, so only the disagreement with
    // the first, 40, can cause the box.
    QTest::newRow("two Content-Length headers that disagree")
        << Answer(Raw("HTTP/1.1 200 OK\r\nContent-Type: " + json + "\r\nContent-Length: 40\r\nContent-Length: "
                          + QByteArray::number(weather.size()) + "\r\n\r\n",
                      weather))
        << ErrorBox(QStringLiteral("La respuesta declara dos longitudes distintas (Content-Length).")) << int(EarlierAnswer)
        << QString();
    QTest::newRow("chunk size that is no hexadecimal number")
        << Answer(Raw(chunkedHead, "zz\r\n{}\r\n0\r\n\r\n")) << ErrorBox(CutMessage) << int(EarlierAnswer) << QString();
    // The size line says 2 but 11 bytes follow. After reading {" the client expects the line end
    // of the chunk and finds "co" instead, which is reported like a cut connection.
    QTest::newRow("chunk longer than its size")
        << Answer(Raw(chunkedHead, "2\r\n{\"cod\":200}\r\n0\r\n\r\n")) << ErrorBox(CutMessage) << int(EarlierAnswer)
        << QString();

    // Servers that trickle: each piece comes within the stall limit, the answer never ends.
    const QByteArray okHead = "HTTP/1.1 200 OK\r\nContent-Type: " + json + "\r\n";
    // The declared 100000 bytes are far more than single spaces can fill in 2 s, so the overall
    // limit has to end the wait.
    QTest::newRow("one body byte at a time")
        << Answer(Trickle(okHead + "Content-Length: 100000\r\n\r\n", " ")) << ErrorBox(OverdueMessage)
        << int(EarlierAnswer) << QString();
    // okHead has no blank line at its end, so every piece is one more header and the header block
    // never closes.
    QTest::newRow("one header line at a time") << Answer(Trickle(okHead, "X-Relleno: 1\r\n")) << ErrorBox(OverdueMessage)
                                               << int(EarlierAnswer) << QString();
    // The same interim answer is sent in bulk by the flood row further down. Here they come slowly
    // enough for the time limit to be reached before the limit on their number.
    QTest::newRow("a 100 Continue at a time") << Answer(Trickle({}, "HTTP/1.1 100 Continue\r\n\r\n"))
                                              << ErrorBox(OverdueMessage) << int(EarlierAnswer) << QString();
    QTest::newRow("a 1-byte chunk at a time")
        << Answer(Trickle(okHead + "Transfer-Encoding: chunked\r\n\r\n", "1\r\n \r\n")) << ErrorBox(OverdueMessage)
        << int(EarlierAnswer) << QString();

    // Redirects.
    QTest::newRow("3xx without Location")
        << Answer(TScriptedResponse::Make(302, "Found", {}, {})) << ErrorBox(QStringLiteral("HTTP/1.1 302 Found"))
        << int(EarlierAnswer) << QString();
    // The queued 302 enters the loop and the routed 307 keeps it turning, since it points to
    // itself. The last redirect counts as a received answer with an empty body, hence no box and
    // NoDocument.
    QTest::newRow("endless redirect loop") << TFaultScript([](TFaultWindow &window) {
        window.Server().Enqueue(TScriptedResponse::Redirect(302, "/vuelta"));
        window.Server().Route("/vuelta", TScriptedResponse::Redirect(307, "/vuelta"));
    }) << QString() << int(NoDocument) << QString();
    // The city differs from the one shown earlier, so its appearance proves that the answer came
    // from the other server.
    QTest::newRow("redirect to another host") << TFaultScript([](TFaultWindow &window) {
        window.OtherServer().Route("/data/2.5/weather", TScriptedResponse::Json(WeatherAnswerFor("Segovia", "9.4")));
        window.Server().Enqueue(TScriptedResponse::Redirect(301, window.OtherServerBaseUrl().toLatin1() + WeatherPath));
    }) << QString() << int(NewAnswer) << QStringLiteral("Segovia");
    // Only http and https targets are followed. For this row and the next, the box must come from
    // the check of the scheme and the earlier answer must stay.
    QTest::newRow("redirect to ftp") << Answer(TScriptedResponse::Redirect(302, "ftp://127.0.0.1/data/2.5/weather"))
                                     << ErrorBox(OtherSchemeMessage) << int(EarlierAnswer) << QString();
    QTest::newRow("redirect to a local file") << Answer(TScriptedResponse::Redirect(308, "file:///etc/passwd"))
                                              << ErrorBox(OtherSchemeMessage) << int(EarlierAnswer) << QString();

    // Statuses that are no result: the status line is shown, the body dropped.
    const QList<std::tuple<int, QByteArray, QByteArray>> statuses{
        {401, "Unauthorized", ReadFixture(QStringLiteral("error_401.json"))},
        {404, "Not Found", ReadFixture(QStringLiteral("error_404.json"))},
        {429, "Too Many Requests", ReadFixture(QStringLiteral("error_429.json"))},
        {500, "Internal Server Error", R"({"cod":500,"message":"Internal error"})"},
        {503, "Service Unavailable", R"({"cod":503,"message":"Service Unavailable"})"}};
    // Each status runs with a JSON and with an HTML body, and both expect the same box: for 404,
    // "HTTP/1.1 404 Not Found". A body that found its way into the box or the memo would make one
    // of them fail.
    for (const auto &[status, reason, body] : statuses) {
        const QString line = QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(QString::fromLatin1(reason));
        QTest::addRow("%d with a JSON body", status)
            << Answer(Status(status, reason, json, body)) << ErrorBox(line) << int(EarlierAnswer) << QString();
        QTest::addRow("%d with an HTML page", status)
            << Answer(Status(status, reason, html, HtmlPage(QByteArray::number(status) + ' ' + reason)))
            << ErrorBox(line) << int(EarlierAnswer) << QString();
    }
    // What proxies and gateways answer.
    const QList<std::tuple<int, QByteArray>> gateways{
        {407, "Proxy Authentication Required"}, {502, "Bad Gateway"}, {504, "Gateway Timeout"}};
    for (const auto &[status, reason] : gateways)
        QTest::addRow("%d with an HTML page", status)
            << Answer(Status(status, reason, html, HtmlPage(QByteArray::number(status) + ' ' + reason)))
            << ErrorBox(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(QString::fromLatin1(reason)))
            << int(EarlierAnswer) << QString();
    // Both interim answers and the head of the real one are joined into a single head, so the
    // client must find the borders between them itself. Two interim answers are well under the 16
    // allowed.
    QTest::newRow("interim 100 and 103 answers before the answer")
        << Answer(Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                          + TScriptedResponse::Json(WeatherAnswerFor("Cuenca", "12.5")).head,
                      WeatherAnswerFor("Cuenca", "12.5")))
        << QString() << int(NewAnswer) << QStringLiteral("Cuenca");
    // 20000 answers of 25 bytes each, about 500 kB, and no final one. The client gives up by
    // counting them, long before the end.
    QTest::newRow("a flood of interim answers")
        << Answer(Raw(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(20000), {}, true))
        << ErrorBox(QStringLiteral("El servidor envi\u00F3 m\u00E1s de 16 respuestas provisionales (1xx) sin llegar a responder."))
        << int(EarlierAnswer) << QString();
    // Ten interim answers stay under the limit of 16, and each carries about 30 KiB of headers.
    // Only their sum, some 300 KiB, is too much, so this row fails if the size is counted afresh
    // for each answer. A good answer follows, which must not be reached.
    QTest::newRow("interim answers whose headers add up beyond the limit")
        << Answer(Raw(("HTTP/1.1 103 Early Hints\r\nLink: <" + QByteArray(30 * 1024, 'a') + ">\r\n\r\n").repeated(10)
                          + TScriptedResponse::Json(weather).head,
                      weather))
        << ErrorBox(QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.")) << int(EarlierAnswer)
        << QString();
    QTest::newRow("an answer that is no HTTP") << Answer(Raw("SSH-2.0-OpenSSH_9.2\r\n", {}, true)) << ErrorBox(NotHttpMessage)
                                               << int(EarlierAnswer) << QString();
    // It begins like HTTP, yet without a numeric code it is treated the same as text of another
    // protocol.
    QTest::newRow("status line without a code") << Answer(Raw("HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\n{}", {}, true))
                                                << ErrorBox(NotHttpMessage) << int(EarlierAnswer) << QString();
    // Without a Content-Length or chunks, closing is the regular end of the body. The same close
    // that means a cut in the rows above must count as a complete answer here.
    QTest::newRow("HTTP/1.0 server, body ended by closing")
        << Answer(Raw("HTTP/1.0 200 OK\r\nContent-Type: " + json + "\r\n\r\n", WeatherAnswerFor("Soria", "4.1"), true))
        << QString() << int(NewAnswer) << QStringLiteral("Soria");
    // The box repeats the version the server sent, so this line starts with HTTP/1.0.
    QTest::newRow("HTTP/1.0 server, 503")
        << Answer(TScriptedResponse::Make(503, "Service Unavailable", {{"Content-Type", html}}, HtmlPage("503"), false,
                                          "HTTP/1.0"))
        << ErrorBox(QStringLiteral("HTTP/1.0 503 Service Unavailable")) << int(EarlierAnswer) << QString();

    // Successful answers that hold no document.
    QTest::newRow("200 with an HTML body") << Answer(Status(200, "OK", html, HtmlPage("Bienvenido"))) << QString()
                                           << int(NoDocument) << QString();
    // An empty body is still a successful answer: it replaces the earlier one and leaves the memo
    // empty, without a box.
    QTest::newRow("empty 200") << Answer(Status(200, "OK", json, {})) << QString() << int(NoDocument) << QString();

    // Answers beyond the limits.
    QTest::newRow("body over the size limit")
        << Answer(Status(200, "OK", json, QByteArray(AnswerLimitBytes + 1, ' '))) << ErrorBox(SizeLimitMessage)
        << int(EarlierAnswer) << QString();
    // No length is announced, so the excess shows only while reading. The connection then stays
    // open without a last chunk; a client that waited for the end would report a stall instead.
    QTest::newRow("chunked body with no end") << Answer(Raw(chunkedHead, EndlessChunks())) << ErrorBox(SizeLimitMessage)
                                              << int(EarlierAnswer) << QString();
    // 10737418240 is 10 x 1024^3. Only the short weather answer is really sent, so the size box
    // can come from the declared length alone; waiting for the rest would give the stall message.
    QTest::newRow("Content-Length of 10 GB")
        << Answer(Raw("HTTP/1.1 200 OK\r\nContent-Type: " + json + "\r\nContent-Length: 10737418240\r\n\r\n", weather))
        << ErrorBox(SizeLimitMessage) << int(EarlierAnswer) << QString();
    QTest::newRow("header of 200 KiB")
        << Answer(TScriptedResponse::Make(200, "OK", {{"Content-Type", json}, {"X-Relleno", QByteArray(200 * 1024, 'h')}},
                                          weather))
        << ErrorBox(QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.")) << int(EarlierAnswer)
        << QString();

    // Character sets.
    const QByteArray malagaUtf8 = WeatherAnswerFor("M\xc3\xa1laga", "22.5");
    // A \x escape takes in every hexadecimal digit that follows. It ends properly here because "l"
    // is not one; before a letter from a to f the literal would have to be split.
    const QByteArray malagaLatin1 = WeatherAnswerFor("M\xe1laga", "22.5");
    // The letter a with acute is the bytes C3 A1 in UTF-8. Read one character per byte, they
    // become U+00C3 and U+00A1, so the name grows by one character.
    QTest::newRow("unknown charset: one character per byte")
        << Answer(JsonWithContentType(malagaUtf8, "application/json; charset=x-brisora-unknown")) << QString()
        << int(NewAnswer) << QStringLiteral("M\u00C3\u00A1laga");
    // E1 opens a three-byte sequence in UTF-8, but the "l" after it cannot continue one. That
    // single byte becomes U+FFFD and the rest of the name is kept.
    QTest::newRow("invalid UTF-8 under a UTF-8 charset") << Answer(JsonWithContentType(malagaLatin1, json)) << QString()
                                                         << int(NewAnswer) << QStringLiteral("M\uFFFDlaga");
    QTest::newRow("ISO-8859-1 declared as such")
        << Answer(JsonWithContentType(malagaLatin1, "application/json; charset=ISO-8859-1")) << QString()
        << int(NewAnswer) << QStringLiteral("M\u00E1laga");
}

void TestFaultsTransport::faultyFetchOfCurrentWeather()
{
    QFETCH(TFaultScript, script);
    QFETCH(QString, box);
    QFETCH(int, outcome);
    QFETCH(QString, city);
    TFaultWindow &window = *FWindow;
    // Must come before the script: an answer queued earlier would be used up by these requests and
    // not by the faulty fetch.
    window.ShowEarlierData();
    // A failed check inside a helper returns from the helper only, so the test has to ask and stop
    // by itself.
    if (QTest::currentTestFailed())
        return;
    const TWindowView before = window.View();
    const QString earlierAnswer = window.Form().LastResponse();
    const QString typed = window.Widget<QLineEdit>("edtTiempoCiudad")->text();

    script(window);
    window.Click("Button3");

    // Compares the whole list, so a second box for the same fault fails as much as a missing one.
    QCOMPARE(window.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    const TWindowView after = window.View();
    switch (TOutcome(outcome)) {
    case EarlierAnswer:
        // The view is compared as a whole: after a failed fetch nothing in it may differ, not just
        // memo and panel.
        QCOMPARE(after, before);
        QCOMPARE(window.Form().LastResponse(), earlierAnswer);
        QVERIFY(window.Form().ParsedAnswer());
        break;
    case NoDocument:
        // Only the panel and the memo may change. The memo is expected empty even for the 200 with
        // an HTML page.
        QCOMPARE(after, before.WithNoDataPanel().WithMemo(QString()));
        QVERIFY(!window.Form().ParsedAnswer());
        break;
    case NewAnswer: {
        QCOMPARE(after.city, city);
        QVERIFY(after.iconShown);
        QCOMPARE(after.memo, MemoTextOf(window.Form().LastResponse()));
        QVERIFY(!after.memo.isEmpty());
        // The temperature's name says the new reading, with the unit as a word.
        QCOMPARE(after.names.value(1),
                 QStringLiteral("Temperatura: ") + QString(after.temp).replace(QStringLiteral(" \u00BA"), QStringLiteral(" grados")));
        // The four values that a new answer may change are set back to the earlier ones, after
        // which the comparison proves that everything else stayed as it was.
        TWindowView rest = after;
        rest.memo = before.memo;
        rest.city = before.city;
        rest.temp = before.temp;
        rest.names[1] = before.names.value(1);
        QCOMPARE(rest, before);
        break;
    }
    }
    QCOMPARE(window.Widget<QLineEdit>("edtTiempoCiudad")->text(), typed);
    // The row is recognised by its name, so renaming it in the table without changing this text
    // would silently skip the two checks.
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("endless redirect loop")) {
        QCOMPARE(window.Form().LastResponse(), QString());
        // The redirect that starts the loop was answered on the weather path, so the client made
        // 15 requests in all before it stopped.
        QCOMPARE(window.RequestsTo("/vuelta"), 14);
    }

    // Uses the same window on purpose, to show that the fault left nothing behind that spoils the
    // next fetch.
    ExpectGoodRequestWorks(window);
}

void TestFaultsTransport::unreachableServiceFromTheStart_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("box");
    QTest::newRow("connection refused") << true << ErrorBox(QStringLiteral("Socket Error # 111\nConnection refused"));
    QTest::newRow("host name that does not resolve")
        << false << ErrorBox(QStringLiteral("Socket Error # 11001\nHost not found."));
}

// With no answer received yet there is nothing to show again: the memo is emptied and the views
// say that they have no data, each command with a box of its own.
void TestFaultsTransport::unreachableServiceFromTheStart()
{
    QFETCH(bool, refused);
    QFETCH(QString, box);
    // Lives until the end of the test, so the port goes on refusing through both commands.
    const TRefusingPort port;
    // Without this, the new window would be built while the old one still exists, since the
    // assignment destroys the old one last.
    FWindow.reset();
    FWindow = std::make_unique<TFaultWindow>(TFaultWindow::TOptions{
        refused ? port.BaseUrl() : QStringLiteral("http://brisora-fault.invalid"), {}});
    TFaultWindow &window = *FWindow;
    // Taken before anything is typed; both expected views below are derived from it.
    const TWindowView start = window.View();
    window.Widget<QLineEdit>("edtCiudad")->setText(QStringLiteral("Vallclara, ES"));
    // Gives the memo something to lose. If it were empty already, the check that the search
    // empties it would prove nothing.
    window.Widget<QPlainTextEdit>("mmData")->setPlainText(QStringLiteral("escrito a mano"));

    window.Click("btnBuscarCiudad");
    QCOMPARE(window.Boxes(), QStringList{box});
    TWindowView expected = start;
    expected.page = 3;
    // The empty list says that it has no city to show.
    expected.noCitiesNotice = true;
    QCOMPARE(window.View(), expected);
    QVERIFY(!window.Form().ParsedAnswer());
    QCOMPARE(window.Form().LastResponse(), QString());

    window.Click("Button2");
    QCOMPARE(window.Boxes(), (QStringList{box, box, box}));
    // Built again from the start view and not from the last one, so the notice of the search,
    // which is still there, has to be set once more.
    expected = start.WithNoDataPanel().WithNoHours();
    expected.noCitiesNotice = true;
    expected.page = 1;
    QCOMPARE(window.View(), expected);
    QCOMPARE(window.Widget<QLineEdit>("edtCiudad")->text(), QStringLiteral("Vallclara, ES"));
    // The window was given another address, so its own scripted server must not have been asked.
    QCOMPARE(window.Server().RequestCount(), 0);
    QVERIFY(window.Form().isVisible());
}

void TestFaultsTransport::redirectToAnotherHost_data()
{
    QTest::addColumn<bool>("locationCarriesTheKey");
    QTest::newRow("Location without the key") << false;
    QTest::newRow("Location with the key") << true;
}

// A redirect is followed to another host, which learns nothing of the first: no Referer, none of
// its cookies, and the key only when the Location itself carries it.
void TestFaultsTransport::redirectToAnotherHost()
{
    QFETCH(bool, locationCarriesTheKey);
    TFaultWindow &window = *FWindow;
    window.Server().Route("/data/2.5/find",
                          TScriptedResponse::Make(200, "OK",
                                                  {{"Content-Type", "application/json; charset=utf-8"},
                                                   {"Set-Cookie", "sesion=primera; Path=/"}},
                                                  CitiesAnswer()));
    // This first search only puts the cookie of the first host into the jar. Without it, the
    // absence of a Cookie header at the other host would prove nothing.
    window.Click("btnBuscarCiudad");
    window.OtherServer().Route("/data/2.5/find", TScriptedResponse::Json(CityFound));
    QByteArray location = window.OtherServerBaseUrl().toLatin1() + "/data/2.5/find?&q=Toledo&type=like";
    if (locationCarriesTheKey)
        location += "&APPID=" + FakeKey.toLatin1();
    // A queued answer goes before the route, so the second search gets the redirect although the
    // path still has its route.
    window.Server().Enqueue(TScriptedResponse::Redirect(302, location));

    window.Click("btnBuscarCiudad");

    QCOMPARE(window.Boxes(), QStringList());
    QCOMPARE(window.View().cities, QStringList{QStringLiteral("Toledo, ES")});
    const QList<QByteArray> first = window.Server().Requests();
    // The earlier search and the one that was redirected.
    QCOMPARE(first.size(), 2);
    QVERIFY2(first[1].contains("\r\nCookie: sesion=primera\r\n"), first[1].constData()); // the jar works
    const QList<QByteArray> second = window.OtherServer().Requests();
    QCOMPARE(second.size(), 1);
    QVERIFY2(!second[0].contains("\r\nCookie:"), second[0].constData());
    QVERIFY2(!second[0].contains("\r\nReferer:"), second[0].constData());
    QVERIFY2(!first[1].contains("\r\nReferer:"), first[1].constData());
    // Checked twice: as the parameter, and as the bare key anywhere in the request, so that it
    // cannot slip through under another name or in a header.
    QCOMPARE(second[0].contains("APPID=" + FakeKey.toLatin1()), locationCarriesTheKey);
    QCOMPARE(second[0].contains(FakeKey.toLatin1()), locationCarriesTheKey);

    ExpectGoodRequestWorks(window);
}

void TestFaultsTransport::redirectFromTheLiveServiceStaysEncrypted_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location"); // "{plain}" stands for the plain listener's port
    QTest::addColumn<QString>("box");

    const QByteArray query = "?&q=Toledo&type=like&APPID=" + FakeKey.toLatin1();
    // The %1 takes the address without its query, while the Location in each row has the query
    // with the key. The expected text thus proves that the query was cut off.
    const QString refused = QStringLiteral("Se rechaza la redirecci\u00F3n de https a %1: la petici\u00F3n ir\u00EDa sin cifrar.");
    QTest::newRow("301 to the live host over http")
        << 301 << "http://api.openweathermap.org/data/2.5/find" + query
        << ErrorBox(refused.arg(QStringLiteral("http://api.openweathermap.org/data/2.5/find")));
    QTest::newRow("307 to the live host over http")
        << 307 << "http://api.openweathermap.org/data/2.5/find" + query
        << ErrorBox(refused.arg(QStringLiteral("http://api.openweathermap.org/data/2.5/find")));
    QTest::newRow("308 to another host over http")
        << 308 << "http://127.0.0.1:{plain}/data/2.5/find" + query
        << ErrorBox(refused.arg(QStringLiteral("http://127.0.0.1:{plain}/data/2.5/find")));
    // The empty box marks the one row whose redirect is followed.
    QTest::newRow("302 to another host over https") << 302 << "https://openweathermap.org/data/2.5/find" + query << QString();
}

// The live service's redirect to plain HTTP ends the search with one box that names the address
// without its query, and the list keeps the earlier result; the plain listener hears nothing. A
// redirect to another HTTPS host is followed as always.
void TestFaultsTransport::redirectFromTheLiveServiceStaysEncrypted()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QString, box);
    TLiveServiceDouble live(FakeKey);
    // Stops here with the double's own message if it could not be set up, before a window is
    // pointed at it.
    QVERIFY2(live.Failure().isEmpty(), qPrintable(live.Failure()));
    TScriptedHttpServer plain;
    plain.Route("/", TScriptedResponse::Json(CityFound));
    const QString port = QString::number(plain.Port());
    // The port is known only now, so the placeholder is filled in both the Location and the
    // expected box; rows without it are left unchanged.
    location.replace("{plain}", port.toLatin1());
    box.replace(QStringLiteral("{plain}"), port);
    // Valencia gives the earlier list, Sevilla gets the redirect, and Toledo is what the https
    // redirect leads to.
    live.Route("/data/2.5/find?&q=Valencia&", CitiesAnswer());
    live.Route("/data/2.5/find?&q=Toledo&", CityFound);
    live.Redirect("/data/2.5/find?&q=Sevilla&", status, location);

    FWindow.reset();
    TFaultWindow::TOptions options;
    options.serviceBaseAddress = QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress);
    options.caFile = live.CaFile();
    // Sends port 80 of the live host to the plain listener. If the client did follow the redirect
    // to http, the request would be counted there and would not go out to the network.
    options.connectTo = live.ConnectTo() << QStringLiteral("api.openweathermap.org:80:127.0.0.1:%1").arg(port);
    // Declared after both servers, so it is destroyed before them.
    TFaultWindow window(options);
    window.Widget<QLineEdit>("edtCiudad")->setText(QStringLiteral("Valencia"));
    window.Click("btnBuscarCiudad");
    QCOMPARE(window.View().cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
    const TWindowView before = window.View();

    window.Widget<QLineEdit>("edtCiudad")->setText(QStringLiteral("Sevilla"));
    window.Click("btnBuscarCiudad");

    QCOMPARE(window.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    if (box.isEmpty()) {
        QCOMPARE(window.View().cities, QStringList{QStringLiteral("Toledo, ES")});
        // Valencia, Sevilla and the followed request for Toledo; in the refused case below, only
        // the first two.
        QCOMPARE(live.DataRequestLines().size(), 3);
    } else {
        QCOMPARE(window.View().cities, before.cities);
        QCOMPARE(window.View().memo, before.memo);
        QVERIFY2(!box.contains(FakeKey), qPrintable(box));
        QCOMPARE(live.DataRequestLines().size(), 2);
    }
    // Holds for every row: neither a refused nor a followed redirect may lead to an unencrypted
    // request.
    QCOMPARE(plain.RequestCount(), 0);
}

// The test clicks in real widgets, and this main creates the application object they need. The
// .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFaultsTransport)
#include "tst_faults_transport.moc"
