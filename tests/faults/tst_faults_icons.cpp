// Whatever the icon code of an answer holds, whatever sits in the icon cache folder and whatever
// the image server sends: nothing is written outside the folder, nothing half-written stays in
// it, a display that cannot show its icon ends in the standard failure box, and the window goes on.

#include "app/hours/FrameHoras.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/FileContents.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Faults;

using TCacheSetup = std::function<void(TFaultWindow &)>;
Q_DECLARE_METATYPE(TCacheSetup)

namespace {

const QString Icon = QStringLiteral("03d");
const QString FolderVariable = QStringLiteral("BRISORA_FAULTS_FOLDER");

QByteArray WeatherWithIcon(const QByteArray &jsonCode)
{
    return Replaced(WeatherAnswer(), "\"icon\": \"03d\"", "\"icon\": \"" + jsonCode + '"');
}

// Every file, folder and link below `folder`, links not followed, as paths relative to it.
QStringList EntriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

QString DecoderBox()
{
    return FailureBox(QStringLiteral("Unable to read image data."));
}

// The box of a picture larger than any icon.
QString TooLargeBox(int width, int height)
{
    return FailureBox(QStringLiteral("La imagen mide %1 \u00D7 %2 p\u00EDxeles: un icono no pasa de 512 \u00D7 512.")
                          .arg(width)
                          .arg(height));
}

QString OpenFailureBox(const QString &path, const QString &reason)
{
    return FailureBox(QStringLiteral("Cannot open file \"%1\". %2.").arg(path, reason));
}

// The panel and page 0 with the whole Madrid reading, without its icon.
void ExpectPanelWithoutTheIcon(const TWindowView &view)
{
    QCOMPARE(view.city, QStringLiteral("Madrid"));
    QCOMPARE(view.temp, QStringLiteral("16 \u00BA"));
    QCOMPARE(view.description, QStringLiteral("nubes dispersas"));
    QVERIFY(!view.iconShown);
    QCOMPARE(view.humidity, QStringLiteral("Humedad del 63%"));
    QCOMPARE(view.wind, QStringLiteral("Velocidad del viento de 3.60 m/s"));
}

// ---- An icon folder that cannot be written ----------------------------------------------------

// Shows the current weather twice into an icon folder that cannot be written, then runs a city
// search; what the window did, one "key=value" per line.
QStringList UnwritableFolderScenario(const QString &folder)
{
    TFaultWindow window(TFaultWindow::TOptions{{}, folder});
    window.Click("Button3");
    window.Click("Button3");
    const TWindowView panel = window.View();
    window.Click("btnBuscarCiudad");
    return {QStringLiteral("boxes=") + window.Boxes().join(QStringLiteral(" // ")),
            QStringLiteral("icon-requests=%1").arg(window.RequestsTo("/img/w/")),
            QStringLiteral("entries=") + EntriesBelow(folder).join(u','),
            QStringLiteral("city=") + panel.city,
            QStringLiteral("humidity=") + panel.humidity,
            QStringLiteral("cities=") + window.View().cities.join(u';')};
}

// ---- A full disk ------------------------------------------------------------------------------

// Shows the current weather twice with an icon folder on a full file system, then runs a city
// search; what the window did, one "key=value" per line.
QStringList FullDiskScenario(const QString &folder)
{
    TFaultWindow window(TFaultWindow::TOptions{{}, folder});
    window.Click("Button3");
    window.Click("Button3");
    window.Click("btnBuscarCiudad");
    return {QStringLiteral("boxes=") + window.Boxes().join(QStringLiteral(" // ")),
            QStringLiteral("icon-requests=%1").arg(window.RequestsTo("/img/w/")),
            QStringLiteral("entries=") + EntriesBelow(folder).join(u','),
            QStringLiteral("cities=") + window.View().cities.join(u';')};
}

// ---- Large pictures -----------------------------------------------------------------------------

// One code for the panel and one for each of the 16 hour frames, all different.
QByteArray CitiesWithIcon(const QByteArray &code)
{
    return Replaced(CitiesAnswer(), "\"icon\": \"02d\"", "\"icon\": \"" + code + '"');
}

// City data with seventeen different icons, each a PNG of 5700 x 5700 pixels that Qt's own limit
// lets through; the peak resident memory of the command.
QStringList LargePicturesScenario()
{
    TFaultWindow window;
    QByteArray forecast = ForecastAnswer();
    int step = 0;
    for (qsizetype at = forecast.indexOf("\"icon\":\""); at >= 0 && step < 16; at = forecast.indexOf("\"icon\":\"", at + 1))
        forecast.replace(at + 8, 3, QByteArray("g") + QByteArray::number(step++).rightJustified(2, '0'));
    // The city search answered after the forecast has come: the command then fetches all its
    // icons together.
    TScriptedResponse cities = TScriptedResponse::Json(CitiesWithIcon("g16"));
    cities.delayMs = 200;
    window.Server().Route("/data/2.5/find", cities);
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(forecast));
    QByteArray picture = IconPng(QSize(5700, 5700));
    window.Server().Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, picture));
    const qsizetype pictureBytes = picture.size();
    picture.clear();
    ResetPeakResident();
    const qint64 before = PeakResidentKiB();
    window.Click("Button2");
    return {QStringLiteral("boxes=") + window.Boxes().join(QStringLiteral(" // ")),
            QStringLiteral("icon-requests=%1").arg(window.RequestsTo("/img/w/")),
            QStringLiteral("entries=") + EntriesBelow(window.IconFolder()).join(u','),
            QStringLiteral("picture-bytes=%1").arg(pictureBytes), QStringLiteral("before-kib=%1").arg(before),
            QStringLiteral("peak-kib=%1").arg(PeakResidentKiB())};
}

