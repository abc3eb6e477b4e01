/*
 * Runs the main window against a scripted loopback server, reads back what it shows as one
 * comparable value, and runs selected cases in a child process. A test builds a TFaultWindow,
 * usually fills it through ShowEarlierData(), clicks buttons by name and compares View() with an
 * earlier view altered by the With… methods. Child cases go through RunChildScenario() in the
 * parent and RunAsChild() in the child, which agree on a "ready" line followed by one escaped line
 * per finding. The memory readers take their figures from /proc, and the answer builders derive
 * variants from recorded fixtures.
 */
#include "tests/faults/FaultHarness.h"

#include "app/hours/FrameHoras.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/CityList.h"
#include "app/window/UMain.h"
#include "service/WeatherRequests.h"

#include <QBackingStore>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Faults {

// ---- The view ---------------------------------------------------------------------------------

TWindowView TWindowView::WithNoDataPanel() const
{
    // Works on a copy, so the memo, hours, chart points, cities and page keep the values of the
    // view it is called on.
    TWindowView view = *this;
    view.city.clear();
    view.temp = view.tempMin = view.tempMax = NoValue;
    view.description = NoData;
    view.iconShown = false;
    view.humidity = QStringLiteral("Humedad: sin datos");
    view.pressure = QStringLiteral("Presi\u00F3n: sin datos");
    view.wind = QStringLiteral("Velocidad del viento: sin datos");
    // The chart is not part of the panel, so its name is carried over. value(6) gives an empty
    // string when the view holds fewer than seven names.
    const QString chart = view.names.value(6);
    view.names = QStringList{QString(), QStringLiteral("Temperatura: sin datos"),
                             QStringLiteral("Temperatura m\u00EDnima: sin datos"),
                             QStringLiteral("Temperatura m\u00E1xima: sin datos"), QString(),
                             QStringLiteral("Sin icono del tiempo"), chart};
    return view;
}

TWindowView TWindowView::WithNoHours() const
{
    TWindowView view = *this;
    view.hours.clear();
    view.chartPoints = 0;
    view.noHoursNotice = true;
    // A view that View() did not fill has no names, and writing index 6 of a shorter list would be
    // out of range.
    if (view.names.size() == 7)
        view.names[6] = EmptyChartName();
    return view;
}

QString EmptyChartName()
{
    return QStringLiteral("Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: sin datos");
}

TWindowView TWindowView::WithMemo(const QString &text) const
{
    TWindowView view = *this;
    view.memo = text;
    return view;
}

// Qt Test picks this overload up by argument-dependent lookup to print both views when a QCOMPARE
// of them fails.
char *toString(const TWindowView &view)
{
    // The cut comes before the line breaks are escaped, so the printed memo can run a little past
    // 60 characters.
    QString memo = view.memo.left(60);
    memo.replace(u'\n', QStringLiteral("\\n"));
    // Each arg() call fills the lowest numbers still open: nine values take %1 to %9, the next two
    // %10 and %11, and so on. %18 stands beside the chart points in the text but is filled in the
    // last call, so a new field must fit the order of the calls, not its place in the sentence.
    const QString text = QStringLiteral("memo \"%1\"%2 | panel \"%3\" %4 (%5..%6) \"%7\" icon %8 | %9 | %10 | %11 | hours %12 [%13%14] "
                                        "points %15%18 | cities [%16] | page %17 | names [%19]")
                             .arg(memo, view.memo.size() > 60 ? QStringLiteral("...") : QString(), view.city, view.temp, view.tempMin,
                                  view.tempMax, view.description, view.iconShown ? QStringLiteral("yes") : QStringLiteral("no"),
                                  view.humidity)
                             .arg(view.pressure, view.wind)
                             .arg(view.hours.size())
                             .arg(view.hours.isEmpty() ? QString() : view.hours.first(),
                                  view.hours.size() > 1 ? QStringLiteral(", ...") : QString())
                             .arg(view.chartPoints)
                             .arg(view.cities.join(QStringLiteral("; ")) + (view.noCitiesNotice ? QStringLiteral(" (none)") : QString()))
                             .arg(view.page)
                             .arg(view.noHoursNotice ? QStringLiteral(" (no data)") : QString(), view.names.join(QStringLiteral("; ")));
    // Qt Test releases the result with delete[], which matches the new[] inside qstrdup().
    return qstrdup(text.toUtf8().constData());
}

// ---- The window -------------------------------------------------------------------------------

TFaultWindow::TFaultWindow() : TFaultWindow(TOptions{}) {}

