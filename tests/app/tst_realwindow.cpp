// The real window on an X server of its own (Xvfb) with a window manager (openbox), driven as a
// user drives it: xdotool sends keys, text and clicks through the X server (XTEST), and the window
// manager resizes the window as a user's drag asks it to.
#include "app/looks/StyleManager.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/FocusMark.h"
#include "tests/support/FormReader.h"
#include "tests/support/TestXSession.h"
#include "tests/support/XdotoolRun.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>

#include <QPainter>

#include <cmath>
#include <memory>
#include <utility>

using namespace Faults;

namespace {

// xdotool with `arguments` on this program's display; its standard output.
QString Xdotool(const QStringList &arguments)
{
    const TXdotoolRun run(arguments);
    if (!run.ok)
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(u' ')), qPrintable(run.errors));
    return run.output;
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
    void windowFitsTheScreen();
    void focusStandsOutInEveryLook_data();
    void focusStandsOutInEveryLook();
    void toolTipAndEditMenuInEveryLook_data();
    void toolTipAndEditMenuInEveryLook();

private:
    QString WindowId() const { return QString::number(FWindow->Form().winId()); }
    template <class T = QWidget>
    T *Widget(const char *name) const { return FWindow->Widget<T>(name); }
    // Gives the window the keyboard, as a click on its frame does.
    void Activate();
    void ClickOn(const QWidget *control, int button = 1);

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

void TestRealWindow::ClickOn(const QWidget *control, int button)
{
    // xdotool takes the screen's device pixels.
    const qreal scale = FWindow->Form().devicePixelRatioF();
    const QPoint centre = control->mapToGlobal(control->rect().center()) * scale;
    Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()), QStringLiteral("click"),
             QString::number(button)});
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

    // Asked for less than the minimum in one direction at a time: the window manager grants the
    // other one, so that the size it settles at can be waited for (a size it never grants would
    // hold "windowsize --sync" until its own time limit).
    for (const auto &[asked, granted] : {std::pair{QSize(300, 900), QSize(546, 900)}, std::pair{QSize(900, 300), QSize(900, 671)}}) {
        Xdotool({QStringLiteral("windowsize"), WindowId(), QString::number(qRound(asked.width() * scale)),
                 QString::number(qRound(asked.height() * scale))});
        QTRY_COMPARE(form.size(), granted);
        const QString geometry = Xdotool({QStringLiteral("getwindowgeometry"), WindowId()});
        QVERIFY2(geometry.contains(QStringLiteral("Geometry: %1x%2")
                                       .arg(qRound(granted.width() * scale))
                                       .arg(qRound(granted.height() * scale))),
                 qPrintable(geometry));
        for (const char *parent : {"pnlDatos", "pcResult"})
            QCOMPARE(CutOrOverlapping(Widget(parent)), QStringList());
        QCOMPARE(CutOrOverlapping(&form), QStringList());
    }

    Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), WindowId(), QString::number(qRound(700 * scale)),
             QString::number(qRound(800 * scale))});
    QTRY_COMPARE(form.size(), QSize(700, 800));
    QCOMPARE(Widget("pcResult")->geometry(), QRect(0, 800 - 343, 700, 343));
    QCOMPARE(CutOrOverlapping(&form), QStringList());
}