int RunChild()
{
    if (ChildScenario() == QLatin1String("full disk"))
        return RunAsChild([] { return FullDiskScenario(qEnvironmentVariable(qPrintable(FolderVariable))); });
    if (ChildScenario() == QLatin1String("large pictures")) {
        CapAddressSpace();
        return RunAsChild(LargePicturesScenario);
    }
    return RunAsChild([] { return UnwritableFolderScenario(qEnvironmentVariable(qPrintable(FolderVariable))); });
}

} // namespace

class TestFaultsIcons : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void iconCodeThatIsNoFileName_data();
    void iconCodeThatIsNoFileName();
    void emptyIconCodeFailsAsAMissingFile();
    void whatTheCacheHolds_data();
    void whatTheCacheHolds();
    void noFileAtTheIconPath_data();
    void noFileAtTheIconPath();
    void imageServerGivesNoIcon_data();
    void imageServerGivesNoIcon();
    void folderThatCannotBeWritten();
    void fullDisk();
    void overTheFileSizeLimit();
    void downloadsLeftByAKilledProgram_data();
    void downloadsLeftByAKilledProgram();
    void iconsDecodedOncePerView();
    void largePicturesForEveryIcon();
    void iconsOfACommandFetchedSideBySideOnce_data();
    void iconsOfACommandFetchedSideBySideOnce();
    void failureAtTheThirdIconEndsTheList_data();
    void failureAtTheThirdIconEndsTheList();

private:
    std::unique_ptr<TFaultWindow> FWindow;
};

void TestFaultsIcons::init()
{
    FWindow = std::make_unique<TFaultWindow>();
}

void TestFaultsIcons::cleanup()
{
    FWindow.reset();
}

void TestFaultsIcons::iconCodeThatIsNoFileName_data()
{
    QTest::addColumn<QByteArray>("jsonCode");
    QTest::addColumn<QString>("code");
    QTest::newRow("parent folder") << QByteArray("../x") << QStringLiteral("../x");
    QTest::newRow("slash") << QByteArray("a/b") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QByteArray("a\\\\b") << QStringLiteral("a\\b");
    QTest::newRow("dot") << QByteArray("03d.") << QStringLiteral("03d.");
    QTest::newRow("only dots") << QByteArray("..") << QStringLiteral("..");
    QTest::newRow("trailing line feed") << QByteArray("03d\\n") << QStringLiteral("03d\n");
    QTest::newRow("blank inside") << QByteArray("03 d") << QStringLiteral("03 d");
    QTest::newRow("full-width digits") << QByteArray("\xef\xbc\x90\xef\xbc\x93"
                                                     "d")
                                       << QStringLiteral("\uFF10\uFF13d");
    QTest::newRow("NUL character") << QByteArray("03d\\u0000") << QStringLiteral("03d") + QChar(0);
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestFaultsIcons::iconCodeThatIsNoFileName()
{
    QFETCH(QByteArray, jsonCode);
    QFETCH(QString, code);
    TFaultWindow &window = *FWindow;
    window.Server().Route("/data/2.5/weather", TScriptedResponse::Json(WeatherWithIcon(jsonCode)));

    window.Click("Button3");

    QCOMPARE(window.Boxes(), QStringList{MissingIconBox(window.CachePath(code))});
    QCOMPARE(window.RequestsTo("/img/w/"), 0);
    QCOMPARE(EntriesBelow(window.Root()), QStringList());
    ExpectPanelWithoutTheIcon(window.View());

    ExpectGoodRequestWorks(window);
}

// An empty icon code is not used either: in the panel and in every hour frame it names no file, so
// each display fails as for a missing file and shows its reading without an icon, and nothing is
// opened or fetched.
void TestFaultsIcons::emptyIconCodeFailsAsAMissingFile()
{
    TFaultWindow &window = *FWindow;
    window.Server().Route("/data/2.5/weather", TScriptedResponse::Json(WeatherWithIcon({})));
    QByteArray forecast = ForecastAnswer();
    forecast.replace("\"icon\":\"", "\"icon\":\"\",\"x\":\"");
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(forecast));
    window.Server().Route("/data/2.5/find", TScriptedResponse::Json(CitiesWithIcon({})));
    const QString box = MissingIconBox(window.CachePath(QString()));

    // The panel's display fails, which ends the command before its forecast.
    window.Click("Button2");
    QCOMPARE(window.Boxes(), QStringList{box});
    TWindowView view = window.View();
    QVERIFY(!view.iconShown);
    QCOMPARE(view.names.value(5), QStringLiteral("Sin icono del tiempo"));

    // The first hour frame's display fails, which ends the list there.
    window.Click("btnProxHoras");
    QCOMPARE(window.Boxes(), (QStringList{box, box}));
    view = window.View();
    QCOMPARE(view.hours.size(), 1);
    QVERIFY2(view.hours.first().endsWith(QStringLiteral(" -")) && !view.hours.first().contains(QStringLiteral("...")),
             qPrintable(view.hours.first()));
    QVERIFY(!view.hours.first().startsWith(u' '));

    window.Click("Button3");
    QCOMPARE(window.Boxes(), (QStringList{box, box, box}));
    QCOMPARE(window.RequestsTo("/img/w/"), 0);
    QCOMPARE(EntriesBelow(window.Root()), QStringList());
    view = window.View();
    ExpectPanelWithoutTheIcon(view);
    QCOMPARE(view.names.value(5), QStringLiteral("Sin icono del tiempo"));
    ExpectGoodRequestWorks(window);
}

