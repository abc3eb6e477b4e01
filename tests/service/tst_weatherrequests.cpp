/*
 * Exercises weather requests from the typed text to the parsed answer, against scripted HTTP
 * servers run by the test. A typical test scripts the server's answers, derives the settings from
 * its base address, builds the request address and runs it. It then checks the result, the bytes
 * the server received, or both. The server is replaced between tests and between table rows, so
 * neither scripted answers nor recorded requests carry over. The JSON formatting table works on
 * text alone.
 */
#include "service/IconCache.h"
#include "service/WeatherRequests.h"
#include "tests/service/ServiceTestSupport.h"
#include "weather/Json.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

// Needed for the kind to be a column of the address table.
Q_DECLARE_METATYPE(TWeatherRequest)

namespace {

// Gives a visible placeholder for a null document, an empty one or one without the field, so a
// failed comparison says what was absent instead of dereferencing null.
QString NameIn(const TJsonDocument *document)
{
    if (!document || !document->Root())
        return QStringLiteral("<no document>");
    const TJsonValue *name = document->Root()->Field(u"name");
    return name ? name->Text().toString() : QStringLiteral("<no name>");
}

} // namespace

class TestWeatherRequests : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addressAndWire_data();
    void addressAndWire();
    void keyGoesOnlyToTheServiceHost();

    void readableJson_data();
    void readableJson();

    void requestGivesAnswerReadableTextAndDocument();
    void unreachableServiceWithNoEarlierAnswer();
    void failureGoesOnWithTheEarlierAnswer();
    void answerThatIsNoJsonIsStoredButShowsNothing();

private:
    // Holds the server of the current test or row; null outside the span between init and cleanup.
    std::unique_ptr<TScriptedHttpServer> FServer;
};

// Qt Test calls this before each test function and again before each row of a table. Request
// counts and request lists therefore start from nothing.
void TestWeatherRequests::init()
{
    FServer = std::make_unique<TScriptedHttpServer>();
}

// Called after a failed test too, so the server goes away in either case.
void TestWeatherRequests::cleanup()
{
    FServer.reset();
}