// The window on its screen: its smallest size leaves the window manager's frame on the screen's
// free area, and it opened within that area. On a screen with room (1600 x 1400 at once and twice
// scaled) that is the designed size, with no scroll bar. On one without (1280 x 1024 three times
// scaled, or with fonts at 200 dpi), the window opened as large as the area allows and scrolls: Tab brings each control
// it reaches into sight, and the wheel scrolls down to the pages' bottom edge.
void TestRealWindow::windowFitsTheScreen()
{
    TForm1 &form = FWindow->Form();
    const QSize designed(546, 671);
    // As the window manager sees them, in the screen's pixels: its free area, the window's frame,
    // its smallest size and where the window lies.
    const auto numbers = [](const QStringList &arguments, const QString &pattern) {
        QProcess tool;
        tool.start(arguments.first(), arguments.mid(1));
        tool.waitForFinished(30000);
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(QString::fromUtf8(tool.readAllStandardOutput()));
        QList<int> values;
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            values.append(match.captured(i).toInt());
        return values;
    };
    const QList<int> area = numbers({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")},
                                    QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    QCOMPARE(area.size(), 4);
    const QRect available(area[0], area[1], area[2], area[3]);
    QList<int> extents;
    QTRY_VERIFY((extents = numbers({QStringLiteral("xprop"), QStringLiteral("-id"), WindowId(), QStringLiteral("_NET_FRAME_EXTENTS")},
                                   QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")))
                    .size()
                == 4);
    const QMargins frame(extents[0], extents[2], extents[1], extents[3]);
    const QList<int> minimum = numbers({QStringLiteral("xprop"), QStringLiteral("-id"), WindowId(), QStringLiteral("WM_NORMAL_HINTS")},
                                       QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    QCOMPARE(minimum.size(), 2);
    QVERIFY2(available.size().shrunkBy(frame).expandedTo(QSize(minimum[0], minimum[1])) == available.size().shrunkBy(frame),
             qPrintable(QStringLiteral("smallest size %1x%2 with a frame of %3+%4, %5+%6 on a free area of %7x%8")
                            .arg(minimum[0])
                            .arg(minimum[1])
                            .arg(frame.left())
                            .arg(frame.right())
                            .arg(frame.top())
                            .arg(frame.bottom())
                            .arg(available.width())
                            .arg(available.height())));
    const auto framed = [&] {
        const QList<int> window = numbers({QStringLiteral("xwininfo"), QStringLiteral("-id"), WindowId()},
                                          QStringLiteral("Absolute upper-left X: +(-?\\d+)\\s+Absolute upper-left Y: +(-?\\d+)"
                                                         "[\\s\\S]*Width: (\\d+)\\s+Height: (\\d+)"));
        return window.size() == 4 ? QRect(window[0], window[1], window[2], window[3]).marginsAdded(frame) : QRect();
    };
    QTRY_VERIFY2(available.contains(framed()), qPrintable(QStringLiteral("the framed window %1,%2 %3x%4")
                                                              .arg(framed().x())
                                                              .arg(framed().y())
                                                              .arg(framed().width())
                                                              .arg(framed().height())));

    auto *horizontal = Widget<QScrollBar>("sbVentanaHorizontal");
    auto *vertical = Widget<QScrollBar>("sbVentanaVertical");
    const qreal scale = form.devicePixelRatioF();
    if (available.size().shrunkBy(frame) == available.size().shrunkBy(frame).expandedTo(designed * scale)) {
        QCOMPARE(form.minimumSize(), designed);
        QCOMPARE(form.size(), designed);
        QVERIFY(!horizontal->isVisible());
        QVERIFY(!vertical->isVisible());
        return;
    }
    // Opened as large as the free area allows, and no smaller than need be.
    QTRY_COMPARE(form.size(), form.minimumSize());
    QVERIFY(form.width() < designed.width() || form.height() < designed.height());
    // What the bars leave of the window: a bar shows where that is less than the designed size.
    const QRect view(0, 0, vertical->isVisible() ? vertical->x() : form.width(),
                     horizontal->isVisible() ? horizontal->y() : form.height());
    QCOMPARE(horizontal->isVisible(), view.width() < designed.width());
    QCOMPARE(vertical->isVisible(), view.height() < designed.height());
    const auto inSight = [&](const QWidget *control) {
        const QRect place(control->mapTo(&form, QPoint(0, 0)), control->size());
        // A control larger than the view shows from its top left corner.
        const bool larger = place.width() >= view.width() || place.height() >= view.height();
        return view.contains(place) || (larger && view.contains(place.topLeft()));
    };

    Widget("edtCiudad")->setFocus();
    QStringList reached;
    for (int i = 0; i < 12; ++i) {
        Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        QWidget *previous = reached.isEmpty() ? Widget("edtCiudad") : nullptr;
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != previous
                    && !reached.endsWith(QApplication::focusWidget()->objectName()));
        QWidget *focused = QApplication::focusWidget();
        reached.append(focused->objectName());
        QTRY_VERIFY2(inSight(focused), qPrintable(focused->objectName() + QStringLiteral(" is out of sight")));
    }
    // The tab order went round the window, to the pages' tab row below the first view and back up.
    QVERIFY2(reached.contains(QStringLiteral("qt_tabwidget_tabbar")) && reached.contains(QStringLiteral("btnBuscarCiudad")),
             qPrintable(reached.join(u' ')));

    // A turn of the wheel over the window's left edge, where no control takes it, scrolls the
    // window; the wheel over the bar scrolls it down to the end.
    auto *pages = Widget<QTabWidget>("pcResult");
    const int page = pages->currentIndex();
    const auto wheelDown = [&](QPoint at) {
        const QPoint pointer = form.mapToGlobal(at) * scale;
        Xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y()),
                 QStringLiteral("click"), QStringLiteral("5")});
    };
    vertical->setValue(0);
    wheelDown(QPoint(2, 4));
    QTRY_VERIFY(vertical->value() > 0);
    for (int turn = 0; turn < 100 && vertical->value() < vertical->maximum(); ++turn) {
        const int before = vertical->value();
        wheelDown(vertical->geometry().center());
        QTRY_VERIFY(vertical->value() > before);
    }
    QCOMPARE(vertical->value(), vertical->maximum());
    QCOMPARE(pages->mapTo(&form, QPoint(0, pages->height())).y(), view.height());
    QCOMPARE(pages->currentIndex(), page);
    QCOMPARE(FWindow->Boxes(), QStringList());
}

void TestRealWindow::toolTipAndEditMenuInEveryLook_data()
{
    QTest::addColumn<QString>("look");
    TStyleManager manager;
    for (const QString &look : manager.StyleNames())
        QTest::newRow(qPrintable(look)) << look;
}

// An edit box's tool tip and its context menu (opened by a right click) look in every look as
// they do when the skin's sheet is set the ordinary way, on a window of the same name that holds
// an edit box of the same name: the window gives its controls the sheet part by part.
void TestRealWindow::toolTipAndEditMenuInEveryLook()
{
    QFETCH(QString, look);
    TForm1 &form = FWindow->Form();
    FWindow->Styles().SetStyle(look);
    auto *edit = Widget<QLineEdit>("edtCiudad");
    // Paste is offered as the clipboard allows: the same for both menus.
    QGuiApplication::clipboard()->setText(QStringLiteral("Madrid,ES"));

    QWidget plain;
    plain.setObjectName(form.objectName());
    plain.setFont(form.font());
    plain.setStyleSheet(TStyleManager::CurrentStyleSheet());
    auto *twin = new QLineEdit(&plain);
    twin->setObjectName(edit->objectName());
    twin->setFont(edit->font());
    twin->setText(edit->text());
    twin->setGeometry(QRect(QPoint(10, 10), edit->size()));
    plain.resize(edit->width() + 20, edit->height() + 20);
    // Beside the real window where the screen has room, at twice the size too.
    const QRect screen = form.screen()->geometry();
    plain.move(screen.right() - plain.width() - 20, form.y() + 40);
    // A tool tip goes when a window is activated: the real window stays the active one.
    plain.setAttribute(Qt::WA_ShowWithoutActivating);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QVERIFY(QApplication::activeWindow() == &form);
    // Nor does the pointer lie where a tool tip comes up: a tip that it leaves goes.
    Xdotool({QStringLiteral("mousemove"), QString::number(qRound((screen.right() - 10) * form.devicePixelRatioF())),
             QString::number(qRound((screen.bottom() - 10) * form.devicePixelRatioF()))});

    // What the screen shows where a window of the program's own lies: a tool tip or a popup, each
    // above every other window.
    const auto shown = [](QWidget *window) { return Settled(window->screen(), 0, window->geometry()); };
    const auto toolTip = [&](QLineEdit *box) -> QImage {
        QToolTip::showText(box->mapToGlobal(QPoint(8, 4)), QStringLiteral("Ciudad y pa\u00EDs, como \"Vallclara,ES\""), box);
        QWidget *tip = nullptr;
        const auto findTip = [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->windowType() == Qt::ToolTip && window->isVisible())
                    tip = window;
            return tip && tip->windowHandle() && tip->windowHandle()->isExposed();
        };
        if (!QTest::qWaitFor(findTip))
            return {};
        const QImage picture = shown(tip);
        // Sent away and freed at once: hideText() would wait a moment first.
        const QPointer<QWidget> shownTip = tip;
        tip->hide();
        tip->deleteLater();
        return QTest::qWaitFor([shownTip] { return !shownTip || !shownTip->isVisible(); }) ? picture : QImage();
    };
    const auto editMenu = [&](QLineEdit *box) -> QImage {
        ClickOn(box, 3);
        if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
            return {};
        QWidget *menu = QApplication::activePopupWidget();
        if (!QTest::qWaitFor([menu] { return menu->windowHandle()->isExposed(); }))
            return {};
        const QImage picture = shown(menu);
        menu->close();
        return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }) ? picture : QImage();
    };

    const QImage skinnedTip = toolTip(edit);
    const QImage plainTip = toolTip(twin);
    QVERIFY(!skinnedTip.isNull() && !plainTip.isNull());
    QCOMPARE(skinnedTip, plainTip);
    const QImage skinnedMenu = editMenu(edit);
    const QImage plainMenu = editMenu(twin);
    QVERIFY(!skinnedMenu.isNull() && !plainMenu.isNull());
    QCOMPARE(skinnedMenu, plainMenu);
    QCOMPARE(FWindow->Boxes(), QStringList());
}