void TestFaultsIcons::whatTheCacheHolds_data()
{
    QTest::addColumn<TCacheSetup>("setup");
    QTest::addColumn<QString>("box");               // "<missing>": the icon file is missing; "<decoder>": no PNG
    QTest::addColumn<int>("iconRequests");          // for the first display
    QTest::addColumn<QStringList>("entries");       // below the root afterwards
    QTest::addColumn<QString>("outsideFile");       // a file outside the folder, and ...
    QTest::addColumn<QByteArray>("outsideContent"); // ... what it holds afterwards
    QTest::addColumn<TCacheSetup>("repair");        // what the user does before the next good request, if anything

    const auto cacheFile = [](const QByteArray &content) {
        return TCacheSetup([content](TFaultWindow &window) {
            QDir().mkpath(window.IconFolder());
            QVERIFY(WriteBytes(window.CachePath(Icon), content));
        });
    };
    const QStringList cached{QStringLiteral("Temporal"), QStringLiteral("Temporal/03d.png")};
    QTest::newRow("empty file") << cacheFile({}) << QStringLiteral("<decoder>") << 0 << cached << QString()
                                << QByteArray() << TCacheSetup();
    QTest::newRow("truncated PNG") << cacheFile(IconPng().left(40)) << QStringLiteral("<decoder>") << 0 << cached
                                   << QString() << QByteArray() << TCacheSetup();
    QTest::newRow("an HTML page") << cacheFile("<html>404</html>") << QStringLiteral("<decoder>") << 0 << cached
                                  << QString() << QByteArray() << TCacheSetup();
    QTest::newRow("decompression bomb") << cacheFile(DecompressionBombPng()) << TooLargeBox(60000, 60000) << 0
                                        << cached << QString() << QByteArray() << TCacheSetup();
    QTest::newRow("a picture of 513 x 40") << cacheFile(IconPng(QSize(513, 40))) << TooLargeBox(513, 40) << 0
                                           << cached << QString() << QByteArray() << TCacheSetup();

    const QStringList outside{QStringLiteral("Temporal"), QStringLiteral("Temporal/03d.png"), QStringLiteral("fuera"),
                              QStringLiteral("fuera/secreto.txt")};
    QTest::newRow("link to a file outside the folder") << TCacheSetup([](TFaultWindow &window) {
        QDir().mkpath(window.IconFolder());
        QDir().mkpath(window.Root() + QStringLiteral("/fuera"));
        QVERIFY(WriteBytes(window.Root() + QStringLiteral("/fuera/secreto.txt"), "secreto"));
        QVERIFY(QFile::link(window.Root() + QStringLiteral("/fuera/secreto.txt"), window.CachePath(Icon)));
    }) << QStringLiteral("<decoder>") << 0 << outside << QStringLiteral("fuera/secreto.txt")
                                                       << QByteArray("secreto") << TCacheSetup();
    QTest::newRow("dangling link: replaced by the download") << TCacheSetup([](TFaultWindow &window) {
        QDir().mkpath(window.IconFolder());
        QDir().mkpath(window.Root() + QStringLiteral("/fuera"));
        QVERIFY(QFile::link(window.Root() + QStringLiteral("/fuera/nuevo.png"), window.CachePath(Icon)));
    }) << QString() << 1 << QStringList{QStringLiteral("Temporal"), QStringLiteral("Temporal/03d.png"), QStringLiteral("fuera")}
                                                             << QStringLiteral("fuera/nuevo.png") << QByteArray("<unreadable>") << TCacheSetup();
    QTest::newRow("link to a folder outside: replaced by the download") << TCacheSetup([](TFaultWindow &window) {
        QDir().mkpath(window.IconFolder());
        QDir().mkpath(window.Root() + QStringLiteral("/fuera"));
        QVERIFY(QFile::link(window.Root() + QStringLiteral("/fuera"), window.CachePath(Icon)));
    }) << QString() << 1 << QStringList{QStringLiteral("Temporal"), QStringLiteral("Temporal/03d.png"), QStringLiteral("fuera")}
                                                                        << QStringLiteral("fuera/03d.png") << QByteArray("<unreadable>") << TCacheSetup();

    QTest::newRow("a file where the cache folder should be") << TCacheSetup([](TFaultWindow &window) {
        QVERIFY(WriteBytes(window.IconFolder(), "no soy una carpeta"));
    }) << QStringLiteral("<not a directory>") << 0 << QStringList{QStringLiteral("Temporal")}
                                                             << QStringLiteral("Temporal")
                                                             << QByteArray("no soy una carpeta")
                                                             << TCacheSetup([](TFaultWindow &window) { QVERIFY(QFile::remove(window.IconFolder())); });
    QTest::newRow("a folder where the icon file should be") << TCacheSetup([](TFaultWindow &window) {
        QDir().mkpath(window.CachePath(Icon));
    }) << QStringLiteral("<is a directory>") << 0 << cached << QString()
                                                            << QByteArray() << TCacheSetup();
}