// Each row gives two views of one request: the address as built, which may still hold raw
// characters, and the target as it arrives, percent-encoded and without any fragment.
void TestWeatherRequests::addressAndWire_data()
{
    QTest::addColumn<TWeatherRequest>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("address");   // after the base address
    QTest::addColumn<QByteArray>("target"); // as the server receives it

    const QString key = QStringLiteral("&APPID=") + FakeKey;
    const QByteArray wireKey = key.toLatin1();
    // The length is passed because the text contains a NUL. sizeof minus 1 drops just the closing
    // terminator and leaves 10 characters; without a length, fromLatin1 would stop after 8 and
    // lose the NUL and the X.
    static const char controls[] = "Ma\r\ndrid\0X";
    const QString typedControls = QString::fromLatin1(controls, sizeof controls - 1);

    QTest::newRow("city data: start text unchanged")
        << TWeatherRequest::CityData << "Vallclara,ES" << QString()
        << "/data/2.5/find?&q=Vallclara,ES&units=metric&lang=es" + key
        << "/data/2.5/find?&q=Vallclara,ES&units=metric&lang=es" + wireKey;
    // For city text the blanks are already replaced in the built address, not left to the client.
    QTest::newRow("current by city: every blank as %20")
        << TWeatherRequest::CurrentByCity << "Hospitalet de Llobregat, ES" << QString()
        << "/data/2.5/weather?q=Hospitalet%20de%20Llobregat,%20ES&units=metric&lang=es" + key
        << "/data/2.5/weather?q=Hospitalet%20de%20Llobregat,%20ES&units=metric&lang=es" + wireKey;
    QTest::newRow("search: leading and trailing blanks kept")
        << TWeatherRequest::CitySearch << " Madrid  " << QString()
        << "/data/2.5/find?&q=%20Madrid%20%20&type=like" + key
        << "/data/2.5/find?&q=%20Madrid%20%20&type=like" + wireKey;
    QTest::newRow("search: blanks only")
        << TWeatherRequest::CitySearch << "   " << QString()
        << "/data/2.5/find?&q=%20%20%20&type=like" + key << "/data/2.5/find?&q=%20%20%20&type=like" + wireKey;
    // A typed percent sign is not escaped again: the server sees %20, not %2520.
    QTest::newRow("next hours: typed %20 sent as typed")
        << TWeatherRequest::NextHours << "Nueva%20York" << QString()
        << "/data/2.5/forecast?&q=Nueva%20York&units=metric&lang=es" + key
        << "/data/2.5/forecast?&q=Nueva%20York&units=metric&lang=es" + wireKey;
    // Non-ASCII letters stay as they are in the address and become UTF-8 on the wire: ñ is sent as
    // %C3%B1.
    QTest::newRow("city data: latin-1 letters as two bytes each")
        << TWeatherRequest::CityData << QStringLiteral("A Coru\u00f1a,Pa\u00eds \u00e0") << QString()
        << QStringLiteral("/data/2.5/find?&q=A%20Coru\u00f1a,Pa\u00eds%20\u00e0&units=metric&lang=es") + key
        << "/data/2.5/find?&q=A%20Coru%C3%B1a,Pa%C3%ADs%20%C3%A0&units=metric&lang=es" + wireKey;
    // In a QString this character is a pair of UTF-16 units. They must be encoded together to give
    // the four bytes F0 90 8D 88.
    QTest::newRow("current by city: character beyond the BMP as four bytes")
        << TWeatherRequest::CurrentByCity << QStringLiteral("\U00010348") << QString()
        << QStringLiteral("/data/2.5/weather?q=\U00010348&units=metric&lang=es") + key
        << "/data/2.5/weather?q=%F0%90%8D%88&units=metric&lang=es" + wireKey;
    // The built address still ends with the key, but everything from # on is a fragment, which is
    // not sent. carriesKey must therefore be false here although the address contains the key.
    QTest::newRow("next hours: # cuts the rest and the key")
        << TWeatherRequest::NextHours << "Madrid#ES" << QString()
        << "/data/2.5/forecast?&q=Madrid#ES&units=metric&lang=es" + key << QByteArray("/data/2.5/forecast?&q=Madrid");
    QTest::newRow("current by city: # cuts the rest and the key")
        << TWeatherRequest::CurrentByCity << "Madrid#" << QString()
        << "/data/2.5/weather?q=Madrid#&units=metric&lang=es" + key << QByteArray("/data/2.5/weather?q=Madrid");
    // The longitude can cut the address as well, so looking at the first text alone would not
    // settle carriesKey.
    QTest::newRow("coordinates: # in the longitude cuts the key")
        << TWeatherRequest::CurrentByCoords << "40.4"
        << "-3.7#"
        << "/data/2.5/weather?lat=40.4&lon=-3.7#&units=metric&lang=es" + key
        << QByteArray("/data/2.5/weather?lat=40.4&lon=-3.7");
    QTest::newRow("search: & starts another parameter, = + ? unchanged")
        << TWeatherRequest::CitySearch << "Madrid&cnt=3+x?y" << QString()
        << "/data/2.5/find?&q=Madrid&cnt=3+x?y&type=like" + key
        << "/data/2.5/find?&q=Madrid&cnt=3+x?y&type=like" + wireKey;
    QTest::newRow("search: empty box")
        << TWeatherRequest::CitySearch << QString() << QString()
        << "/data/2.5/find?&q=&type=like" + key << "/data/2.5/find?&q=&type=like" + wireKey;
    // Coordinates are inserted as typed: the blank stays raw in the address, unlike in city text,
    // and turns into %20 when the request is sent.
    QTest::newRow("coordinates: comma and blank as typed")
        << TWeatherRequest::CurrentByCoords << "40,4168"
        << " -3,7038"
        << "/data/2.5/weather?lat=40,4168&lon= -3,7038&units=metric&lang=es" + key
        << "/data/2.5/weather?lat=40,4168&lon=%20-3,7038&units=metric&lang=es" + wireKey;
    // Raw in the address, encoded on the wire. A bare CR LF would end the request line early and
    // turn the rest of the text into header lines.
    QTest::newRow("city data: CR, LF and NUL stay inside one request line")
        << TWeatherRequest::CityData << typedControls << QString()
        << "/data/2.5/find?&q=" + typedControls + "&units=metric&lang=es" + key
        << "/data/2.5/find?&q=Ma%0D%0Adrid%00X&units=metric&lang=es" + wireKey;
}