// The order matters: the server must exist before its address goes into the settings, and the
// settings, dialogs and styles before the form that is built from them.
TFaultWindow::TFaultWindow(const TOptions &options)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brisora"));
    // The heap and the file-size signal as the program sets them up at start.
    UseReturningHeap();
    IgnoreFileSizeSignal();
    WindowFonts::InstallSubstitutions();
    // The default locale belongs to the whole process. Fixing it keeps results independent of the
    // computer's own locale, and the destructor changes it again.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!FRoot.isValid())
        qFatal("TFaultWindow: no temporary folder: %s", qPrintable(FRoot.errorString()));
    // Only the path is formed here; filePath() does not create the folder.
    FIconFolder = options.iconFolder.isEmpty() ? FRoot.filePath(QStringLiteral("Temporal")) : options.iconFolder;

    FServer = std::make_unique<TScriptedHttpServer>();
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(CitiesAnswer()));
    FServer->Route("/data/2.5/weather", TScriptedResponse::Json(WeatherAnswer()));
    FServer->Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastAnswer()));
    FServer->Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng()));

    TServiceSettings settings;
    // Only the service address can be redirected. Icons come from the scripted server even then,
    // so RequestsTo("/img/w/") still counts them.
    settings.serviceBaseAddress = options.serviceBaseAddress.isEmpty() ? FServer->BaseUrl() : options.serviceBaseAddress;
    settings.iconBaseAddress = FServer->BaseUrl();
    settings.serviceKey = FakeKey;
    settings.connectTimeoutMs = ConnectLimitMs;
    settings.stallTimeoutMs = options.stallLimitMs;
    settings.transferTimeoutMs = options.transferLimitMs;
    settings.maxAnswerBytes = options.maxAnswerBytes;
    settings.caFile = options.caFile;
    settings.connectTo = options.connectTo;

    // The platform's own look: the skins play no part in how failures are handled.
    FStyles = std::make_unique<TStyleManager>(QStringLiteral(":/skins"),
                                              [this](const QString &text) { FDialogs.ShowStyleError(text); });
    FForm = std::make_unique<TForm1>(settings, FDialogs, *FStyles, FIconFolder);
    FForm->show();
    // A window that is not exposed only logs a warning, and the test goes on with it.
    if (!QTest::qWaitForWindowExposed(FForm.get()))
        qWarning("TFaultWindow: the window was not exposed");
}

// The form goes first, while the styles, servers, dialogs and temporary folder it was set up with
// still exist. The dialogs and the folder are members destroyed after this body.
TFaultWindow::~TFaultWindow()
{
    FForm.reset();
    FStyles.reset();
    FOtherServer.reset();
    FServer.reset();
    QLocale::setDefault(QLocale::c());
}

// Created at the first call and kept until the window is destroyed, so routes set by one call are
// still there at the next.
TScriptedHttpServer &TFaultWindow::OtherServer()
{
    if (!FOtherServer)
        FOtherServer = std::make_unique<TScriptedHttpServer>();
    return *FOtherServer;
}

QString TFaultWindow::OtherServerBaseUrl()
{
    return QStringLiteral("http://localhost:%1").arg(OtherServer().Port());
}

// The typed overload casts this result with static_cast, so the caller must name the control's
// real class; a wrong one is not noticed at run time.
QWidget *TFaultWindow::Widget(const char *name) const
{
    return Control(*FForm, name);
}

// Nothing waits after the click: callers read the view and the boxes straight away, which relies
// on the command having ended when mouseClick() returns.
void TFaultWindow::Click(const char *button)
{
    QTest::mouseClick(Widget<QPushButton>(button), Qt::LeftButton);
}

TWindowView TFaultWindow::View() const
{
    TWindowView view;
    // Reading the memo can be what makes its text, so View() may itself lead to a box, for
    // instance when memory is short. Compare Boxes() before or after it accordingly.
    view.memo = MemoText(*FForm);
    view.city = Widget<QLabel>("lblCiudad")->text();
    view.temp = Widget<QLabel>("lblTemp")->text();
    view.tempMin = Widget<QLabel>("lblTempMin")->text();
    view.tempMax = Widget<QLabel>("lblTempMax")->text();
    view.description = Widget<QLabel>("lblNuves")->text();
    view.iconShown = !Widget<QLabel>("imgTiempo")->pixmap().isNull();
    // This order fixes the indexes the other code relies on: 0 to 5 for the panel, 6 for the
    // chart. WithNoDataPanel() and WithNoHours() must change along with it.
    for (const char *name : {"lblCiudad", "lblTemp", "lblTempMin", "lblTempMax", "lblNuves", "imgTiempo", "Chart1"})
        view.names.append(Widget(name)->accessibleName());
    view.humidity = Widget<QLabel>("lblHumedad")->text();
    view.pressure = Widget<QLabel>("lblPresure")->text();
    view.wind = Widget<QLabel>("lblViento")->text();
    // Empty labels still take their place in the join. A frame with no day and no hour therefore
    // starts with two blanks, as NoDataHour does.
    for (const TfrHoras *frame : HourFrames(*FForm))
        view.hours.append(QStringList{frame->lblDia->text(), frame->lblHora->text(), frame->lblTemp->text(),
                                      frame->lblTempMin->text(), frame->lblTempMax->text(), frame->lblNuves->text(),
                                      frame->imgTiempo->pixmap().isNull() ? QStringLiteral("-") : QStringLiteral("icon")}
                              .join(u' '));
    view.chartPoints = int(TemperatureSeries(*FForm)->count());
    const auto *notice = FForm->findChild<QLabel *>(QStringLiteral("lblSinHoras"));
    // isHidden() looks at the label's own state, so the notice counts even while its tab page is
    // not in front; isVisible() would be false there. A missing label counts as no notice.
    view.noHoursNotice = notice && !notice->isHidden();
    const auto *list = Widget<TCityList>("lbCiudades");
    for (int i = 0; i < list->count(); ++i)
        view.cities.append(list->item(i)->text());
    view.noCitiesNotice = list->NoticeShown();
    view.page = Widget<QTabWidget>("pcResult")->currentIndex();
    return view;
}