// A cache file that exists counts as the icon whatever it holds: it is never fetched again, and
// each display that cannot decode it fails.
void TestFaultsIcons::whatTheCacheHolds()
{
    QFETCH(TCacheSetup, setup);
    QFETCH(QString, box);
    QFETCH(int, iconRequests);
    QFETCH(QStringList, entries);
    QFETCH(QString, outsideFile);
    QFETCH(QByteArray, outsideContent);
    QFETCH(TCacheSetup, repair);
    TFaultWindow &window = *FWindow;
    setup(window);
    if (QTest::currentTestFailed())
        return;
    const QString path = window.CachePath(Icon);
    const QByteArray cachedBefore = QFileInfo(path).isFile() ? ReadBytes(path) : QByteArray();
    if (box == QLatin1String("<decoder>"))
        box = DecoderBox();
    else if (box == QLatin1String("<not a directory>"))
        box = OpenFailureBox(path, qt_error_string(ENOTDIR));
    else if (box == QLatin1String("<is a directory>"))
        box = OpenFailureBox(path, qt_error_string(EISDIR));

    window.Click("Button3");

    QCOMPARE(window.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(window.RequestsTo("/img/w/"), iconRequests);
    QCOMPARE(EntriesBelow(window.Root()), entries);
    if (!outsideFile.isEmpty())
        QCOMPARE(ReadBytes(window.Root() + u'/' + outsideFile), outsideContent);
    if (box.isEmpty()) {
        // The link is gone; the icon is a file of its own.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(ReadBytes(path), IconPng());
        QVERIFY(window.View().iconShown);
        QCOMPARE(window.View().humidity, QStringLiteral("Humedad del 63%"));
    } else {
        ExpectPanelWithoutTheIcon(window.View());
        if (QFileInfo(path).isFile())
            QCOMPARE(ReadBytes(path), cachedBefore);
        // The next display fails the same way; a file is not fetched again.
        window.Click("Button3");
        QCOMPARE(window.Boxes(), (QStringList{box, box}));
        QCOMPARE(window.RequestsTo("/img/w/"), iconRequests * 2);
    }

    if (repair)
        repair(window);
    ExpectGoodRequestWorks(window, "04d");
}

void TestFaultsIcons::noFileAtTheIconPath_data()
{
    QTest::addColumn<QString>("entry");       // what is made at the icon's path
    QTest::addColumn<QString>("found");       // what the box says stands there when no icon can replace it
    QTest::addColumn<QStringList>("outside"); // what lies outside the folder, untouched
    const QString pipe = QStringLiteral("una tuber\u00EDa con nombre (FIFO)");
    QTest::newRow("a pipe") << QStringLiteral("fifo") << pipe << QStringList();
    QTest::newRow("a link to a pipe outside") << QStringLiteral("link to fifo") << QStringLiteral("un enlace a ") + pipe
                                              << QStringList{QStringLiteral("fuera"), QStringLiteral("fuera/tuberia")};
    QTest::newRow("a socket") << QStringLiteral("socket") << QStringLiteral("un socket") << QStringList();
    QTest::newRow("a link to a socket outside") << QStringLiteral("link to socket")
                                                << QStringLiteral("un enlace a un socket")
                                                << QStringList{QStringLiteral("fuera"), QStringLiteral("fuera/socket")};
    QTest::newRow("a character device") << QStringLiteral("device") << QStringLiteral("un dispositivo de caracteres")
                                        << QStringList();
    QTest::newRow("a link to /dev/zero") << QStringLiteral("link to /dev/zero")
                                         << QStringLiteral("un enlace a un dispositivo de caracteres") << QStringList();
    QTest::newRow("a link to a folder outside") << QStringLiteral("link to folder")
                                                << QStringLiteral("un enlace a una carpeta")
                                                << QStringList{QStringLiteral("fuera")};
}

// Whatever stands at an icon's path that is no regular file is never opened in a way that waits
// or read: it counts as no icon, a download replaces it, and while none can, the box says what
// stands there.
void TestFaultsIcons::noFileAtTheIconPath()
{
    QFETCH(QString, entry);
    QFETCH(QString, found);
    QFETCH(QStringList, outside);
    TFaultWindow &window = *FWindow;
    const QString path = window.CachePath(Icon);
    const QString away = window.Root() + QStringLiteral("/fuera");
    QVERIFY(QDir().mkpath(window.IconFolder()));
    if (entry.startsWith(QLatin1String("link to")) && entry != QLatin1String("link to /dev/zero"))
        QVERIFY(QDir().mkpath(away));
    // A bound socket's file stays after the socket is closed.
    const auto makeSocket = [](const QString &at) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket < 0)
            return false;
        const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(at);
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), name.size());
        return ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    };
    if (entry == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (entry == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(away + QStringLiteral("/tuberia")).constData(), 0600), 0);
        QVERIFY(QFile::link(away + QStringLiteral("/tuberia"), path));
    } else if (entry == QLatin1String("socket")) {
        QVERIFY(makeSocket(path));
    } else if (entry == QLatin1String("link to socket")) {
        QVERIFY(makeSocket(away + QStringLiteral("/socket")));
        QVERIFY(QFile::link(away + QStringLiteral("/socket"), path));
    } else if (entry == QLatin1String("device")) {
        // The node of /dev/null, made where the icon should be; only a privileged user may.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("this user may not make a device node");
    } else if (entry == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (entry == QLatin1String("link to folder")) {
        QVERIFY(QFile::link(away, path));
    }
    const QStringList entries = QStringList{QStringLiteral("Temporal"), QStringLiteral("Temporal/03d.png")} + outside;
    QStringList sorted = entries;
    sorted.sort();

    // The image server has no icon: nothing can take the entry's place.
    window.Server().Route("/img/w/", TScriptedResponse::Make(404, "Not Found", {}, {}));
    window.Click("Button3");
    const QString box = FailureBox(QStringLiteral("No se pudo abrir el icono \"%1\": all\u00ED hay %2, no un archivo.").arg(path, found));
    QCOMPARE(window.Boxes(), QStringList{box});
    QCOMPARE(window.RequestsTo("/img/w/03d.png"), 1);
    QCOMPARE(EntriesBelow(window.Root()), sorted);
    ExpectPanelWithoutTheIcon(window.View());

    // Once the server has it, the icon replaces the entry; what lay outside stays as it was.
    window.Server().Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng()));
    window.Click("Button3");
    QCOMPARE(window.Boxes(), QStringList{box});
    QCOMPARE(window.RequestsTo("/img/w/03d.png"), 2);
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(ReadBytes(path), IconPng());
    QVERIFY(window.View().iconShown);
    QCOMPARE(window.View().humidity, QStringLiteral("Humedad del 63%"));
    QCOMPARE(EntriesBelow(window.Root()), sorted);
    if (entry == QLatin1String("link to fifo"))
        QVERIFY(QFileInfo::exists(away + QStringLiteral("/tuberia")) && !QFileInfo(away + QStringLiteral("/tuberia")).isFile());
    ExpectGoodRequestWorks(window, "04d");
}

