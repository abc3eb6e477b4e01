/*
 * Checks how service settings are built from defaults, an INI file and environment variables,
 * which warnings they give at start, and where the user's folders lie. Environment and
 * configuration file are state shared by the whole process, so init() resets both before each test
 * and each data row, and a test prepares them before it calls TServiceSettings::Load(). Most tests
 * are tables: a _data() slot lists inputs with expected results, and the slot of the same name
 * runs once per row. The folder tests replace the environment once more through
 * TScopedEnvironment, on top of what init() has set.
 */
#include "service/HttpClient.h"
#include "service/Settings.h"
#include "service/UserFolders.h"
#include "tests/support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row; slots
// ending in _data only feed the test they are named after.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sources_data();
    void sources();
    void timeLimitsFromTheEnvironment();
    void settingsForTestsFromTheEnvironmentOnly();
    void liveService_data();
    void liveService();
    void startupWarnings_data();
    void startupWarnings();
    void foldersFollowTheXdgRules_data();
    void foldersFollowTheXdgRules();
    void relativeConfigHomeReadsNothingFromTheCurrentFolder();

private:
    // Declared outside the slots section, since Qt Test would otherwise try to run it as a test.
    void WriteConfigFile(const QString &serviceUrl, const QString &key, const QString &iconUrl);
    // One folder serves the whole run and is deleted with this object, so a file left in it by one
    // row is still there for the next unless somebody removes it.
    QTemporaryDir FConfigHome;
};

void TestSettings::init()
{
    // A configuration folder of the test's own; nothing of the person running it is read.
    QVERIFY(FConfigHome.isValid());
    // This has to come before the removal below: ConfigFilePath() follows XDG_CONFIG_HOME, and
    // with the old value it would name the real user's file.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfigHome.path()));
    // Values exported in the shell, or set by an earlier row with qputenv, would otherwise leak
    // into the next one. A further variable that the settings read belongs in this list too.
    for (const char *name : {"BRISORA_SERVICE_URL", "BRISORA_SERVICE_KEY", "BRISORA_ICON_URL",
                             "BRISORA_CONNECT_TIMEOUT_MS", "BRISORA_STALL_TIMEOUT_MS", "BRISORA_TRANSFER_TIMEOUT_MS",
                             "BRISORA_CA_FILE", "BRISORA_TEST_CONNECT_TO"})
        qunsetenv(name);
    // Usually there is no file yet; remove() then just returns false, which is fine here.
    QFile::remove(TServiceSettings::ConfigFilePath());
}

void TestSettings::cleanup()
{
    QFile::remove(TServiceSettings::ConfigFilePath());
}

void TestSettings::WriteConfigFile(const QString &serviceUrl, const QString &key, const QString &iconUrl)
{
    // QSettings creates the missing program folder under XDG_CONFIG_HOME when it writes.
    QSettings file(TServiceSettings::ConfigFilePath(), QSettings::IniFormat);
    file.setValue("ServiceUrl", serviceUrl);
    file.setValue("ServiceKey", key);
    file.setValue("IconUrl", iconUrl);
    // Writes the file now rather than at destruction, so that status() on the next line can report
    // a failed write.
    file.sync();
    QCOMPARE(file.status(), QSettings::NoError);
}