void TestRealWindow::focusStandsOutInEveryLook_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("control");
    for (const QString &look : TStyleManager().StyleNames())
        for (const char *control : {"btnBuscarCiudad", "edtCiudad", "pcResult", "cbxVclStyles", "sbHoras"})
            QTest::addRow("%s: %s", qPrintable(look), control) << look << QString::fromLatin1(control);
}

// Each look's focus indication on the real window, the focus moved by Tab: on the button, the edit
// box, the tab row, the skin box and the hour list, a line's worth of what focus changed stands
// 3:1 or more against the colour around it. With BRISORA_FOCUS_PICTURES set, the pictures (the
// place unfocused above, focused below) are written into that folder.
void TestRealWindow::focusStandsOutInEveryLook()
{
    QFETCH(QString, look);
    QFETCH(QString, control);
    TForm1 &form = FWindow->Form();
    FWindow->Styles().SetStyle(look);
    if (control == QLatin1String("sbHoras"))
        FWindow->Click("btnProxHoras");
    QWidget *target = Widget(control.toLatin1().constData());
    if (auto *pages = qobject_cast<QTabWidget *>(target))
        target = pages->findChild<QTabBar *>();
    // What the mark is measured on: the control, or the current tab of the tab row.
    QRect place = QRect(target->mapTo(&form, QPoint(0, 0)), target->size());
    if (auto *row = qobject_cast<QTabBar *>(target))
        place = QRect(target->mapTo(&form, row->tabRect(row->currentIndex()).topLeft()), row->tabRect(row->currentIndex()).size());
    // Around the control; the hour list's mark is drawn inside it, next to the tab row.
    const int margin = control == QLatin1String("sbHoras") ? 0 : 4;
    const QRect area = place.adjusted(-margin, -margin, margin, margin);
    QWindow *window = form.windowHandle();
    const auto grab = [&] { return Settled(window->screen(), form.winId(), area); };
    // The control before it in the tab order has the focus; Tab brings it to the control, as
    // the user moves it.
    const QHash<QString, const char *> before{{QStringLiteral("btnBuscarCiudad"), "cbxVclStyles"},
                                              {QStringLiteral("edtCiudad"), "Button2"},
                                              {QStringLiteral("pcResult"), "btnProxHoras"},
                                              {QStringLiteral("cbxVclStyles"), "pcResult"},
                                              {QStringLiteral("sbHoras"), "pcResult"}};
    Widget(before.value(control))->setFocus();
    const QImage unfocused = grab();
    Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_VERIFY(target->hasFocus());
    const QImage focused = grab();
    QCOMPARE(focused.size(), unfocused.size());

    const TFocusMark mark = MeasureFocusMark(unfocused, focused, place.size(), form.devicePixelRatioF());
    qInfo("%s, %s: %lld pixels of the mark stand 3:1 or more against %s around it (needed: %lld); commonest %s, %.2f:1",
          qPrintable(look), qPrintable(control), qlonglong(mark.markPixels), qPrintable(QColor(mark.surroundings).name()),
          qlonglong(mark.linePixels), qPrintable(QColor(mark.mark).name()), mark.contrast);
    if (const QString folder = qEnvironmentVariable("BRISORA_FOCUS_PICTURES"); !folder.isEmpty()) {
        QImage pair(unfocused.width(), unfocused.height() * 2 + 4, QImage::Format_RGB32);
        pair.fill(Qt::white);
        QPainter painter(&pair);
        painter.drawImage(0, 0, unfocused);
        painter.drawImage(0, unfocused.height() + 4, focused);
        painter.end();
        QDir().mkpath(folder);
        pair.save(QStringLiteral("%1/%2-%3.png").arg(folder, look.toLower().replace(u' ', u'-'), control));
    }
    QVERIFY2(mark.markPixels >= mark.linePixels, "too little of the focus mark stands 3:1 against what surrounds it");
}

int main(int argc, char *argv[])
{
    // The screen may be given (WINDOW_TEST_SCREEN, as Xvfb takes it): one too small for the window.
    const TTestXSession session("tst_realwindow", qEnvironmentVariable("WINDOW_TEST_SCREEN", QStringLiteral("1600x1400x24")),
                                TTestXSession::TManager::Openbox);
    if (!session.Runs())
        return 1;
    UseQtEventLoop();
    TRecordingDialogs failures;
    TBrisoraApplication application(argc, argv, failures);
    TestRealWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realwindow.moc"