void TestFaultsIcons::imageServerGivesNoIcon_data()
{
    QTest::addColumn<TScriptedResponse>("answer");
    QTest::addColumn<QString>("box"); // "<missing>": the download failed, and the icon file is missing

    const QString missing = QStringLiteral("<missing>");
    QTest::newRow("404") << TScriptedResponse::Make(404, "Not Found", {{"Content-Type", "text/html"}}, "<h1>404</h1>")
                         << missing;
    QTest::newRow("redirect, not followed") << TScriptedResponse::Redirect(302, "/img/w/03d@2x.png") << missing;
    TScriptedResponse cut = TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng());
    cut.closeAfterBodyBytes = 30;
    QTest::newRow("broken off in the middle of the body") << cut << missing;
    TScriptedResponse silence;
    silence.neverAnswer = true;
    QTest::newRow("never answers") << silence << missing;
    QTest::newRow("sends its icon one byte at a time")
        << Trickle("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 2000\r\n\r\n", "p") << missing;
    QTest::newRow("body over the size limit")
        << TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, QByteArray(AnswerLimitBytes + 1, 'p'))
        << missing;

    // A successful answer becomes the icon only when it is one: otherwise the display fails with
    // the decoder's reason.
    const auto success = [](const QByteArray &contentType, const QByteArray &body) {
        return TScriptedResponse::Make(200, "OK", {{"Content-Type", contentType}}, body);
    };
    QTest::newRow("a captive portal's page") << success("text/html", "<html>Portal cautivo</html>") << DecoderBox();
    // One host for data and icons, and an answer the server sent unasked on a kept-alive
    // connection: the next request gets the answer meant for the one before.
    QTest::newRow("the weather answer") << success("application/json", WeatherAnswer()) << DecoderBox();
    QTest::newRow("an empty body") << success("image/png", QByteArray()) << DecoderBox();
    QTest::newRow("half a PNG") << success("image/png", IconPng().left(IconPng().size() / 2)) << DecoderBox();
    QTest::newRow("a picture of 600 x 600") << success("image/png", IconPng(QSize(600, 600))) << TooLargeBox(600, 600);
}

// An answer of the image server that gives no icon leaves nothing behind, and the next display
// tries again.
void TestFaultsIcons::imageServerGivesNoIcon()
{
    QFETCH(TScriptedResponse, answer);
    QFETCH(QString, box);
    TFaultWindow &window = *FWindow;
    if (box == QLatin1String("<missing>"))
        box = MissingIconBox(window.CachePath(Icon));
    window.Server().Route("/img/w/", answer);

    window.Click("Button3");

    QCOMPARE(window.Boxes(), QStringList{box});
    QCOMPARE(window.RequestsTo("/img/w/03d.png"), 1);
    QCOMPARE(EntriesBelow(window.Root()), QStringList{QStringLiteral("Temporal")});
    ExpectPanelWithoutTheIcon(window.View());

    window.Click("Button3");
    QCOMPARE(window.Boxes(), (QStringList{box, box}));
    QCOMPARE(window.RequestsTo("/img/w/03d.png"), 2);
    QCOMPARE(EntriesBelow(window.Root()), QStringList{QStringLiteral("Temporal")});

    window.Server().Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng()));
    ExpectGoodRequestWorks(window);
    QCOMPARE(window.RequestsTo("/img/w/03d.png"), 3);
    QCOMPARE(ReadBytes(window.CachePath(Icon)), IconPng());
}