void TestWeatherRequests::addressAndWire()
{
    QFETCH(TWeatherRequest, kind);
    QFETCH(QString, text);
    QFETCH(QString, lon);
    QFETCH(QString, address);
    QFETCH(QByteArray, target);

    const TServiceSettings settings = SettingsFor(FServer->BaseUrl());
    const TRequestAddress built = BuildRequestAddress(kind, text, lon, settings);
    QCOMPARE(built.address, FServer->BaseUrl() + address);

    THttpClient client(THttpClientOptions::ForRequests(settings));
    // Queued ahead of the Get, which waits for an answer.
    FServer->Enqueue(TScriptedResponse::Json("{}"));
    client.Get(built.address);
    // Comparing the whole list also proves that the call made exactly one request.
    QCOMPARE(FServer->RequestLines(), QList<QByteArray>{"GET " + target + " HTTP/1.1"});
    // What the request says of the key is what the server got.
    QCOMPARE(built.carriesKey, target.endsWith("&APPID=" + FakeKey.toLatin1()));

    // Built with no key, it carries none, whatever the text.
    TServiceSettings keyless = settings;
    keyless.serviceKey.clear();
    const TRequestAddress withoutKey = BuildRequestAddress(kind, text, lon, keyless);
    QCOMPARE(withoutKey.carriesKey, false);
}

// Follows the key through a whole session: it must appear in the five service requests, once in
// each and at the end of the request line, and nowhere in what the icon host receives.
void TestWeatherRequests::keyGoesOnlyToTheServiceHost()
{
    // Everything the program sends in a session: the five requests, then the icons they show.
    TScriptedHttpServer images;
    // Icons get a server of their own, on its own port, so what reaches it can be counted and
    // searched apart from the service's requests.
    images.Route("/img/w/", PngResponse(PngBytes(SampleIcon())));
    const QString iconBase = QStringLiteral("http://localhost:%1").arg(images.Port());
    const TServiceSettings settings = SettingsFor(FServer->BaseUrl(), iconBase);
    // The answers set a cookie, which gives the later check for a Cookie header something to find
    // if it were passed on to the icon host. This one route serves all five requests.
    FServer->Route("/", TScriptedResponse::Make(200, "OK", {{"Set-Cookie", "sesion=abc; Path=/"}},
                                                ReadFixture(QStringLiteral("weather_madrid_es.json"))));
    THttpClient client(THttpClientOptions::ForRequests(settings));
    QStringList failures;
    // The order matters: the list of keyed paths below is compared in the same sequence.
    for (const TWeatherRequest kind : {TWeatherRequest::CitySearch, TWeatherRequest::CityData, TWeatherRequest::CurrentByCoords,
                                       TWeatherRequest::CurrentByCity, TWeatherRequest::NextHours}) {
        // The same two values serve for all kinds, since this test looks at paths and key, not at
        // the answers' fit.
        const TRequestResult result = RunRequest(client, BuildRequestAddress(kind, QStringLiteral("40.4"), QStringLiteral("-3.7"), settings).address, {});
        if (result.failure)
            failures << *result.failure;
    }
    // A new folder holds no stored icons, so both codes have to be fetched; the count of 2 below
    // depends on it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const TIconCache cache(folder.filePath(QStringLiteral("Temporal")), settings);
    for (const QString &code : {QStringLiteral("01d"), QStringLiteral("10n")})
        cache.Load(code);
    QVERIFY(failures.isEmpty());

    const QByteArray key = FakeKey.toLatin1();
    QList<QByteArray> keyed;
    // Cuts the line at the question mark, so "GET /data/2.5/find?&q=..." is kept as "GET
    // /data/2.5/find".
    for (const QByteArray &line : FServer->RequestLines())
        if (line.contains(key))
            keyed << line.left(line.indexOf('?'));
    // Five and no more: loading the icons must not add a request to the service.
    QCOMPARE(FServer->RequestCount(), 5);
    QCOMPARE(keyed, (QList<QByteArray>{"GET /data/2.5/find", "GET /data/2.5/find", "GET /data/2.5/weather",
                                       "GET /data/2.5/weather", "GET /data/2.5/forecast"}));
    // Counts the key in the whole request, headers included. A second copy gives 2 against 1, and
    // a copy anywhere but at the end of the request line gives 1 against 0; both fail.
    for (const QByteArray &request : FServer->Requests())
        QCOMPARE(request.count(key), request.contains("&APPID=" + key + " HTTP/1.1\r\n") ? 1 : 0);
    QCOMPARE(images.RequestCount(), 2);
    // The message of QVERIFY2 is the request itself, so a failure shows which header or address
    // was at fault.
    for (const QByteArray &request : images.Requests()) {
        QVERIFY2(!request.contains(key) && !request.contains("Cookie") && !request.contains("Referer"), request.constData());
    }
}

