#include "ScriptedHttpServer.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <curl/curl.h>

namespace {

struct TAnswer {
    long status = 0;
    QByteArray contentType;
    QByteArray body;
    long newConnections = 0;
};

} // namespace

// Runs the built sample-service program and asks it over HTTP, as Brisora would.
class TSampleServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void recordedAnswers_data();
    void recordedAnswers();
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

void TSampleServiceTest::initTestCase()
{
    FService.setProgram(QStringLiteral(SAMPLE_SERVICE_PATH));
    FService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FService.start();
    QVERIFY2(FService.waitForStarted(5000), qPrintable(FService.errorString()));
    while (!FService.canReadLine())
        QVERIFY2(FService.waitForReadyRead(5000), "the sample service printed no address");
    const QByteArray line = FService.readLine();
    QVERIFY2(line.startsWith("listening on http://127.0.0.1:") && line.endsWith('\n'), line.constData());
    FBaseUrl = line.mid(13).trimmed();
    QVERIFY(FBaseUrl.mid(17).toUInt() > 0);

    FCurl = curl_easy_init();
    QVERIFY(FCurl);
}

void TSampleServiceTest::cleanupTestCase()
{
    if (FCurl)
        curl_easy_cleanup(FCurl);
    if (FService.state() == QProcess::NotRunning)
        return;
    FService.terminate();
    QVERIFY(FService.waitForFinished(5000));
    QCOMPARE(FService.exitStatus(), QProcess::NormalExit);
    QCOMPARE(FService.exitCode(), 0);
    QCOMPARE(FService.readAllStandardOutput(), QByteArray()); // one line only, read at start
}

TAnswer TSampleServiceTest::Get(const QByteArray &target)
{
    TAnswer answer;
    const QByteArray url = FBaseUrl + target;
    curl_easy_setopt(FCurl, CURLOPT_URL, url.constData());
    curl_easy_setopt(FCurl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(FCurl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *sink) {
        static_cast<QByteArray *>(sink)->append(data, qsizetype(size * count));
        return size * count;
    });
    curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &answer.body);
    const CURLcode result = curl_easy_perform(FCurl);
    if (result != CURLE_OK) {
        QTest::qFail(curl_easy_strerror(result), __FILE__, __LINE__);
        return answer;
    }
    curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &answer.status);
    char *contentType = nullptr;
    curl_easy_getinfo(FCurl, CURLINFO_CONTENT_TYPE, &contentType);
    answer.contentType = contentType;
    curl_easy_getinfo(FCurl, CURLINFO_NUM_CONNECTS, &answer.newConnections);
    return answer;
}

void TSampleServiceTest::recordedAnswers_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("fixture");

    QTest::newRow("city search") << QByteArray("/data/2.5/find?q=Vallclara,ES&units=metric&lang=es&APPID=")
                                 << "find_valencia_es.json";
    QTest::newRow("city data, no query") << QByteArray("/data/2.5/find") << "find_valencia_es.json";
    QTest::newRow("current weather by city") << QByteArray("/data/2.5/weather?q=Hospitalet%20de%20Llobregat,%20ES")
                                             << "weather_madrid_es.json";
    QTest::newRow("current weather by coordinates")
        << QByteArray("/data/2.5/weather?lat=41,4&lon=2.1&units=metric&lang=es") << "weather_madrid_es.json";
    QTest::newRow("next hours") << QByteArray("/data/2.5/forecast?q=Madrid&units=metric&lang=es&APPID=")
                                << "forecast_madrid_es_40.json";
}

void TSampleServiceTest::recordedAnswers()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, fixture);

    const TAnswer answer = Get(target);
    QCOMPARE(answer.status, 200L);
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
    QCOMPARE(answer.body, ReadFixture(fixture));
}

void TSampleServiceTest::iconsAreDrawnPngs_data()
{
    QTest::addColumn<QByteArray>("code");
    for (const char *group : {"01", "02", "03", "04", "09", "10", "11", "13", "50"})
        for (const char *time : {"d", "n"})
            QTest::newRow((QByteArray(group) + time).constData()) << QByteArray(group) + time;
}

void TSampleServiceTest::iconsAreDrawnPngs()
{
    QFETCH(QByteArray, code);

    const TAnswer answer = Get("/img/w/" + code + ".png");
    QCOMPARE(answer.status, 200L);
    QCOMPARE(answer.contentType, QByteArray("image/png"));
    QVERIFY(answer.body.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage icon = QImage::fromData(answer.body, "PNG");
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(50, 50));
    QVERIFY(icon.hasAlphaChannel());

    // A picture on a transparent ground: clear corners, and a good part of it drawn.
    for (const QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            opaque += qAlpha(icon.pixel(x, y)) > 200;
    QVERIFY2(opaque > 250, qPrintable(QString::number(opaque)));
}

void TSampleServiceTest::unknownPathsAreJson404_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("root") << QByteArray("/");
    QTest::newRow("other service path") << QByteArray("/data/2.5/onecall?lat=1&lon=2");
    QTest::newRow("longer than a known path") << QByteArray("/data/2.5/finder?q=x");
    QTest::newRow("unknown icon code") << QByteArray("/img/w/99d.png");
    QTest::newRow("icon without extension") << QByteArray("/img/w/01d");
    QTest::newRow("icon of another size") << QByteArray("/img/wn/01d@2x.png");
}

void TSampleServiceTest::unknownPathsAreJson404()
{
    QFETCH(QByteArray, target);

    const TAnswer answer = Get(target);
    QCOMPARE(answer.status, 404L);
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
    const QJsonObject error = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(error.value("cod").toString(), QStringLiteral("404"));
    QVERIFY(!error.value("message").toString().isEmpty());
}

void TSampleServiceTest::connectionIsKeptAlive()
{
    Get("/data/2.5/weather");
    QCOMPARE(Get("/img/w/01d.png").newConnections, 0L);
    QCOMPARE(Get("/data/2.5/forecast").newConnections, 0L);
}

QTEST_GUILESS_MAIN(TSampleServiceTest)
#include "tst_sampleservice.moc"