// File modes do not stop root: then the folder is tried by an unprivileged user in a child
// process, or under a read-only bind mount of its own mount namespace.
void TestFaultsIcons::folderThatCannotBeWritten()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString folder = base.filePath(QStringLiteral("Temporal"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    QStringList observed;
    QString how;
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly)) {
        how = QStringLiteral("in this process, folder mode 0555");
        observed = UnwritableFolderScenario(folder);
    } else {
        probe.close();
        probe.remove();
        const QString self = QCoreApplication::applicationFilePath();
        // The read-only mount first: another user may not be allowed to read the fixtures where
        // the tree was checked out.
        if (!QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
            how = QStringLiteral("under a read-only bind mount through unshare -m");
            observed = RunChildScenario(
                QStringLiteral("unwritable-folder"), QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\""),
                 QStringLiteral("sh"), folder, self},
                {{FolderVariable, folder}});
        }
        if (observed.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            how = QStringLiteral("as user 65534 through setpriv");
            observed = RunChildScenario(QStringLiteral("unwritable-folder"), QStringLiteral("setpriv"),
                                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                         QStringLiteral("--clear-groups"), QStringLiteral("--"), self},
                                        {{FolderVariable, folder}});
        }
        if (observed.isEmpty())
            QSKIP("This process writes into a folder of mode 0555 (root), and neither setpriv nor unshare -m "
                  "could run the test as another user or under a read-only mount.");
    }
    qInfo("icon folder made unwritable %s", qPrintable(how));

    // The box says the folder takes no file: a read-only mount in the system's words for it,
    // file modes in theirs.
    const QString box = FailureBox(QStringLiteral("No se pudo guardar el icono \"%1\": %2.")
                                       .arg(folder + QStringLiteral("/03d.png"),
                                            qt_error_string(how.contains(QLatin1String("read-only")) ? EROFS : EACCES)));
    QCOMPARE(observed, (QStringList{QStringLiteral("boxes=") + box + QStringLiteral(" // ") + box,
                                    QStringLiteral("icon-requests=0"), QStringLiteral("entries="),
                                    QStringLiteral("city=Madrid"), QStringLiteral("humidity=Humedad del 63%"),
                                    QStringLiteral("cities=Valencia, ES;Valencia, VE")}));
    QCOMPARE(EntriesBelow(folder), QStringList());
}

// The icon that cannot be stored for want of room says so, and the window goes on. The folder
// is a full file system of its own, in a mount namespace of the child's.
void TestFaultsIcons::fullDisk()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString folder = base.filePath(QStringLiteral("Temporal"));
    QVERIFY(QDir().mkdir(folder));
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("unshare (util-linux) is missing: no file system of its own to fill");
    const QString self = QCoreApplication::applicationFilePath();
    const QString fill = QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" && "
                                        "{ head -c 1048576 /dev/zero > \"$1/relleno\" 2>/dev/null; exec \"$2\"; }");
    QStringList observed;
    for (const QStringList &unshare : {QStringList{QStringLiteral("-m")}, QStringList{QStringLiteral("-r"), QStringLiteral("-m")}}) {
        observed = RunChildScenario(QStringLiteral("full disk"), QStringLiteral("unshare"),
                                    unshare + QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), fill, QStringLiteral("sh"), folder, self},
                                    {{FolderVariable, folder}});
        if (!observed.isEmpty())
            break;
    }
    if (observed.isEmpty())
        QSKIP("neither unshare -m nor unshare -r -m could mount a small file system here");

    const QString box = FailureBox(QStringLiteral("No se pudo guardar el icono \"%1\": %2.")
                                       .arg(folder + QStringLiteral("/03d.png"), qt_error_string(ENOSPC)));
    QCOMPARE(observed, (QStringList{QStringLiteral("boxes=") + box + QStringLiteral(" // ") + box,
                                    QStringLiteral("icon-requests=2"), QStringLiteral("entries=relleno"),
                                    QStringLiteral("cities=Valencia, ES;Valencia, VE")}));
}

// Under a file-size limit (ulimit -f 0) the icon that cannot be stored says why, as for a full
// disk, and the program goes on; once the limit is lifted the icon is stored and shown.
void TestFaultsIcons::overTheFileSizeLimit()
{
    TFaultWindow &window = *FWindow;
    struct rlimit fileSize {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &fileSize) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &fileSize); });
    struct rlimit none = fileSize;
    none.rlim_cur = 0;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
    window.Click("Button3");
    window.Click("btnBuscarCiudad");
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &fileSize) == 0);

    const TWindowView view = window.View();
    QCOMPARE(window.Boxes(), QStringList{FailureBox(QStringLiteral("No se pudo guardar el icono \"%1\": %2.")
                                                        .arg(window.CachePath(Icon), qt_error_string(EFBIG)))});
    ExpectPanelWithoutTheIcon(view);
    QCOMPARE(view.cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
    QCOMPARE(EntriesBelow(window.IconFolder()), QStringList());
    ExpectGoodRequestWorks(window);
    QCOMPARE(ReadBytes(window.CachePath(Icon)), IconPng());
}

