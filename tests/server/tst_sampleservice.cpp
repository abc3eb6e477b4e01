/*
 * Starts the sample service as a child process, reads its address from the first line it prints,
 * and checks its HTTP answers against recorded fixtures. The requests go through Get, which reuses
 * one curl handle, so the tests share its connection as well as the running service. The
 * data-driven tests compare status, content type and body; CitiesOf reduces the differently shaped
 * JSON answers to one list of names, and Compact removes the layout from a recording before a byte
 * comparison. initTestCase has to succeed before a request can be made, and cleanupTestCase also
 * checks that the service ends properly.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/ScriptedHttpServer.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <curl/curl.h>

namespace {

struct TAnswer {
    long status = 0;
    QByteArray contentType;
    QByteArray body;
    // Connections curl had to open for this request; 0 means that it reused an open one.
    long newConnections = 0;
};

// The text without the blanks and line breaks between its tokens, as a compact JSON writer puts it.
QByteArray Compact(const QByteArray &json)
{
    QByteArray compact;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        // Inside a string everything is kept, blanks too: {"a": "b c"} becomes {"a":"b c"}.
        if (inString) {
            compact += c;
            // An escaped character is copied together with its backslash, so the quote in \" does
            // not count as the end of the string.
            if (c == '\\' && i + 1 < json.size())
                compact += json.at(++i);
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            compact += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            compact += c;
        }
    }
    return compact;
}

// "Name, CC" of every city an answer holds: the list of a city search, the city of a current
// weather answer or of a forecast.
QStringList CitiesOf(const QJsonObject &answer)
{
    // The country is passed separately because a forecast has it directly in the city object,
    // while the other answers keep it under "sys".
    const auto city = [](const QJsonObject &place, const QString &country) {
        return place.value("name").toString() + QStringLiteral(", ") + country;
    };
    QStringList cities;
    // "city" is tested before "list", so an answer with both members is read as a forecast and its
    // list is not taken for cities.
    if (answer.contains("city")) {
        const QJsonObject forecastCity = answer.value("city").toObject();
        cities << city(forecastCity, forecastCity.value("country").toString());
    } else if (answer.contains("list")) {
        for (const QJsonValue entry : answer.value("list").toArray())
            cities << city(entry.toObject(), entry.toObject().value("sys").toObject().value("country").toString());
    } else if (answer.contains("name")) {
        cities << city(answer, answer.value("sys").toObject().value("country").toString());
    }
    // An answer with none of these members, such as an error, gives an empty list, which is what
    // the error rows expect.
    return cities;
}

} // namespace

// Runs the built sample-service program and asks it over HTTP, as Brisora would.
class TestSampleService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void citiesByName_data();
    void citiesByName();
    void citiesByCoordinates_data();
    void citiesByCoordinates();
    void answersAreTheRecordings_data();
    void answersAreTheRecordings();
    void everyCityIsKnownToEveryRequest();
    void iconsAreDrawnPngs_data();
    void iconsAreDrawnPngs();
    void unknownPathsAreJson404_data();
    void unknownPathsAreJson404();
    void connectionIsKeptAlive();

private:
    TAnswer Get(const QByteArray &target);

    QProcess FService;
    QByteArray FBaseUrl;
    CURL *FCurl = nullptr;
};

void TestSampleService::initTestCase()
{
    FService.setProgram(QStringLiteral(SAMPLE_SERVICE_PATH));
    // Only the error output is passed through to the test's own; standard output stays readable
    // here, as the address arrives on it.
    FService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FService.start();
    QVERIFY2(FService.waitForStarted(5000), qPrintable(FService.errorString()));
    // One read may bring just part of the line, so the wait repeats until a whole line is there.
    // The 5 seconds apply to each wait, not to the loop as a whole.
    while (!FService.canReadLine())
        QVERIFY2(FService.waitForReadyRead(5000), "the sample service printed no address");
    const QByteArray line = FService.readLine();
    QVERIFY2(line.startsWith("listening on http://127.0.0.1:") && line.endsWith('\n'), line.constData());
    FBaseUrl = line.mid(13).trimmed();
    // The text before the port has 17 characters. toUInt gives 0 for anything that is not purely a
    // number, so a path after the port would fail here too.
    QVERIFY(FBaseUrl.mid(17).toUInt() > 0);

    FCurl = curl_easy_init();
    QVERIFY(FCurl);
}

void TestSampleService::cleanupTestCase()
{
    // If initTestCase stopped early, the handle may still be null and the process may not be
    // running, so both are checked.
    if (FCurl)
        curl_easy_cleanup(FCurl);
    if (FService.state() == QProcess::NotRunning)
        return;
    // On Unix this sends SIGTERM. The service has to catch it and leave with code 0: a process
    // killed by the signal itself would be reported as CrashExit below.
    FService.terminate();
    QVERIFY(FService.waitForFinished(5000));
    QCOMPARE(FService.exitStatus(), QProcess::NormalExit);
    QCOMPARE(FService.exitCode(), 0);
    QCOMPARE(FService.readAllStandardOutput(), QByteArray()); // one line only, read at start
}

// Fetches a path and query from the service. The target is appended to the base address as it
// stands, so the caller must have percent-encoded it. When the transfer fails, the test is marked
// as failed and the answer keeps status 0.
TAnswer TestSampleService::Get(const QByteArray &target)
{
    TAnswer answer;
    const QByteArray url = FBaseUrl + target;
    curl_easy_setopt(FCurl, CURLOPT_URL, url.constData());
    // The asterisk turns off proxies for every host, so proxy settings in the environment cannot
    // divert the loopback request.
    curl_easy_setopt(FCurl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(FCurl, CURLOPT_TIMEOUT_MS, 10000L);
    // curl_easy_setopt takes variable arguments, so the lambda must already be a plain function
    // pointer; the unary plus makes it one. Returning a number other than the bytes handed over
    // would make curl abort the transfer.
    curl_easy_setopt(
        FCurl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *sink) {
            static_cast<QByteArray *>(sink)->append(data, qsizetype(size * count));
            return size * count;
        });
    // The handle keeps this pointer to a local after Get returns, so each call has to set it again
    // before it performs a request.
    curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &answer.body);
    const CURLcode result = curl_easy_perform(FCurl);
    if (result != CURLE_OK) {
        // qFail only records the failure and does not leave the function, hence the return after
        // it.
        QTest::qFail(curl_easy_strerror(result), __FILE__, __LINE__);
        return answer;
    }
    curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &answer.status);
    // The string belongs to the curl handle and may change with its next use; the assignment below
    // copies it. Without a Content-Type header the pointer is null and the field stays empty.
    char *contentType = nullptr;
    curl_easy_getinfo(FCurl, CURLINFO_CONTENT_TYPE, &contentType);
    answer.contentType = contentType;
    curl_easy_getinfo(FCurl, CURLINFO_NUM_CONNECTS, &answer.newConnections);
    return answer;
}

void TestSampleService::citiesByName_data()
{
    QTest::addColumn<QByteArray>("request"); // the path and the query up to q=, as Brisora sends it
    QTest::addColumn<QByteArray>("city");    // the text after q=, encoded as on the wire
    QTest::addColumn<long>("status");
    QTest::addColumn<QStringList>("cities"); // "Name, CC" of every city in the answer

    // q comes last in all four, so that citiesByName can simply append the city text. Only the
    // first has type=like, the mark of a search by the start of a name, and the test looks for
    // that mark again when it checks the answer's message.
    const QByteArray search = "/data/2.5/find?&type=like&APPID=k&q=";
    const QByteArray cityData = "/data/2.5/find?&units=metric&lang=es&APPID=k&q=";
    const QByteArray weather = "/data/2.5/weather?units=metric&lang=es&q=";
    const QByteArray forecast = "/data/2.5/forecast?&units=metric&lang=es&APPID=k&q=";
    const QStringList vallclara{QStringLiteral("Vallclara, ES")};
    const QStringList hospitalet{QStringLiteral("L'Hospitalet de Llobregat, ES")};
    const QStringList bothValencias{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")};
    const QStringList valenciaVe{QStringLiteral("Valencia, VE")};
    const QStringList madrid{QStringLiteral("Madrid, ES")};
    const QStringList none;

    // The window's start texts work at the first click.
    QTest::newRow("city box at start: search") << search << QByteArray("Vallclara,ES") << 200L << vallclara;
    QTest::newRow("city box at start: city data") << cityData << QByteArray("Vallclara,ES") << 200L << vallclara;
    QTest::newRow("city box at start: next hours") << forecast << QByteArray("Vallclara,ES") << 200L << vallclara;
    QTest::newRow("weather box at start") << weather << QByteArray("Hospitalet%20de%20Llobregat,%20ES") << 200L
                                          << hospitalet;

    QTest::newRow("a name alone: every city of that name") << cityData << QByteArray("Valencia") << 200L << bothValencias;
    QTest::newRow("a country code picks one") << cityData << QByteArray("valencia,ve") << 200L << valenciaVe;
    QTest::newRow("a list item taken back: city data") << cityData << QByteArray("Valencia,%20VE") << 200L << valenciaVe;
    QTest::newRow("a list item taken back: next hours") << forecast << QByteArray("Valencia,%20VE") << 200L << valenciaVe;
    QTest::newRow("a list item taken back: weather") << weather << QByteArray("Valencia,%20VE") << 200L << valenciaVe;
    // %C3%81 is a capital A with an acute accent in UTF-8. The service must decode it and then
    // ignore both case and accent to find Madrid.
    QTest::newRow("capitals and accents do not count") << weather << QByteArray("M%C3%81DRID") << 200L << madrid;
    QTest::newRow("with its article") << forecast << QByteArray("l'hospitalet%20de%20llobregat,es") << 200L << hospitalet;
    // The lists are compared in order, so this row also fixes the order of the hits: by name, then
    // by country for the two cities called Valencia.
    QTest::newRow("search by the start of the name")
        << search << QByteArray("Val") << 200L
        << QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE"), QStringLiteral("Vallclara, ES")};
    // The same "Val" that finds three cities with type=like finds none without it, and still
    // succeeds.
    QTest::newRow("city data wants the whole name") << cityData << QByteArray("Val") << 200L << none;

    // An unknown city is treated in two ways: find answers 200 with an empty list, weather and
    // forecast answer 404.
    QTest::newRow("unknown city: search") << search << QByteArray("Atlantis") << 200L << none;
    QTest::newRow("unknown city: city data") << cityData << QByteArray("Atlantis,GR") << 200L << none;
    QTest::newRow("unknown city: weather") << weather << QByteArray("Atlantis") << 404L << none;
    QTest::newRow("unknown city: next hours") << forecast << QByteArray("Atlantis") << 404L << none;
    QTest::newRow("known name, other country") << weather << QByteArray("Madrid,FR") << 404L << none;
    QTest::newRow("empty city box") << forecast << QByteArray() << 400L << none;
}

void TestSampleService::citiesByName()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, city);
    QFETCH(long, status);
    QFETCH(QStringList, cities);

    const TAnswer answer = Get(request + city);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
    // Text that is not a JSON object gives an empty object here, and so no cities. Rows that
    // expect none therefore depend on the further checks below.
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(CitiesOf(body), cities);
    // The find case comes first because its empty result is a success; the two error cases follow,
    // so the last two branches see successful answers only.
    if (request.startsWith("/data/2.5/find") && status == 200) {
        // As the live service: a city search that finds nothing still succeeds.
        QCOMPARE(body.value("cod").toString(), QStringLiteral("200"));
        QCOMPARE(body.value("message").toString(),
                 request.contains("type=like") ? QStringLiteral("like") : QStringLiteral("accurate"));
        // The default of -1 keeps a missing count from passing as 0 when no city is expected.
        QCOMPARE(body.value("count").toInt(-1), cities.size());
    } else if (status == 404) {
        QCOMPARE(answer.body, ReadFixture(QStringLiteral("error_404.json")));
    } else if (status == 400) {
        QCOMPARE(answer.body, ReadFixture(QStringLiteral("error_400.json")));
    } else if (request.startsWith("/data/2.5/weather")) {
        QCOMPARE(body.value("cod").toInt(), 200); // a number in current weather answers only
    } else {
        // toString gives an empty text for a number, so this checks the member's type as well as
        // its value.
        QCOMPARE(body.value("cod").toString(), QStringLiteral("200"));
    }
}

void TestSampleService::citiesByCoordinates_data()
{
    QTest::addColumn<QByteArray>("coordinates");
    QTest::addColumn<long>("status");
    QTest::addColumn<QString>("answer"); // the recording, or the error's message

    QTest::newRow("coordinate boxes at start") << QByteArray("lat=41.359669&lon=2.10028") << 200L
                                               << "weather_hospitalet_es.json";
    // About 6 km from the start coordinates, yet the same recording is expected byte for byte: the
    // answer carries the recorded position, not the requested one.
    QTest::newRow("a few kilometres away") << QByteArray("lat=41.3874&lon=2.1686") << 200L << "weather_hospitalet_es.json";
    QTest::newRow("another city") << QByteArray("lat=40.42&lon=-3.70") << 200L << "weather_madrid_es.json";
    QTest::newRow("across the ocean") << QByteArray("lat=10.16&lon=-68.01") << 200L << "weather_valencia_ve.json";
    QTest::newRow("far from every city") << QByteArray("lat=0&lon=0") << 404L << "city not found";
    // The comma is no decimal point for the service, so this latitude is refused rather than read
    // as 41.
    QTest::newRow("decimal comma") << QByteArray("lat=41,36&lon=2.1") << 400L << "wrong latitude";
    // Longitude ends at 180, so 182 is an error in the request (400), unlike the valid point 0,0
    // with no city near it (404).
    QTest::newRow("longitude out of range") << QByteArray("lat=41.36&lon=182") << 400L << "wrong longitude";
    QTest::newRow("latitude alone") << QByteArray("lat=41.36") << 400L << "Nothing to geocode";
}

void TestSampleService::citiesByCoordinates()
{
    QFETCH(QByteArray, coordinates);
    QFETCH(long, status);
    QFETCH(QString, answer);

    const TAnswer got = Get("/data/2.5/weather?" + coordinates + "&units=metric&lang=es");
    QCOMPARE(got.status, status);
    // The column holds a fixture name for status 200 and an error message for the other rows.
    if (status == 200)
        QCOMPARE(got.body, ReadFixture(answer));
    else
        QCOMPARE(QJsonDocument::fromJson(got.body).object().value("message").toString(), answer);
}

void TestSampleService::answersAreTheRecordings_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("fixture");

    // The search row shares its recording with plain city data; the test adapts the one member in
    // which they differ.
    QTest::newRow("city search") << QByteArray("/data/2.5/find?&q=Valencia&type=like&APPID=") << "find_valencia_es.json";
    QTest::newRow("city data") << QByteArray("/data/2.5/find?&q=Madrid&units=metric&lang=es&APPID=")
                               << "find_madrid_es.json";
    QTest::newRow("current weather by city") << QByteArray("/data/2.5/weather?q=Madrid&units=metric&lang=es")
                                             << "weather_madrid_es.json";
    QTest::newRow("next hours") << QByteArray("/data/2.5/forecast?&q=Madrid,ES&units=metric&lang=es&APPID=")
                                << "forecast_madrid_es_40.json";
    QTest::newRow("next hours of a start text") << QByteArray("/data/2.5/forecast?&q=Vallclara,ES&units=metric&lang=es&APPID=")
                                                << "forecast_vallclara_es_40.json";
}

// Current weather and forecasts are sent as recorded; a city search holds the recorded cities
// with their members in the recorded order, only without the blanks between.
void TestSampleService::answersAreTheRecordings()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, fixture);

    const TAnswer answer = Get(target);
    QCOMPARE(answer.status, 200L);
    QByteArray recording = ReadFixture(fixture);
    if (target.startsWith("/data/2.5/find")) {
        // Compacting has to come before the replacement below, whose pattern has no blank after
        // the colon and would miss a recording that has one.
        recording = Compact(recording);
        if (target.contains("type=like"))
            recording.replace("\"message\":\"accurate\"", "\"message\":\"like\"");
    }
    QCOMPARE(answer.body, recording);
}

// City data shows a city and fetches its next hours: a city that one request knows, all know.
void TestSampleService::everyCityIsKnownToEveryRequest()
{
    const QStringList cities{QStringLiteral("Madrid, ES"), QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE"),
                             QStringLiteral("Vallclara, ES"), QStringLiteral("L'Hospitalet de Llobregat, ES")};
    for (const QString &city : cities) {
        // The comma and the apostrophe stay as they are, blanks are encoded: "L'Hospitalet de
        // Llobregat, ES" becomes "L'Hospitalet%20de%20Llobregat,%20ES".
        const QByteArray q = QUrl::toPercentEncoding(city, ",'");
        for (const QByteArray request : {"/data/2.5/find?&units=metric&lang=es&q=", "/data/2.5/weather?q=",
                                         "/data/2.5/forecast?&units=metric&lang=es&q="}) {
            const TAnswer answer = Get(request + q);
            QCOMPARE(answer.status, 200L);
            // Exactly one city must come back, so for Valencia the country has to be taken into
            // account by all three requests.
            QCOMPARE(CitiesOf(QJsonDocument::fromJson(answer.body).object()), QStringList{city});
        }
    }
}

void TestSampleService::iconsAreDrawnPngs_data()
{
    QTest::addColumn<QByteArray>("code");
    // Nine groups, each by day and by night, give 18 rows from "01d" to "50n".
    for (const char *group : {"01", "02", "03", "04", "09", "10", "11", "13", "50"})
        for (const char *time : {"d", "n"})
            QTest::newRow((QByteArray(group) + time).constData()) << QByteArray(group) + time;
}

void TestSampleService::iconsAreDrawnPngs()
{
    QFETCH(QByteArray, code);

    const TAnswer answer = Get("/img/w/" + code + ".png");
    QCOMPARE(answer.status, 200L);
    QCOMPARE(answer.contentType, QByteArray("image/png"));
    // The eight signature bytes are checked on the raw body, so a picture in another format fails
    // here before it is decoded.
    QVERIFY(answer.body.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage icon = QImage::fromData(answer.body, "PNG");
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(50, 50));
    QVERIFY(icon.hasAlphaChannel());

    // A picture on a transparent ground: clear corners, and a good part of it drawn.
    for (const QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    // Counts the nearly opaque pixels, as each comparison adds 0 or 1. The icon has 50 * 50 = 2500
    // pixels, so more than a tenth of them must be drawn.
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            opaque += qAlpha(icon.pixel(x, y)) > 200;
    QVERIFY2(opaque > 250, qPrintable(QString::number(opaque)));
}

void TestSampleService::unknownPathsAreJson404_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("root") << QByteArray("/");
    QTest::newRow("other service path") << QByteArray("/data/2.5/onecall?lat=1&lon=2");
    // "finder" starts with the known path "find", so a service that compares only the beginning of
    // the path would fail this row.
    QTest::newRow("longer than a known path") << QByteArray("/data/2.5/finder?q=x");
    // The form is right but 99 is not among the icon groups, so the code itself has to be checked.
    QTest::newRow("unknown icon code") << QByteArray("/img/w/99d.png");
    QTest::newRow("icon without extension") << QByteArray("/img/w/01d");
    QTest::newRow("icon of another size") << QByteArray("/img/wn/01d@2x.png");
}

void TestSampleService::unknownPathsAreJson404()
{
    QFETCH(QByteArray, target);

    const TAnswer answer = Get(target);
    QCOMPARE(answer.status, 404L);
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
    const QJsonObject error = QJsonDocument::fromJson(answer.body).object();
    // Here cod is a text, as in forecasts and searches; a numeric 404 would read as empty and
    // fail.
    QCOMPARE(error.value("cod").toString(), QStringLiteral("404"));
    QVERIFY(!error.value("message").toString().isEmpty());
}

void TestSampleService::connectionIsKeptAlive()
{
    // This first request may open a connection or reuse one from an earlier test, so its count is
    // not checked. The three after it must reuse the connection, across a picture, an unknown city
    // and a search.
    Get("/data/2.5/weather?q=Madrid");
    QCOMPARE(Get("/img/w/01d.png").newConnections, 0L);
    QCOMPARE(Get("/data/2.5/forecast?&q=Atlantis").newConnections, 0L);
    QCOMPARE(Get("/data/2.5/find?&q=Madrid").newConnections, 0L);
}

// Runs the tests with a QCoreApplication, so no display is needed; QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(TestSampleService)
#include "tst_sampleservice.moc"
