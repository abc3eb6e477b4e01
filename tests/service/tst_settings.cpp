#include "Settings.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TServiceSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sources_data();
    void sources();
    void timeLimitsFromTheEnvironment();

private:
    void WriteConfigFile(const QString &serviceUrl, const QString &key, const QString &iconUrl);
    QTemporaryDir FConfigHome;
};

void TServiceSettingsTest::init()
{
    // A configuration folder of the test's own; nothing of the person running it is read.
    QVERIFY(FConfigHome.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfigHome.path()));
    for (const char *name : {"BRISORA_SERVICE_URL", "BRISORA_SERVICE_KEY", "BRISORA_ICON_URL",
                             "BRISORA_CONNECT_TIMEOUT_MS", "BRISORA_STALL_TIMEOUT_MS"})
        qunsetenv(name);
    QFile::remove(TServiceSettings::ConfigFilePath());
}

void TServiceSettingsTest::cleanup()
{
    QFile::remove(TServiceSettings::ConfigFilePath());
}

void TServiceSettingsTest::WriteConfigFile(const QString &serviceUrl, const QString &key, const QString &iconUrl)
{
    QSettings file(TServiceSettings::ConfigFilePath(), QSettings::IniFormat);
    file.setValue("ServiceUrl", serviceUrl);
    file.setValue("ServiceKey", key);
    file.setValue("IconUrl", iconUrl);
    file.sync();
    QCOMPARE(file.status(), QSettings::NoError);
}

void TServiceSettingsTest::sources_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QByteArray>("envService");
    QTest::addColumn<QByteArray>("envKey");
    QTest::addColumn<QByteArray>("envIcon");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");

    QTest::newRow("nothing given: defaults and no key")
        << false << QByteArray() << QByteArray() << QByteArray()
        << "https://api.openweathermap.org" << QString() << "https://openweathermap.org";
    QTest::newRow("file only, trailing slashes trimmed")
        << true << QByteArray() << QByteArray() << QByteArray()
        << "http://fichero.example:8080" << "0123456789abcdef0123456789abcdef" << "http://iconos.example";
    QTest::newRow("environment wins over the file")
        << true << QByteArray("http://127.0.0.1:5000/") << QByteArray("fedcba9876543210fedcba9876543210")
        << QByteArray("http://127.0.0.1:5001")
        << "http://127.0.0.1:5000" << "fedcba9876543210fedcba9876543210" << "http://127.0.0.1:5001";
    QTest::newRow("empty environment variable falls back to the file")
        << true << QByteArray("") << QByteArray("") << QByteArray("")
        << "http://fichero.example:8080" << "0123456789abcdef0123456789abcdef" << "http://iconos.example";
}

void TServiceSettingsTest::sources()
{
    QFETCH(bool, withFile);
    QFETCH(QByteArray, envService);
    QFETCH(QByteArray, envKey);
    QFETCH(QByteArray, envIcon);
    QFETCH(QString, service);
    QFETCH(QString, key);
    QFETCH(QString, icon);

    if (withFile)
        WriteConfigFile("http://fichero.example:8080//", "0123456789abcdef0123456789abcdef", "http://iconos.example/");
    const auto setIfGiven = [](const char *name, const QByteArray &value) {
        if (!value.isNull())
            qputenv(name, value);
    };
    setIfGiven("BRISORA_SERVICE_URL", envService);
    setIfGiven("BRISORA_SERVICE_KEY", envKey);
    setIfGiven("BRISORA_ICON_URL", envIcon);

    const TServiceSettings settings = TServiceSettings::Load();
    QCOMPARE(settings.serviceBaseAddress, service);
    QCOMPARE(settings.serviceKey, key);
    QCOMPARE(settings.iconBaseAddress, icon);
}

void TServiceSettingsTest::timeLimitsFromTheEnvironment()
{
    QCOMPARE(TServiceSettings::Load().connectTimeoutMs, 15000);
    QCOMPARE(TServiceSettings::Load().stallTimeoutMs, 30000);
    qputenv("BRISORA_CONNECT_TIMEOUT_MS", "250");
    qputenv("BRISORA_STALL_TIMEOUT_MS", "-5");
    QCOMPARE(TServiceSettings::Load().connectTimeoutMs, 250);
    QCOMPARE(TServiceSettings::Load().stallTimeoutMs, 30000);
}

QTEST_GUILESS_MAIN(TServiceSettingsTest)
#include "tst_settings.moc"