void TestSettings::sources_data()
{
    QTest::addColumn<bool>("withFile");
    // A null QByteArray leaves the variable unset, while an empty but non-null one sets it to
    // nothing; the rows below depend on this difference.
    QTest::addColumn<QByteArray>("envService");
    QTest::addColumn<QByteArray>("envKey");
    QTest::addColumn<QByteArray>("envIcon");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("keyFromEnvironment");

    QTest::newRow("nothing given: defaults and no key")
        << false << QByteArray() << QByteArray() << QByteArray()
        << "https://api.openweathermap.org" << QString() << "https://openweathermap.org" << false;
    QTest::newRow("file only, trailing slashes trimmed")
        << true << QByteArray() << QByteArray() << QByteArray()
        << "http://fichero.example:8080"
        << "0123456789abcdef0123456789abcdef"
        << "http://iconos.example" << false;
    QTest::newRow("environment wins over the file")
        << true << QByteArray("http://127.0.0.1:5000/") << QByteArray("fedcba9876543210fedcba9876543210")
        << QByteArray("http://127.0.0.1:5001")
        << "http://127.0.0.1:5000"
        << "fedcba9876543210fedcba9876543210"
        << "http://127.0.0.1:5001" << true;
    QTest::newRow("empty environment variable falls back to the file")
        << true << QByteArray("") << QByteArray("") << QByteArray("")
        << "http://fichero.example:8080"
        << "0123456789abcdef0123456789abcdef"
        << "http://iconos.example" << false;
    // A value made of spaces or tabs counts as not given, for the key as well as for both
    // addresses.
    QTest::newRow("blanks in the environment fall back to the file")
        << true << QByteArray(" ") << QByteArray(" \t ") << QByteArray("  ")
        << "http://fichero.example:8080"
        << "0123456789abcdef0123456789abcdef"
        << "http://iconos.example" << false;
}

