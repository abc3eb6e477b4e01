#pragma once

// The real main window against scripted loopback servers, for the fault and bad-input tests:
// boxes recorded through the dialog seam, the icon cache in a temporary folder, short time limits
// and a small answer size limit so that every failure shows quickly.

#include "service/Settings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/FormReader.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestPictures.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QWidget;
class TForm1;
class TStyleManager;

namespace Faults {

// Limits the window under test runs with.
constexpr int ConnectLimitMs = 2000;
constexpr int StallLimitMs = 1000;
constexpr int TransferLimitMs = 2000;
constexpr qint64 AnswerLimitBytes = 1024 * 1024;

// What the window shows, read back from its controls.
struct TWindowView {
    QString memo;
    QString city, temp, tempMin, tempMax, description, humidity, pressure, wind;
    bool iconShown = false;
    // The accessible names of the panel's name, temperature, minimum, maximum, description and
    // icon, and of the chart.
    QStringList names;
    // "day hour temperature minimum maximum description icon|-" of each hour frame, top to bottom.
    QStringList hours;
    int chartPoints = 0;
    bool noHoursNotice = false; // the hour list says it has no data
    QStringList cities;
    bool noCitiesNotice = false; // the empty city list says that it has no city to show
    int page = 0;

    bool operator==(const TWindowView &other) const = default;
    // The same view with the panel as a reading without data shows it.
    TWindowView WithNoDataPanel() const;
    // The same view with the hour list as a forecast without data shows it.
    TWindowView WithNoHours() const;
    TWindowView WithMemo(const QString &text) const;
};
char *toString(const TWindowView &view);

class TFaultWindow {
public:
    struct TOptions {
        QString serviceBaseAddress; // empty: the scripted server
        QString iconFolder;         // empty: "Temporal" inside a fresh temporary folder
        int stallLimitMs = StallLimitMs;
        int transferLimitMs = TransferLimitMs;
        qint64 maxAnswerBytes = AnswerLimitBytes;
        // The settings for tests that reach an HTTPS double at the live addresses.
        QString caFile = {};
        QStringList connectTo = {};
    };

    TFaultWindow();
    explicit TFaultWindow(const TOptions &options);
    ~TFaultWindow();
    TFaultWindow(const TFaultWindow &) = delete;
    TFaultWindow &operator=(const TFaultWindow &) = delete;

    TScriptedHttpServer &Server() { return *FServer; }
    // A second server, reached under the name "localhost" (another host than 127.0.0.1).
    TScriptedHttpServer &OtherServer();
    QString OtherServerBaseUrl();
    const TRefusingPort &RefusingPort() const { return FRefusing; }

    TForm1 &Form() { return *FForm; }
    TStyleManager &Styles() { return *FStyles; }
    TRecordingDialogs &Dialogs() { return FDialogs; }
    // Every box shown, as "kind|title|text".
    QStringList Boxes() const { return FDialogs.Shown(); }
    QString Root() const { return FRoot.path(); }
    QString IconFolder() const { return FIconFolder; }
    QString CachePath(const QString &code) const { return FIconFolder + u'/' + code + QStringLiteral(".png"); }

    QWidget *Widget(const char *name) const;
    template <class T>
    T *Widget(const char *name) const { return static_cast<T *>(Widget(name)); }
    // Clicks a button by name, as the user does.
    void Click(const char *button);
    TWindowView View() const;
    // What the window has painted, in device pixels: its backing store, where what reaches the
    // screen is kept (the screen's grab of a scaled window covers only part of it here).
    QImage Painted() const;
    int RequestsTo(const QByteArray &pathPrefix) const;

    // City search, next hours and current weather by city from the scripted server: the list,
    // the hour page and the panel all hold data, the memo the current weather answer.
    void ShowEarlierData();

private:
    TRecordingDialogs FDialogs;
    QTemporaryDir FRoot;
    QString FIconFolder;
    std::unique_ptr<TScriptedHttpServer> FServer;
    std::unique_ptr<TScriptedHttpServer> FOtherServer;
    TRefusingPort FRefusing;
    std::unique_ptr<TStyleManager> FStyles;
    std::unique_ptr<TForm1> FForm;
};

// ---- Child processes --------------------------------------------------------------------------

// A test program runs some cases in a child process of its own: to watch its memory, or to run
// it as another user or in a mount namespace. The child is the test program itself (started
// directly or through a wrapper such as setpriv), with ChildScenarioVariable naming the case.
inline const char *const ChildScenarioVariable = "BRISORA_FAULTS_CHILD";
// The case this process is to run as a child; empty in the test program itself.
QString ChildScenario();
// Runs `program` with `arguments` as the child for `scenario`, with `environment` added to this
// process's, on the offscreen platform. The child prints "ready" and then one line per finding
// (line breaks inside a finding written as "\n"); these come back, empty when the child could
// not start as it should (what went wrong is logged).
QStringList RunChildScenario(const QString &scenario, const QString &program, const QStringList &arguments,
                             const QMap<QString, QString> &environment = {});
// In the child: prints "ready", runs the scenario and prints its findings as RunChildScenario
// reads them; returns the child's exit code.
int RunAsChild(const std::function<QStringList()> &scenario);
// Peak and current resident memory of this process in KiB (VmHWM and VmRSS), -1 when unknown.
qint64 PeakResidentKiB();
qint64 ResidentKiB();
// The address space this process has taken, in KiB (VmSize), -1 when unknown.
qint64 AddressSpaceKiB();
// Starts the peak anew from the memory resident now (Linux 4.0 and later).
void ResetPeakResident();
// Caps this process's address space far beyond what a case may cost, so that a case that goes
// wrong stops with an allocation failure instead of taking the machine's memory (not under
// AddressSanitizer, whose shadow memory needs the address space).
void CapAddressSpace();
// Whether this build runs under AddressSanitizer, whose shadow memory and quarantine make
// resident memory say nothing about the program's own needs.
bool UnderAddressSanitizer();

// ---- Answers ----------------------------------------------------------------------------------

// What a view shows in place of data it does not have.
inline const QString NoData = QStringLiteral("sin datos");
inline const QString NoValue = QStringLiteral("\u2013");
// An hour frame of a step the reader did not read whole, as TWindowView lists it.
inline const QString NoDataHour = QStringLiteral("  \u2013 \u2013 \u2013 sin datos -");
// The chart's name while it has no points.
QString EmptyChartName();

// The recorded answers the server gives by default.
QByteArray WeatherAnswer();  // Madrid, icon "03d"
QByteArray CitiesAnswer();   // Valencia ES, Valencia VE
QByteArray ForecastAnswer(); // 40 steps from Madrid

// The current weather answer for another city name, with its own temperature and icon.
QByteArray WeatherAnswerFor(const QByteArray &city, const QByteArray &temperature,
                            const QByteArray &icon = "03d");

// `head`, then `piece` again and again, one every quarter of a second (within the stall limit),
// for far longer than the transfer limit.
TScriptedResponse Trickle(const QByteArray &head, const QByteArray &piece);

// A JSON answer with headers of one's own choosing.
TScriptedResponse JsonWithContentType(const QByteArray &body, const QByteArray &contentType);

// The failed fetch, the request shown afterwards, and the good request that follows: after any
// of the faults the window must show a new answer as if nothing had happened.
// `icon` names a code whose cache file is fine (or missing, to be downloaded).
void ExpectGoodRequestWorks(TFaultWindow &window, const QByteArray &icon = "03d");

} // namespace Faults
