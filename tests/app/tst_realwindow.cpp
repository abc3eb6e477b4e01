// The real window on an X server of its own (Xvfb) with a window manager (openbox), driven as a
// user drives it: xdotool sends keys, text and clicks through the X server (XTEST), and the window
// manager resizes the window as a user's drag asks it to.
#include "BrisoraApplication.h"
#include "FaultHarness.h"
#include "FormReader.h"
#include "UMain.h"
#include "VirtualDisplay.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace Faults;

namespace {

// xdotool with `arguments` on this program's display; its standard output.
QString Xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(30000) || xdotool.exitCode() != 0)
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(u' ')), xdotool.readAllStandardError().constData());
    return QString::fromUtf8(xdotool.readAllStandardOutput());
}

// The controls of the layout a user sees: those the chart covers on purpose are left out.
const QStringList CoveredControls{QStringLiteral("Button1"), QStringLiteral("Button3"), QStringLiteral("edtTiempoCiudad"),
                                  QStringLiteral("edtLat"), QStringLiteral("edtLon")};

// Where the visible children of `parent` are cut by its edges or lie over one another.
QStringList CutOrOverlapping(const QWidget *parent)
{
    QStringList faults;
    QList<const QWidget *> shown;
    for (const QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (!widget || widget->isWindow() || !widget->isVisible() || CoveredControls.contains(widget->objectName()))
            continue;
        if (!parent->rect().contains(widget->geometry()))
            faults.append(widget->objectName() + QStringLiteral(" is cut"));
        for (const QWidget *other : std::as_const(shown))
            if (other->geometry().intersects(widget->geometry()))
                faults.append(other->objectName() + QStringLiteral(" and ") + widget->objectName() + QStringLiteral(" overlap"));
        shown.append(widget);
    }
    return faults;
}

bool WindowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
}

} // namespace

class TestRealWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typingIntoTheMemoAndTabbingOut();
    void enterOnEachFocusedButton_data();
    void enterOnEachFocusedButton();
    void shrinkingStopsAtTheMinimum();

private:
    QString WindowId() const { return QString::number(FWindow->Form().winId()); }
    template <class T = QWidget> T *Widget(const char *name) const { return FWindow->Widget<T>(name); }
    // Gives the window the keyboard, as a click on its frame does.
    void Activate();
    void ClickOn(const QWidget *control);

    std::unique_ptr<TFaultWindow> FWindow;
};

void TestRealWindow::init()
{
    FWindow = std::make_unique<TFaultWindow>();
    Activate();
}

void TestRealWindow::cleanup()
{
    FWindow.reset();
}

void TestRealWindow::Activate()
{
    Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), WindowId()});
    QVERIFY(QTest::qWaitForWindowActive(&FWindow->Form()));
}

void TestRealWindow::ClickOn(const QWidget *control)
{
    // xdotool takes the screen's device pixels.
    const qreal scale = FWindow->Form().devicePixelRatioF();
    const QPoint centre = control->mapToGlobal(control->rect().center()) * scale;
    Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

// The user clicks into the raw answer, types and edits there, and leaves it with Tab and Shift+Tab.
void TestRealWindow::typingIntoTheMemoAndTabbingOut()
{
    FWindow->Click("Button1");
    const QString answer = MemoText(FWindow->Form());
    QVERIFY(answer.size() > 10);
    Xdotool({QStringLiteral("key"), QStringLiteral("alt+r")});
    QTRY_COMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 2);
    auto *memo = Widget<QPlainTextEdit>("mmData");
    ClickOn(memo);
    QTRY_VERIFY(memo->hasFocus());

    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral(" nota: 17 grados")});
    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Home"), QStringLiteral("Delete")});
    // (xdotool types what the keyboard map has keys for: no accents here.)
    QTRY_COMPARE(MemoText(FWindow->Form()), answer.mid(1) + QStringLiteral(" nota: 17 grados"));

    Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_VERIFY(Widget<QComboBox>("cbxVclStyles")->hasFocus());
    Xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
    QTRY_VERIFY(memo->hasFocus());
    Xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
    QTRY_VERIFY(!memo->hasFocus());
    QCOMPARE(MemoText(FWindow->Form()), answer.mid(1) + QStringLiteral(" nota: 17 grados"));
    QCOMPARE(FWindow->Boxes(), QStringList());
}