void TestSettings::sources()
{
    QFETCH(bool, withFile);
    QFETCH(QByteArray, envService);
    QFETCH(QByteArray, envKey);
    QFETCH(QByteArray, envIcon);
    QFETCH(QString, service);
    QFETCH(QString, key);
    QFETCH(QString, icon);
    QFETCH(bool, keyFromEnvironment);

    if (withFile)
        WriteConfigFile("http://fichero.example:8080//", "0123456789abcdef0123456789abcdef", "http://iconos.example/");
    const auto setIfGiven = [](const char *name, const QByteArray &value) {
        // isNull() and not isEmpty(): QByteArray("") must still reach qputenv, or the row with
        // empty variables would only repeat the file-only row.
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
    // Tells where the key in use came from, not whether the variable exists: with
    // BRISORA_SERVICE_KEY set to blanks the key is the file's and this stays false.
    QCOMPARE(settings.keyFromEnvironment, keyFromEnvironment);
    QCOMPARE(settings.caFile, QString());
    QCOMPARE(settings.connectTo, QStringList());
}

void TestSettings::timeLimitsFromTheEnvironment()
{
    // The defaults, in milliseconds, are checked first, while init() has all three variables
    // unset. Load() is called anew for every check because it has to see the environment as it is
    // at that moment.
    QCOMPARE(TServiceSettings::Load().connectTimeoutMs, 15000);
    QCOMPARE(TServiceSettings::Load().stallTimeoutMs, 30000);
    QCOMPARE(TServiceSettings::Load().transferTimeoutMs, 60000);
    qputenv("BRISORA_CONNECT_TIMEOUT_MS", "250");
    // A negative limit is not accepted: the stall limit stays at its default of 30000, while the
    // valid values beside it, 250 and 4000, take effect independently.
    qputenv("BRISORA_STALL_TIMEOUT_MS", "-5");
    qputenv("BRISORA_TRANSFER_TIMEOUT_MS", "4000");
    QCOMPARE(TServiceSettings::Load().connectTimeoutMs, 250);
    QCOMPARE(TServiceSettings::Load().stallTimeoutMs, 30000);
    QCOMPARE(TServiceSettings::Load().transferTimeoutMs, 4000);
}

void TestSettings::settingsForTestsFromTheEnvironmentOnly()
{
    // A configuration file cannot turn them on.
    {
        // The inner block matters: QSettings writes its pending values when it is destroyed, so
        // the file is complete before Load() reads it.
        QSettings file(TServiceSettings::ConfigFilePath(), QSettings::IniFormat);
        file.setValue("CaFile", "/tmp/ca.pem");
        file.setValue("ConnectTo", "api.openweathermap.org:443:127.0.0.1:1");
    }
    QCOMPARE(TServiceSettings::Load().caFile, QString());
    QCOMPARE(TServiceSettings::Load().connectTo, QStringList());

    qputenv("BRISORA_CA_FILE", "/tmp/autoridad de pruebas.pem");
    // The list is split at commas, blanks around an entry are trimmed and empty entries dropped: "
    // a ,,b" gives "a" and "b", hence two entries below and not three.
    qputenv("BRISORA_TEST_CONNECT_TO", " api.openweathermap.org:443:127.0.0.1:4443 ,,openweathermap.org:443:127.0.0.1:4443");
    const TServiceSettings settings = TServiceSettings::Load();
    QCOMPARE(settings.caFile, QStringLiteral("/tmp/autoridad de pruebas.pem"));
    QCOMPARE(settings.connectTo, (QStringList{QStringLiteral("api.openweathermap.org:443:127.0.0.1:4443"),
                                              QStringLiteral("openweathermap.org:443:127.0.0.1:4443")}));
    // The settings only matter once they reach the HTTP client, so the test also follows them into
    // the options for icon downloads.
    const THttpClientOptions options = THttpClientOptions::ForIconDownload(settings);
    QCOMPARE(options.caFile, settings.caFile);
    QCOMPARE(options.connectTo, settings.connectTo);
    // Whoever starts the program with them hears of it.
    const QStringList warnings = settings.StartupWarnings(FConfigHome.filePath(QStringLiteral("ninguno.ini")));
    // The first of the three is the notice about the missing key, since the default service is in
    // use without one; mid(1) skips it and compares the two test settings in their fixed order.
    // The file name passed above does not exist, so no warning about permissions joins them.
    QCOMPARE(warnings.size(), 3);
    QCOMPARE(warnings.mid(1),
             (QStringList{QStringLiteral("Brisora: BRISORA_CA_FILE, un ajuste para pruebas, está en uso: los servidores "
                                         "HTTPS se comprueban con las autoridades de '/tmp/autoridad de pruebas.pem' y no "
                                         "con las del sistema."),
                          QStringLiteral("Brisora: BRISORA_TEST_CONNECT_TO, un ajuste para pruebas, está en uso: las "
                                         "conexiones van a otra dirección (api.openweathermap.org:443:127.0.0.1:4443, "
                                         "openweathermap.org:443:127.0.0.1:4443).")}));
}

// An address is live only with https, exactly this host, port 443 named or implied, and no path;
// scheme and host are compared without regard to case.
void TestSettings::liveService_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("live");
    QTest::newRow("the default") << "https://api.openweathermap.org" << true;
    QTest::newRow("capitals") << "HTTPS://API.OpenWeatherMap.ORG" << true;
    QTest::newRow("port 443 named") << "https://api.openweathermap.org:443" << true;
    QTest::newRow("another port") << "https://api.openweathermap.org:8443" << false;
    QTest::newRow("plain http") << "http://api.openweathermap.org" << false;
    QTest::newRow("another host") << "https://openweathermap.org" << false;
    // Guards against a comparison that only looks at how the address begins.
    QTest::newRow("a host ending like it") << "https://api.openweathermap.org.example" << false;
    QTest::newRow("the sample service") << "http://127.0.0.1:8080" << false;
    QTest::newRow("with a path") << "https://api.openweathermap.org/data" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettings::liveService()
{
    QFETCH(QString, address);
    QFETCH(bool, live);
    QCOMPARE(TServiceSettings::IsLiveService(address), live);
}

void TestSettings::startupWarnings_data()
{
    QTest::addColumn<QString>("fileName"); // empty: no configuration file
    QTest::addColumn<QString>("fileKey");
    // Permission bits in octal, as chmod takes them; rows without a file put 0, which is not used.
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("serviceUrl");
    QTest::addColumn<QString>("key");          // the key in use, from wherever it came
    QTest::addColumn<QStringList>("expected"); // "%1": the file's path as the shell takes it

    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString real = QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress);
    const QString local = QStringLiteral("http://127.0.0.1:8080");
    // "%1" stands twice in this text and a single arg() call fills both places.
    const QString readable = QStringLiteral("Aviso: el archivo de configuración %1 con la clave del servicio es "
                                            "legible por otros usuarios (chmod 600 %1).");
    const QString writable = QStringLiteral("Aviso: otros usuarios pueden cambiar el archivo de configuración %1 "
                                            "y con él adónde va la clave del servicio (chmod 600 %1).");
    const QString noKey = QStringLiteral("Brisora: no hay clave del servicio; la ventana la pedirá antes de la primera "
                                         "consulta (o ponga ServiceKey en %1 o BRISORA_SERVICE_KEY, vea README).");
    const QString ini = QStringLiteral("brisora.ini");

    QTest::newRow("key in a file of the owner only: nothing") << ini << key << 0600 << real << key << QStringList{};
    QTest::newRow("key in a file everyone reads") << ini << key << 0644 << real << key << QStringList{readable};
    QTest::newRow("key in a file the group reads") << ini << key << 0640 << local << key << QStringList{readable};
    // Mode 0604 gives the group nothing and others read access, so the two sets of bits have to be
    // looked at separately.
    QTest::newRow("key in a file others read, not the group") << ini << key << 0604 << real << key << QStringList{readable};
    // Mode 0666 would justify both warnings, but chmod 600 cures both, so only the one about
    // reading is expected.
    QTest::newRow("readable and writable: one line, the same cure") << ini << key << 0666 << real << key << QStringList{readable};
    // With no key in the file there is nothing to leak, and 0644 lets nobody else change it. The
    // local service needs no key either, so no line remains.
    QTest::newRow("readable file without a key: nothing") << ini << QString() << 0644 << local << QString() << QStringList{};
    // Mode 0622 lets others write but not read. The key is not in the file, yet whoever changes
    // the ServiceUrl there decides where it is sent.
    QTest::newRow("key from the environment, file others can change")
        << ini << QString() << 0622 << real << key << QStringList{writable};
    // Without a key there is none to send to the wrong place, so the write access of others goes
    // unmentioned here.
    QTest::newRow("no key anywhere, file others can change: only the missing key")
        << ini << QString() << 0666 << real << QString() << QStringList{noKey};
    QTest::newRow("real service without key, no file") << QString() << QString() << 0 << real << QString() << QStringList{noKey};
    // The missing key is reported for every spelling of the live service, in line with the rows of
    // liveService_data().
    QTest::newRow("real service spelled in capitals, without key")
        << QString() << QString() << 0 << QStringLiteral("HTTPS://API.OpenWeatherMap.org") << QString() << QStringList{noKey};
    QTest::newRow("real service with its port, without key")
        << QString() << QString() << 0 << QStringLiteral("https://api.openweathermap.org:443") << QString() << QStringList{noKey};
    QTest::newRow("own service without key: nothing") << QString() << QString() << 0 << local << QString() << QStringList{};
    QTest::newRow("path with blanks and a quote goes quoted")
        << QStringLiteral("mi config's.ini") << key << 0644 << real << key << QStringList{readable};
}