// An empty expected text stands for input that is not valid JSON; readableJson relies on this to
// tell whether a document should exist.
void TestWeatherRequests::readableJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("html page") << QStringLiteral("<html><body>502</body></html>") << QString();
    QTest::newRow("truncated document") << QStringLiteral("{\"cod\":200,\"name\":") << QString();
    // Shows the layout: the leading blank goes, lines end in CR LF, each level indents by two
    // blanks and no blank follows the colon.
    QTest::newRow("object") << QStringLiteral(" {\"cod\":200,\"list\":[1,\"a\"]}")
                            << QStringLiteral("{\r\n  \"cod\":200,\r\n  \"list\":[\r\n    1,\r\n    \"a\"\r\n  ]\r\n}");

    // A list of one string: "[", a line break and an indent, the quoted string, a line break, "]".
    const qsizetype around = 10;
    // The 10 characters around the string are two brackets, two line breaks of two, the indent of
    // two and two quotes, so the formatted text is exactly MaxReadableLength long and must stay
    // uncut.
    const QString fitting(MaxReadableLength - around, u'x');
    QTest::newRow("readable text of exactly the limit") << QStringLiteral("[\"%1\"]").arg(fitting)
                                                        << QStringLiteral("[\r\n  \"%1\"\r\n]").arg(fitting);
    // One more character pushes the closing bracket past the limit. What remains, 9 characters
    // around a string of MaxReadableLength - 9, fills the limit exactly; then come a line break
    // and the cut line.
    QTest::newRow("readable text one character over the limit")
        << QStringLiteral("[\"%1y\"]").arg(fitting)
        << QStringLiteral("[\r\n  \"%1y\"\r\n").arg(fitting) + QStringLiteral("\r\n") + ReadableTextCutLine();
    // 500 lists deep, each line indented by its depth: the text would be hundreds of times the answer.
    const QString deep = QStringLiteral("[").repeated(500) + QStringLiteral("1,").repeated(200000)
                         + QStringLiteral("1") + QStringLiteral("]").repeated(500);
    // The expected text is put together by the same layout rule: the first bracket has no line
    // break or indent, and the one at depth 499 is indented by 998 blanks.
    QString deepShown;
    for (int depth = 0; depth < 500; ++depth)
        deepShown += (depth == 0 ? QString() : QStringLiteral("\r\n") + QString(2 * depth, u' ')) + u'[';
    // Stops at the limit instead of writing out all the numbers. Each takes 1004 characters (line
    // break, 1000 blanks, "1,"), so 200000 of them would come to about 200 million.
    while (deepShown.size() < MaxReadableLength)
        deepShown += QStringLiteral("\r\n") + QString(1000, u' ') + QStringLiteral("1,");
    // The last number added can overshoot by up to 1003 characters, so the text is trimmed to the
    // limit, even in the middle of a line.
    deepShown.truncate(MaxReadableLength);
    QTest::newRow("500 lists deep around 200000 numbers")
        << deep << deepShown + QStringLiteral("\r\n") + ReadableTextCutLine();
    // Without its last bracket the text is invalid far beyond the cut. Nothing may be shown, so
    // the input has to be read to its end even after the output is full.
    QTest::newRow("broken after the limit") << deep.chopped(1) << QString();
}

// The readable text read from the answer's document is the one read from its text.
void TestWeatherRequests::readableJson()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GetReadableJSON(text), expected);
    const auto document = TJsonDocument::Parse(text);
    // A document must exist exactly when there is readable text to expect.
    QCOMPARE(bool(document), !expected.isEmpty());
    // For invalid input the pointer passed is null, and the result must be empty as well.
    QCOMPARE(ReadableTextOf(text, document.get()), expected);
}

void TestWeatherRequests::requestGivesAnswerReadableTextAndDocument()
{
    const QByteArray answer = ReadFixture(QStringLiteral("weather_madrid_es.json"));
    FServer->Route("/data/2.5/weather", TScriptedResponse::Json(answer));
    const TServiceSettings settings = SettingsFor(FServer->BaseUrl());
    THttpClient client(THttpClientOptions::ForRequests(settings));

    // The third argument is the answer from before. Its name, "Antes", differs from the new one,
    // so a result that wrongly kept it would show up in the checks below.
    const TRequestResult result = RunRequest(
        client, BuildRequestAddress(TWeatherRequest::CurrentByCity, QStringLiteral("Madrid,ES"), {}, settings).address,
        QStringLiteral("{\"name\":\"Antes\"}"));
    QVERIFY(!result.failure);
    QCOMPARE(result.answer, QString::fromUtf8(answer));
    QCOMPARE(result.ReadableText(), GetReadableJSON(QString::fromUtf8(answer)));
    // Keeps the comparison above from passing with two empty texts.
    QVERIFY(!result.ReadableText().isEmpty());
    QCOMPARE(NameIn(result.document.get()), QStringLiteral("Madrid"));
}