void TestRealWindow::enterOnEachFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("key");
    const QList<std::pair<const char *, QByteArray>> buttons{
        {"btnBuscarCiudad", "/data/2.5/find?&q=Vallclara,ES&type=like"},
        {"Button2", "/data/2.5/find?&q=Vallclara,ES&units="},
        {"btnProxHoras", "/data/2.5/forecast?"},
        {"Button1", "/data/2.5/weather?lat="},
        {"Button3", "/data/2.5/weather?q=Hospitalet"}};
    for (const auto &[button, request] : buttons)
        QTest::addRow("%s, Enter", button) << QString::fromLatin1(button) << request << QStringLiteral("Return");
    QTest::newRow("btnBuscarCiudad, keypad Enter") << QStringLiteral("btnBuscarCiudad") << buttons[0].second
                                                   << QStringLiteral("KP_Enter");
}

// Enter on the focused button clicks it once, the buttons the chart covers included.
void TestRealWindow::enterOnEachFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, request);
    QFETCH(QString, key);
    Widget(button.toLatin1().constData())->setFocus();

    Xdotool({QStringLiteral("key"), key});

    QTRY_COMPARE(FWindow->RequestsTo(request), 1);
    // Only once.
    QTest::qWait(200);
    QCOMPARE(FWindow->RequestsTo(request), 1);
    QCOMPARE(FWindow->Boxes(), QStringList());
}

// The user drags the window smaller than it can be: it stops at its designed size, where every
// control is whole and none lies over another; it grows again as before.
void TestRealWindow::shrinkingStopsAtTheMinimum()
{
    TForm1 &form = FWindow->Form();
    const QSize designed(546, 671);
    QCOMPARE(form.minimumSize(), designed);
    FWindow->ShowEarlierData();
    const qreal scale = form.devicePixelRatioF();

    Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), WindowId(), QString::number(qRound(300 * scale)),
             QString::number(qRound(300 * scale))});
    QTest::qWait(300);
    QCOMPARE(form.size(), designed);
    const QString geometry = Xdotool({QStringLiteral("getwindowgeometry"), WindowId()});
    QVERIFY2(geometry.contains(QStringLiteral("Geometry: %1x%2").arg(qRound(546 * scale)).arg(qRound(671 * scale))),
             qPrintable(geometry));
    for (const char *parent : {"pnlDatos", "pcResult"})
        QCOMPARE(CutOrOverlapping(Widget(parent)), QStringList());
    QCOMPARE(CutOrOverlapping(&form), QStringList());

    Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), WindowId(), QString::number(qRound(700 * scale)),
             QString::number(qRound(800 * scale))});
    QTRY_COMPARE(form.size(), QSize(700, 800));
    QCOMPARE(Widget("pcResult")->geometry(), QRect(0, 800 - 343, 700, 343));
    QCOMPARE(CutOrOverlapping(&form), QStringList());
}

int main(int argc, char *argv[])
{
    TVirtualDisplay display(QStringLiteral("1600x1400x24"));
    if (display.Name().isEmpty()) {
        std::fprintf(stderr, "tst_realwindow: %s\n", qPrintable(display.Failure()));
        return 1;
    }
    qputenv("DISPLAY", display.Name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const char *tool : {"xdotool", "xprop", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "tst_realwindow: %s is missing (tools/deps.sh installs it)\n", tool);
            return 1;
        }
    QProcess windowManager;
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The manager announces itself on the root window once it runs.
    for (int i = 0; i < 200 && !WindowManagerRuns(); ++i)
        QThread::msleep(50);
    UseQtEventLoop();
    TRecordingDialogs failures;
    TBrisoraApplication application(argc, argv, failures);
    TestRealWindow test;
    const int result = QTest::qExec(&test, argc, argv);
    windowManager.terminate();
    windowManager.waitForFinished(5000);
    return result;
}

#include "tst_realwindow.moc"