void TestSettings::startupWarnings()
{
    QFETCH(QString, fileName);
    QFETCH(QString, fileKey);
    QFETCH(int, fileMode);
    QFETCH(QString, serviceUrl);
    QFETCH(QString, key);
    QFETCH(QStringList, expected);

    const QString path = FConfigHome.filePath(fileName.isEmpty() ? QStringLiteral("ninguno.ini") : fileName);
    if (!fileName.isEmpty()) {
        {
            // The block ends the life of QSettings, and so writes the file, before chmod needs it
            // to exist and sets its final mode.
            QSettings file(path, QSettings::IniFormat);
            file.setValue("ServiceUrl", serviceUrl);
            if (!fileKey.isEmpty())
                file.setValue("ServiceKey", fileKey);
        }
        // An explicit chmod gives exactly the mode of the row, whatever umask the test runs under.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(fileMode)), 0);
    }
    // Filled by hand instead of through Load(), so a row can combine any key in use with any file,
    // such as a key from elsewhere beside a file without one.
    TServiceSettings settings;
    settings.serviceBaseAddress = serviceUrl;
    settings.serviceKey = key;

    QString shellPath = path;
    // Single quotes protect blanks in a shell, but a quote inside has to close them, be escaped
    // and open them again: "config's" becomes "config'\''s". Paths of the other rows are expected
    // bare.
    if (fileName.contains(u' '))
        shellPath = u'\'' + QString(path).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
    QStringList lines;
    for (const QString &line : expected)
        lines << line.arg(shellPath);
    const QStringList warnings = settings.StartupWarnings(path);
    QCOMPARE(warnings, lines);
    // Warnings end up in terminals and logs, so not even the first half of the key may show in
    // them.
    for (const QString &warning : warnings)
        QVERIFY2(!warning.contains(QStringLiteral("0123456789abcdef")), qPrintable(warning));
    // This file lies directly in the temporary folder, not at ConfigFilePath(), so cleanup() would
    // not remove it.
    QFile::remove(path);
}