// Gives a null image when the backing store does not paint into a QImage; the type check is what
// makes the cast below valid.
QImage TFaultWindow::Painted() const
{
    QPaintDevice *painted = FForm->backingStore()->paintDevice();
    if (painted->devType() != QInternal::Image)
        return {};
    return static_cast<QImage *>(painted)->convertToFormat(QImage::Format_RGB32);
}

// Counts requests to the main scripted server only; those to OtherServer() are not included.
int TFaultWindow::RequestsTo(const QByteArray &pathPrefix) const
{
    return FServer->RequestsTo(pathPrefix);
}

// A failed QCOMPARE returns from this method only, not from the test that called it, so callers
// check QTest::currentTestFailed() before going on.
void TFaultWindow::ShowEarlierData()
{
    // The order decides the end state: the search brings page 3 to the front, the next hours then
    // page 1, and the weather request last leaves its answer in the memo without changing the
    // page.
    Click("btnBuscarCiudad");
    Click("btnProxHoras");
    Click("Button3");
    const TWindowView view = View();
    QCOMPARE(FDialogs.Shown(), QStringList());
    QCOMPARE(view.cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
    // The recorded forecast has 40 steps, of which the window shows the first 16.
    QCOMPARE(view.hours.size(), 16);
    QCOMPARE(view.chartPoints, 16);
    QCOMPARE(view.city, QStringLiteral("Madrid"));
    QVERIFY(view.iconShown);
    QCOMPARE(view.memo, MemoTextOf(WeatherAnswer()));
    QCOMPARE(view.page, 1);
}

// ---- Child processes --------------------------------------------------------------------------

QString ChildScenario()
{
    return qEnvironmentVariable(ChildScenarioVariable);
}

// Blocks until the child ends. An empty list means that it did not start, ran out of time or never
// printed "ready", so callers test for that before looking up findings.
QStringList RunChildScenario(const QString &scenario, const QString &program, const QStringList &arguments,
                             const QMap<QString, QString> &environment)
{
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QString::fromLatin1(ChildScenarioVariable), scenario);
    // The caller's entries may replace inherited ones, but the platform and HOME are set after
    // them and XDG_RUNTIME_DIR is removed last, so a caller cannot change those three.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        childEnvironment.insert(it.key(), it.value());
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    childEnvironment.insert(QStringLiteral("HOME"), QDir::tempPath());
    childEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(childEnvironment);
    child.start(program, arguments);
    // Allows 10 seconds to start and two minutes to finish. After kill() the second wait lets the
    // process end before the QProcess is destroyed.
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    // Blank lines are dropped, so a finding that is an empty string would vanish; findings carry a
    // key such as "boxes=" even when their value is empty.
    QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The first line tells a child that reached RunAsChild() from a wrapper or program that failed
    // earlier and printed something else or nothing.
    if (lines.isEmpty() || lines.first() != QLatin1String("ready")) {
        qInfo("%s could not run the child: %s", qPrintable(program),
              qPrintable(QString::fromLocal8Bit(child.readAllStandardError()).trimmed()));
        return {};
    }
    lines.removeFirst();
    // A crash or a nonzero exit becomes one more finding at the end, so a test that compares the
    // last line or looks up a missing key fails visibly.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        lines.append(QStringLiteral("child-exit=%1 %2").arg(child.exitCode()).arg(QString::fromLocal8Bit(child.readAllStandardError())));
    for (QString &line : lines)
        line.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return lines;
}

