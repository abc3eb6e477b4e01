#include "service/CurlLibrary.h"
#include "service/HttpClient.h"
#include "tests/support/ScriptedHttpServer.h"

#include <QFile>
#include <QTest>

namespace {

// This process's memory map, as the kernel lists it.
QByteArray MemoryMap()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map comes back empty, and then the check for libQt6Core fails before the
    // absence of libcurl can pass for nothing.
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

bool IsMapped(const QByteArray &map, const QByteArray &library)
{
    // The slash ties the name to the start of a file name; its end stays open, so libcurl.so.4.8.0
    // matches too.
    return map.contains("/" + library);
}

} // namespace

// This test is linked like the program: against the service library, without libcurl.
class TestCurlLibrary : public QObject {
    Q_OBJECT

private slots:
    // First: it needs a process in which no request has been made yet.
    void firstRequestLoadsLibcurl();
    void unusableLibraryIsReported_data();
    void unusableLibraryIsReported();
};

void TestCurlLibrary::firstRequestLoadsLibcurl()
{
    const QByteArray before = MemoryMap();
    QVERIFY2(IsMapped(before, "libQt6Core.so.6"), "the memory map lists the libraries");
    QVERIFY2(!IsMapped(before, "libcurl.so.4"), "libcurl is in the process before any request");

    TScriptedHttpServer server;
    server.Enqueue(TScriptedResponse::Json(R"({"cod":200,"name":"Madrid"})"));
    THttpClient client;
    QCOMPARE(client.Get(server.BaseUrl() + "/data/2.5/weather?q=Madrid"),
             QStringLiteral(R"({"cod":200,"name":"Madrid"})"));
    QCOMPARE(server.RequestLines(), QList<QByteArray>{"GET /data/2.5/weather?q=Madrid HTTP/1.1"});

    QVERIFY(IsMapped(MemoryMap(), "libcurl.so.4"));
}

void TestCurlLibrary::unusableLibraryIsReported_data()
{
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("no such library") << QByteArray("libbrisora-absent.so.4")
                                     << QStringLiteral("No se pudo cargar la biblioteca libbrisora-absent.so.4, "
                                                       "que hace falta para las peticiones HTTP");
    // This library does load, so the row gets as far as looking up the functions.
    QTest::newRow("a library without libcurl's functions")
        << QByteArray("libc.so.6")
        << QStringLiteral("La biblioteca libc.so.6 no tiene la función curl_global_init, "
                          "que hace falta para las peticiones HTTP.");
}

void TestCurlLibrary::unusableLibraryIsReported()
{
    QFETCH(QByteArray, fileName);
    QFETCH(QString, messageStart);
    QString message;
    try {
        TCurlLibrary library(fileName.constData());
    } catch (const EBrisoraError &error) {
        message = error.Message();
    }
    // Without an exception the message is still empty and the check fails.
    QVERIFY2(message.startsWith(messageStart), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestCurlLibrary)
#include "tst_curllibrary.moc"