// Marks a variable to be taken out of the environment, which the table keeps apart from one set to
// an empty value.
const QByteArray Unset = TScopedEnvironment::Unset;

void TestSettings::foldersFollowTheXdgRules_data()
{
    QTest::addColumn<QByteArray>("configHome"); // "{t}": a temporary folder; "<unset>"
    QTest::addColumn<QByteArray>("cacheHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("configFolder"); // the program's folders, "{app}" its name; empty: none
    QTest::addColumn<QString>("cacheFolder");

    QTest::newRow("absolute XDG values") << QByteArray("{t}/xdg-config") << QByteArray("{t}/xdg-cache")
                                         << QByteArray("{t}/casa") << "{t}/xdg-config/{app}"
                                         << "{t}/xdg-cache/{app}";
    QTest::newRow("XDG unset: under HOME") << Unset << Unset << QByteArray("{t}/casa") << "{t}/casa/.config/{app}"
                                           << "{t}/casa/.cache/{app}";
    QTest::newRow("XDG empty: under HOME") << QByteArray() << QByteArray() << QByteArray("{t}/casa")
                                           << "{t}/casa/.config/{app}"
                                           << "{t}/casa/.cache/{app}";
    QTest::newRow("relative XDG values count as unset") << QByteArray(".config") << QByteArray("cache")
                                                        << QByteArray("{t}/casa") << "{t}/casa/.config/{app}"
                                                        << "{t}/casa/.cache/{app}";
    // "./{t}" becomes "./" followed by an absolute path, which is still relative. "~/cache" is
    // relative too, because only a shell expands the tilde.
    QTest::newRow("XDG values that only start like a folder") << QByteArray("./{t}") << QByteArray("~/cache")
                                                              << QByteArray("{t}/casa") << "{t}/casa/.config/{app}"
                                                              << "{t}/casa/.cache/{app}";
    // HOME is only a fallback: with both XDG values absolute, its absence changes nothing.
    QTest::newRow("absolute XDG values, no HOME") << QByteArray("{t}/xdg-config") << QByteArray("{t}/xdg-cache") << Unset
                                                  << "{t}/xdg-config/{app}"
                                                  << "{t}/xdg-cache/{app}";
    // With no absolute path to start from the answer is an empty string, never a path relative to
    // the current folder.
    QTest::newRow("relative XDG values, no HOME") << QByteArray(".config") << QByteArray(".cache") << Unset << QString()
                                                  << QString();
    QTest::newRow("nothing at all") << Unset << Unset << Unset << QString() << QString();
    QTest::newRow("empty HOME") << Unset << Unset << QByteArray() << QString() << QString();
    QTest::newRow("relative HOME") << Unset << Unset << QByteArray("casa") << QString() << QString();
    // Simply joining "/" and "/.config" would give "//.config".
    QTest::newRow("HOME is the root folder: no doubled slash") << Unset << Unset << QByteArray("/") << "/.config/{app}"
                                                               << "/.cache/{app}";
    QTest::newRow("trailing slashes and dots cleaned") << QByteArray("{t}/xdg-config/./") << Unset
                                                       << QByteArray("{t}/casa//") << "{t}/xdg-config/{app}"
                                                       << "{t}/casa/.cache/{app}";
}

void TestSettings::foldersFollowTheXdgRules()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, cacheHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, configFolder);
    QFETCH(QString, cacheFolder);
    const QByteArray t = QFile::encodeName(FConfigHome.path());
    const QString app = QCoreApplication::applicationName();
    // The loop goes over pointers so that the fetched variables themselves change; an initializer
    // list of values would hold copies.
    for (QByteArray *value : {&configHome, &cacheHome, &home})
        value->replace("{t}", t);
    for (QString *folder : {&configFolder, &cacheFolder})
        folder->replace(QStringLiteral("{t}"), FConfigHome.path()).replace(QStringLiteral("{app}"), app);
    // Needs a name, as an unnamed temporary would be destroyed at the end of this statement,
    // before the checks below.
    const TScopedEnvironment environment({{"XDG_CONFIG_HOME", configHome}, {"XDG_CACHE_HOME", cacheHome}, {"HOME", home}});

    QCOMPARE(UserConfigFolder(), configFolder);
    QCOMPARE(UserCacheFolder(), cacheFolder);
    // Without a configuration folder the path must be empty too; appending the name regardless
    // would give "/brisora.ini" in the root folder.
    QCOMPARE(TServiceSettings::ConfigFilePath(),
             configFolder.isEmpty() ? QString() : configFolder + QStringLiteral("/brisora.ini"));
    // Without a file, the key asked for at the start serves this run only, and the terminal says so.
    TServiceSettings settings;
    settings.serviceBaseAddress = QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress);
    const QStringList warnings = settings.StartupWarnings();
    // The live service without a key gives exactly one line in every row; only its wording depends
    // on whether there is a folder to keep the key in.
    QCOMPARE(warnings.size(), 1);
    // Compares two truth values, so the phrase must appear when there is no configuration folder
    // and must be absent when there is one.
    QCOMPARE(warnings.at(0).contains(QStringLiteral("solo servir\u00E1 hasta que Brisora se cierre")), configFolder.isEmpty());
}