void TestFaultsIcons::downloadsLeftByAKilledProgram_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a download of its own, left by a killed program") << ".download-a1B2c3"
                                                                     << "file" << true;
    QTest::newRow("a download that a running program holds") << ".download-Held01"
                                                             << "held" << false;
    QTest::newRow("five characters after the dash") << ".download-abcde"
                                                    << "file" << false;
    QTest::newRow("seven characters after the dash") << ".download-abcdefg"
                                                     << "file" << false;
    QTest::newRow("a dot among the six") << ".download-a1.2c3"
                                         << "file" << false;
    QTest::newRow("without the leading dot") << "download-a1B2c3"
                                             << "file" << false;
    QTest::newRow("a link of that name") << ".download-Link01"
                                         << "link" << false;
    QTest::newRow("a folder of that name") << ".download-Dir001"
                                           << "folder" << false;
    QTest::newRow("another user's") << ".download-Other1"
                                    << "other user" << false;
}

// Before its first download the cache removes what downloads a killed program left in the folder,
// and only those: the exact name a download takes, a regular file of this user's that no process
// holds.
void TestFaultsIcons::downloadsLeftByAKilledProgram()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString folder = base.filePath(QStringLiteral("Temporal"));
    QVERIFY(QDir().mkdir(folder));
    const QString left = folder + u'/' + name;
    const QString outside = base.filePath(QStringLiteral("fuera.png"));
    QVERIFY(WriteBytes(outside, IconPng().left(100)));
    int held = -1;
    const auto release = qScopeGuard([&] {
        if (held >= 0)
            ::close(held);
    });
    if (kind == u"link") {
        QVERIFY(QFile::link(outside, left));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(left));
    } else {
        QVERIFY(WriteBytes(left, IconPng().left(100)));
    }
    if (kind == u"held") {
        held = ::open(QFile::encodeName(left).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    } else if (kind == u"other user") {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QVERIFY(::chown(QFile::encodeName(left).constData(), 65534, 65534) == 0);
    }

    TFaultWindow window(TFaultWindow::TOptions{{}, folder});
    window.Click("Button3");
    QCOMPARE(window.Boxes(), QStringList());
    QVERIFY(window.View().iconShown);
    QStringList expected = {QStringLiteral("03d.png")};
    if (!removed)
        expected << name;
    expected.sort();
    QCOMPARE(EntriesBelow(folder), expected);
    QCOMPARE(ReadBytes(outside), IconPng().left(100));
}

// Within one view each code is decoded once and its picture shared by the frames that show it;
// the next view shows a file changed on disk anew, and the others as they were.
void TestFaultsIcons::iconsDecodedOncePerView()
{
    TFaultWindow &window = *FWindow;
    window.Click("btnProxHoras");
    const auto pictures = [&] {
        QMap<QString, QSet<qint64>> byCode;
        const QJsonArray steps = QJsonDocument::fromJson(ForecastAnswer()).object().value(QStringLiteral("list")).toArray();
        const QList<TfrHoras *> frames = HourFrames(window.Form());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QString code = steps.at(i)[QStringLiteral("weather")][0][QStringLiteral("icon")].toString();
            byCode[code].insert(frames.at(i)->imgTiempo->pixmap().cacheKey());
        }
        return byCode;
    };
    const QMap<QString, QSet<qint64>> first = pictures();
    QCOMPARE(first.size(), 8); // the first 16 steps of the recorded forecast show 8 codes
    QSet<qint64> all;
    for (const QSet<qint64> &keys : first) {
        QCOMPARE(keys.size(), 1);
        all += keys;
    }
    QCOMPARE(all.size(), first.size());
    QCOMPARE(window.Boxes(), QStringList());

    // A picture changed on disk shows in the next view.
    QVERIFY(WriteBytes(window.CachePath(QStringLiteral("10n")), IconPng(QSize(30, 20))));
    window.Click("btnProxHoras");
    const QMap<QString, QSet<qint64>> second = pictures();
    QCOMPARE(second.keys(), first.keys());
    for (auto it = second.begin(); it != second.end(); ++it) {
        QCOMPARE(it.value().size(), 1);
        QCOMPARE(it.value() == first.value(it.key()), it.key() != QStringLiteral("10n"));
    }
    for (TfrHoras *frame : HourFrames(window.Form())) {
        if (second.value(QStringLiteral("10n")).contains(frame->imgTiempo->pixmap().cacheKey()))
            QCOMPARE(frame->imgTiempo->pixmap().size(), QSize(30, 20));
    }
}

// Seventeen legal but absurdly large pictures cost no memory: the icons of the command are fetched
// side by side, each once, each refused before it is unpacked and not kept; the panel's ends the
// command.
void TestFaultsIcons::largePicturesForEveryIcon()
{
    const QStringList findings = RunChildScenario(QStringLiteral("large pictures"), QCoreApplication::applicationFilePath(), {});
    QVERIFY2(!findings.isEmpty(), "the child did not run");
    QCOMPARE(findings.mid(0, 3), (QStringList{QStringLiteral("boxes=") + TooLargeBox(5700, 5700),
                                              QStringLiteral("icon-requests=17"), QStringLiteral("entries=")}));
    const auto number = [&](const QString &key) {
        for (const QString &finding : findings)
            if (finding.startsWith(key + u'='))
                return finding.mid(key.size() + 1).toLongLong();
        return qint64(-1);
    };
    qInfo("a PNG of 5700 x 5700 in %lld bytes for each icon: peak resident %lld KiB, %lld KiB before the command",
          number(QStringLiteral("picture-bytes")), number(QStringLiteral("peak-kib")), number(QStringLiteral("before-kib")));
    if (UnderAddressSanitizer())
        QSKIP("resident memory under AddressSanitizer says nothing of the program's own");
    QVERIFY(number(QStringLiteral("before-kib")) > 0);
    QVERIFY(number(QStringLiteral("peak-kib")) - number(QStringLiteral("before-kib")) < 64 * 1024);
}