// With an empty earlier answer there is nothing to fall back on: the failure is reported, and
// answer, readable text and document all stay empty.
void TestWeatherRequests::unreachableServiceWithNoEarlierAnswer()
{
    TRefusingPort port;
    const TServiceSettings settings = SettingsFor(port.BaseUrl());
    THttpClient client(THttpClientOptions::ForRequests(settings));

    const TRequestResult result = RunRequest(client, BuildRequestAddress(TWeatherRequest::CitySearch, QStringLiteral("Madrid"), {}, settings).address, {});
    // QVERIFY leaves the function when it fails, so the next statement never dereferences an empty
    // optional.
    QVERIFY(result.failure);
    QCOMPARE(*result.failure, QStringLiteral("Socket Error # %1\n%2")
                                  .arg(ECONNREFUSED)
                                  .arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))));
    QCOMPARE(result.answer, QString());
    QCOMPARE(result.ReadableText(), QString());
    QVERIFY(!result.document);
}

// After a failed request the earlier answer is still the one shown, while the failure is reported
// beside it.
void TestWeatherRequests::failureGoesOnWithTheEarlierAnswer()
{
    const QByteArray madrid = ReadFixture(QStringLiteral("weather_madrid_es.json"));
    // The queue is used in order: the first request gets the Madrid data, the second the 404.
    FServer->Enqueue(TScriptedResponse::Json(madrid));
    FServer->Enqueue(TScriptedResponse::Make(404, "Not Found", {{"Content-Type", "application/json"}},
                                             ReadFixture(QStringLiteral("error_404.json"))));
    const TServiceSettings settings = SettingsFor(FServer->BaseUrl());
    THttpClient client(THttpClientOptions::ForRequests(settings));

    const TRequestResult first = RunRequest(
        client, BuildRequestAddress(TWeatherRequest::CurrentByCity, QStringLiteral("Madrid,ES"), {}, settings).address, {});
    QVERIFY(first.document);
    // Passing first.answer is what makes the fallback possible; the result of an earlier call is
    // not remembered for the caller.
    const TRequestResult second = RunRequest(
        client, BuildRequestAddress(TWeatherRequest::CurrentByCity, QStringLiteral("Nada"), {}, settings).address, first.answer);
    // The failure is the status line, and the JSON body sent with the 404 appears neither here nor
    // in the answer.
    QCOMPARE(second.failure, std::optional<QString>(QStringLiteral("HTTP/1.1 404 Not Found")));
    QCOMPARE(second.answer, QString::fromUtf8(madrid));
    QCOMPARE(second.ReadableText(), first.ReadableText());
    // A parse of its own of the earlier answer.
    QVERIFY(second.document && second.document != first.document);
    QCOMPARE(NameIn(second.document.get()), QStringLiteral("Madrid"));
}

// A 200 with an unreadable body is no failure. The new text replaces the earlier answer, but there
// is no document and nothing readable, and the earlier JSON is not brought back.
void TestWeatherRequests::answerThatIsNoJsonIsStoredButShowsNothing()
{
    FServer->Enqueue(TScriptedResponse::Make(200, "OK", {{"Content-Type", "text/html"}}, "<html>mantenimiento</html>"));
    const TServiceSettings settings = SettingsFor(FServer->BaseUrl());
    THttpClient client(THttpClientOptions::ForRequests(settings));
    // Takes a hand-made address, since the queued answer doesn't depend on how the address was
    // built.
    const TRequestResult result = RunRequest(client, FServer->BaseUrl() + "/b", QStringLiteral("{\"name\":\"Antes\"}"));
    QVERIFY(!result.failure);
    QCOMPARE(result.answer, QStringLiteral("<html>mantenimiento</html>"));
    QCOMPARE(result.ReadableText(), QString());
    QVERIFY(!result.document);
}

QTEST_GUILESS_MAIN(TestWeatherRequests)
#include "tst_weatherrequests.moc"