// A relative XDG_CONFIG_HOME with no HOME names no file: a brisora.ini that a relative path would
// find in the current folder is never read.
void TestSettings::relativeConfigHomeReadsNothingFromTheCurrentFolder()
{
    QTemporaryDir startedIn;
    QVERIFY(startedIn.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(startedIn.path()));
    // Declared after startedIn and therefore run before its destructor: the process leaves the
    // folder before it is deleted. It also runs when a failed check returns early, so later tests
    // keep their current folder.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    const TScopedEnvironment environment({{"XDG_CONFIG_HOME", "config"}, {"HOME", Unset}});
    // Exactly where a lookup would land if "config" were taken relative to the current folder, so
    // the test fails should that ever happen.
    const QString planted = startedIn.filePath(QStringLiteral("config/") + QCoreApplication::applicationName());
    QVERIFY(QDir().mkpath(planted));
    {
        QSettings file(planted + QStringLiteral("/brisora.ini"), QSettings::IniFormat);
        file.setValue("ServiceKey", "0123456789abcdef0123456789abcdef");
        file.setValue("ServiceUrl", "http://127.0.0.1:9");
    }

    // Both planted values differ from the defaults, so an empty key and the default address
    // together show that neither was read.
    const TServiceSettings settings = TServiceSettings::Load();
    QCOMPARE(settings.serviceKey, QString());
    QCOMPARE(settings.serviceBaseAddress, QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress));
}

// Provides main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