namespace {

// The recorded forecast with the icons of its steps taken from `codes` in turn.
QByteArray ForecastWithIcons(const QStringList &codes)
{
    QByteArray forecast = ForecastAnswer();
    int step = 0;
    for (qsizetype at = forecast.indexOf("\"icon\":\""); at >= 0; at = forecast.indexOf("\"icon\":\"", at + 1)) {
        const qsizetype start = at + 8;
        const qsizetype end = forecast.indexOf('"', start);
        forecast.replace(start, end - start, codes.at(step++ % codes.size()).toLatin1());
    }
    return forecast;
}

TScriptedResponse Delayed(TScriptedResponse response, int delayMs)
{
    response.delayMs = delayMs;
    return response;
}

} // namespace

void TestFaultsIcons::iconsOfACommandFetchedSideBySideOnce_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("findDelayMs"); // the city search answered after the forecast came
    QTest::newRow("next hours") << QByteArray("btnProxHoras") << 0;
    QTest::newRow("city data, the forecast in before the city search") << QByteArray("Button2") << 200;
}

// The icons a command needs and the cache does not hold go out together, each once however many
// frames show it (the panel's too); the frames then show them all.
void TestFaultsIcons::iconsOfACommandFetchedSideBySideOnce()
{
    QFETCH(QByteArray, button);
    QFETCH(int, findDelayMs);
    TFaultWindow &window = *FWindow;
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastWithIcons({"01d", "02d", "04d"})));
    window.Server().EnqueueFor("/data/2.5/find", Delayed(TScriptedResponse::Json(CitiesAnswer()), findDelayMs));
    TScriptedResponse held = TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng());
    held.untilReleased = true;
    window.Server().Route("/img/w/", held);
    // Released once all three are asked for: downloads one after the other would each wait for
    // the one before and never get there.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (window.RequestsTo("/img/w/") < 3)
            return;
        window.Server().Release();
        release.stop();
    });
    release.start(1);

    window.Click(button.constData());

    QCOMPARE(window.Boxes(), QStringList());
    for (const char *code : {"/img/w/01d.png", "/img/w/02d.png", "/img/w/04d.png"})
        QCOMPARE(window.RequestsTo(code), 1);
    const TWindowView view = window.View();
    QCOMPARE(view.hours.size(), 16);
    for (const QString &hour : view.hours)
        QVERIFY2(hour.endsWith(QStringLiteral(" icon")), qPrintable(hour));
    QCOMPARE(EntriesBelow(window.IconFolder()), (QStringList{"01d.png", "02d.png", "04d.png"}));
}

void TestFaultsIcons::failureAtTheThirdIconEndsTheList_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<TScriptedResponse>("answer");
    QTest::addColumn<QString>("box");
    const TScriptedResponse notFound = TScriptedResponse::Make(404, "Not Found", {{"Content-Type", "text/html"}}, "<h1>404</h1>");
    const TScriptedResponse page = TScriptedResponse::Make(200, "OK", {{"Content-Type", "text/html"}}, "<html>Portal</html>");
    for (const QByteArray &button : {QByteArray("btnProxHoras"), QByteArray("Button2")}) {
        QTest::newRow(button + ", 404") << button << notFound << QStringLiteral("missing");
        QTest::newRow(button + ", no picture") << button << page << DecoderBox();
    }
}

// The third frame's icon cannot be had while the others come with it: the list ends at that
// frame, whole but without its icon, with the one box, two points on the chart, and no file.
void TestFaultsIcons::failureAtTheThirdIconEndsTheList()
{
    QFETCH(QByteArray, button);
    QFETCH(TScriptedResponse, answer);
    QFETCH(QString, box);
    TFaultWindow &window = *FWindow;
    window.Server().Route("/data/2.5/forecast",
                          TScriptedResponse::Json(ForecastWithIcons({"01d", "02d", "50d", "04d", "01d"})));
    window.Server().Route("/img/w/50d.png", answer);

    window.Click(button.constData());

    const QString expectedBox = box == QLatin1String("missing") ? MissingIconBox(window.CachePath(QStringLiteral("50d"))) : box;
    QCOMPARE(window.Boxes(), QStringList{expectedBox});
    const TWindowView view = window.View();
    QCOMPARE(view.hours.size(), 3);
    QVERIFY2(view.hours.at(0).endsWith(QStringLiteral(" icon")), qPrintable(view.hours.at(0)));
    QVERIFY2(view.hours.at(1).endsWith(QStringLiteral(" icon")), qPrintable(view.hours.at(1)));
    QVERIFY2(view.hours.at(2).endsWith(QStringLiteral(" -")), qPrintable(view.hours.at(2)));
    QVERIFY(!view.hours.at(2).contains(QStringLiteral("lblNuves")));
    QCOMPARE(view.chartPoints, 2);
    QCOMPARE(window.RequestsTo("/img/w/50d.png"), 1);
    QVERIFY(!QFileInfo::exists(window.CachePath(QStringLiteral("50d"))));
    if (button == "Button2")
        QVERIFY(view.iconShown);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!ChildScenario().isEmpty())
        return RunChild();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFaultsIcons test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults_icons.moc"