int RunAsChild(const std::function<QStringList()> &scenario)
{
    std::printf("ready\n");
    // Output to a pipe is held in a buffer. Without this flush a crash inside the scenario would
    // lose "ready", and the parent would take it for a child that never ran.
    std::fflush(stdout);
    // Findings are printed only once the scenario has returned, so one that crashes reports none
    // of them. Line breaks are escaped to keep each finding on one line for the parent's split.
    for (QString line : scenario())
        std::printf("%s\n", qPrintable(line.replace(u'\n', QStringLiteral("\\n"))));
    std::fflush(stdout);
    return 0;
}

namespace {

// A line such as "VmHWM:    123456 kB" gives 123456: the key and colon are cut off, the blanks
// trimmed and the first word converted. The colon in the match keeps a key from matching a longer
// name that starts with it.
qint64 StatusKiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

qint64 PeakResidentKiB()
{
    return StatusKiB("VmHWM");
}

qint64 ResidentKiB()
{
    return StatusKiB("VmRSS");
}

qint64 AddressSpaceKiB()
{
    return StatusKiB("VmSize");
}

void CapAddressSpace()
{
    if (UnderAddressSanitizer())
        return;
    // 6 GiB. The cast comes before the shift because 6 shifted by 30 does not fit a 32-bit int.
    const rlim_t cap = rlim_t(6) << 30;
    // Both the soft and the hard limit are set. A scenario can still lower the soft one for a
    // while and raise it back, but an unprivileged process cannot go above this cap again.
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
}

// Where the file cannot be opened nothing changes, and PeakResidentKiB() goes on reporting the
// peak since the process started.
void ResetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Decided when the code is compiled. GCC defines the macro, while Clang answers through
// __has_feature; that test is nested because a compiler without __has_feature could not parse it
// in a shared condition.
bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// ---- Answers ----------------------------------------------------------------------------------

QByteArray WeatherAnswer()
{
    return ReadFixture(QStringLiteral("weather_madrid_es.json"));
}

QByteArray CitiesAnswer()
{
    return ReadFixture(QStringLiteral("find_valencia_es.json"));
}

QByteArray ForecastAnswer()
{
    return ReadFixture(QStringLiteral("forecast_madrid_es_40.json"));
}

// The searched texts must match the fixture to the blank. The temperature goes in unquoted and the
// city unescaped, so callers pass text that is already valid JSON: "21.3" gives "temp": 21.3. The
// minimum and maximum stay those of Madrid.
QByteArray WeatherAnswerFor(const QByteArray &city, const QByteArray &temperature, const QByteArray &icon)
{
    QByteArray answer = Replaced(WeatherAnswer(), "\"name\": \"Madrid\"", "\"name\": \"" + city + '"');
    answer = Replaced(answer, "\"temp\": 16.42", "\"temp\": " + temperature);
    return Replaced(answer, "\"icon\": \"03d\"", "\"icon\": \"" + icon + '"');
}

TScriptedResponse Trickle(const QByteArray &head, const QByteArray &piece)
{
    TScriptedResponse response;
    response.head = head;
    // 1000 / 4 gives a piece every 250 ms, so the stall limit is never reached between two pieces.
    response.pieceIntervalMs = StallLimitMs / 4;
    // 5 * 2000 / 250 gives 40 pieces, about 10 seconds against a transfer limit of 2. Both figures
    // come from the default limits, not from a window's TOptions.
    response.pieces = QList<QByteArray>(5 * TransferLimitMs / response.pieceIntervalMs, piece);
    return response;
}

TScriptedResponse JsonWithContentType(const QByteArray &body, const QByteArray &contentType)
{
    return TScriptedResponse::Make(200, "OK", {{"Content-Type", contentType}}, body);
}

void ExpectGoodRequestWorks(TFaultWindow &window, const QByteArray &icon)
{
    // Boxes from the fault under test may already be recorded, so only those added after this
    // point must be none.
    const qsizetype boxesBefore = window.Boxes().size();
    const QByteArray answer = WeatherAnswerFor("Toledo", "21.3", icon);
    // This route replaces the default weather answer, so later weather requests in the same window
    // get Toledo as well unless an answer is queued or the route is set again.
    window.Server().Route("/data/2.5/weather", TScriptedResponse::Json(answer));
    window.Click("Button3");
    QCOMPARE(window.Boxes().mid(boxesBefore), QStringList());
    const TWindowView view = window.View();
    QCOMPARE(view.city, QStringLiteral("Toledo"));
    // 21.3 is shown as a whole number; the humidity below is the fixture's own, which
    // WeatherAnswerFor() leaves as it is.
    QCOMPARE(view.temp, QStringLiteral("21 \u00BA"));
    QCOMPARE(view.humidity, QStringLiteral("Humedad del 63%"));
    QVERIFY(view.iconShown);
    QCOMPARE(view.memo, MemoTextOf(answer));
    QVERIFY(window.Form().isVisible());
}

} // namespace Faults
