/*
 * Checks that a holder shown through ShowAtOnce reaches the screen exactly as its widgets paint,
 * and which widgets PaintsWithWidgetUnder accepts. Both screen tests share one course: show a
 * window, wait until it is painted, hide the holder, Fill it with new widgets, activate its
 * layout, call ShowAtOnce, wait again, then compare OnScreen with Rendered. That order matters,
 * because the new widgets must be placed and still unshown when ShowAtOnce runs. The last test
 * shows nothing and only puts a question about a single label.
 */
#include "app/window/ShowAtOnce.h"
#include "tests/support/UntilPainted.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// ShowAtOnce keeps fewer repaint requests than Qt makes: what the window then has on screen must
// still be what its widgets paint. The screen is the window's backing store, grabbed from the
// platform; it is compared with a fresh rendering of the same window.
class TestShowAtOnce : public QObject {
    Q_OBJECT

public:
    // Each value becomes a test row by itself, but it also needs its own case in Fill, which has
    // no default.
    enum TContent {
        LabelsInFilledFrames, // the hour list: frames with a background, labels without
        LabelsOnTheHolder,
        FilledLabels,
        OpaquePaintingWidget,
        LabelsInPlainWidgets,
        LabelWithAnEffect,
    };
    Q_ENUM(TContent)

private slots:
    void screenShowsWhatTheWidgetsPaint_data();
    void screenShowsWhatTheWidgetsPaint();
    void requestsWaitingElsewhereAreKept();
    void whichWidgetsPaintWithTheOneUnder_data();
    void whichWidgetsPaintWithTheOneUnder();
};

namespace {

// Fills all of its area in one colour and says so to Qt.
class TOpaqueSquare : public QWidget {
public:
    explicit TOpaqueSquare(const QColor &colour, QWidget *parent = nullptr) : QWidget(parent), FColour(colour)
    {
        // Qt then paints nothing beneath this widget first, so paintEvent has to cover the whole
        // of rect().
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(60, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), FColour); }

private:
    QColor FColour;
};

QLabel *Label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Labels that are placed by hand with move() have no layout to size them.
    label->adjustSize();
    return label;
}

QLabel *FilledLabel(const QString &text, const QColor &colour, QWidget *parent)
{
    QLabel *label = Label(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    // The palette's Window colour is painted as a background only with this on.
    label->setAutoFillBackground(true);
    return label;
}

// The holder must already have a QVBoxLayout, since the cast is not checked, and it becomes the
// parent of what is added. Fill it while it is hidden: children created under a hidden parent
// appear together with it, whereas under a visible one they would each wait for a show of their
// own.
void Fill(QWidget &holder, TestShowAtOnce::TContent content)
{
    auto *layout = static_cast<QVBoxLayout *>(holder.layout());
    for (int i = 0; i < 4; ++i) {
        const QString text = QStringLiteral("Fila %1 ▲ 21 º").arg(i);
        switch (content) {
        case TestShowAtOnce::LabelsInFilledFrames: {
            auto *frame = new QFrame(&holder);
            frame->setFixedHeight(40);
            frame->setAutoFillBackground(true);
            QPalette palette = frame->palette();
            palette.setColor(QPalette::Window, QColor(250, 240, 200));
            frame->setPalette(palette);
            Label(text, frame)->move(10, 4);
            Label(QStringLiteral("%1 º").arg(10 + i), frame)->move(150, 20);
            auto *line = new QFrame(frame);
            // Rows 38 and 39, the last two of the frame's 40.
            line->setGeometry(0, 38, 300, 2);
            line->setAutoFillBackground(true);
            // A palette made from one button colour uses it for Window too, so the fill is black.
            line->setPalette(QPalette(Qt::black));
            layout->addWidget(frame);
            break;
        }
        case TestShowAtOnce::LabelsOnTheHolder:
            layout->addWidget(Label(text, &holder));
            break;
        case TestShowAtOnce::FilledLabels:
            // Each row has its own colour, from (0, 200, 255) for i = 0 to (120, 200, 135) for i =
            // 3, so a row painted in another's place shows up in the comparison.
            layout->addWidget(FilledLabel(text, QColor(40 * i, 200, 255 - 40 * i), &holder));
            break;
        case TestShowAtOnce::OpaquePaintingWidget:
            layout->addWidget(new TOpaqueSquare(QColor(200, 30 * i, 30), &holder));
            break;
        // The plain widget fills nothing, so its first label needs the background from further
        // down, while the green one beside it brings its own.
        case TestShowAtOnce::LabelsInPlainWidgets: {
            auto *plain = new QWidget(&holder);
            plain->setFixedHeight(30);
            Label(text, plain)->move(20, 5);
            FilledLabel(QStringLiteral("%1").arg(i), Qt::green, plain)->move(200, 5);
            layout->addWidget(plain);
            break;
        }
        case TestShowAtOnce::LabelWithAnEffect: {
            QLabel *label = FilledLabel(text, Qt::red, &holder);
            // The effect's default opacity is 0.7, so the red mixes with whatever was painted
            // under the label.
            label->setGraphicsEffect(new QGraphicsOpacityEffect(label));
            layout->addWidget(label);
            break;
        }
        }
    }
}

QImage OnScreen(QWidget &window)
{
    // Images of different formats never compare equal, so this and Rendered convert to the same
    // one.
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Rendered(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestShowAtOnce::screenShowsWhatTheWidgetsPaint_data()
{
    QTest::addColumn<TContent>("content");
    const QMetaEnum contents = QMetaEnum::fromType<TContent>();
    for (int i = 0; i < contents.keyCount(); ++i)
        QTest::newRow(contents.key(i)) << TContent(contents.value(i));
}

void TestShowAtOnce::screenShowsWhatTheWidgetsPaint()
{
    QFETCH(TContent, content);
    QWidget window;
    window.resize(320, 240);
    auto *holder = new QWidget(&window);
    holder->setGeometry(0, 0, 320, 240);
    new QVBoxLayout(holder);
    // What the holder showed before: other widgets, in other colours, where the new ones go.
    for (int i = 0; i < 4; ++i)
        holder->layout()->addWidget(FilledLabel(QStringLiteral("antes %1").arg(i), Qt::magenta, holder));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    UntilPainted();
    // Screen and rendering have to agree before the change, or a later difference would say
    // nothing about ShowAtOnce.
    QCOMPARE(OnScreen(window), Rendered(window));

    // Hidden and painted so, the holder's area asks for no repaint of its own any more: the new
    // widgets are on screen only through the repaints their showing asks for.
    holder->hide();
    UntilPainted();
    // Direct children only: each deletes its own children, and a recursive list would delete those
    // twice. The layout is no widget, so it stays for Fill.
    qDeleteAll(holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    Fill(*holder, content);
    // Places the widgets now rather than when a posted layout request is handled.
    holder->layout()->activate();
    ShowAtOnce(*holder);
    QVERIFY(holder->isVisible());
    UntilPainted();
    const QImage rendered = Rendered(window);
    QVERIFY(rendered.pixelColor(5, 5) != QColor(Qt::magenta));
    QCOMPARE(OnScreen(window), rendered);
}

// A widget shown elsewhere in the window just before, its repaint request still waiting, is
// painted as well: only the requests of the holder's own widgets are dropped.
void TestShowAtOnce::requestsWaitingElsewhereAreKept()
{
    QWidget window;
    window.resize(320, 240);
    auto *holder = new QWidget(&window);
    holder->setGeometry(0, 0, 320, 120);
    new QVBoxLayout(holder);
    auto *elsewhere = new QWidget(&window);
    elsewhere->setGeometry(0, 120, 320, 120);
    QLabel *shownBefore = FilledLabel(QStringLiteral("mostrada antes"), Qt::cyan, elsewhere);
    shownBefore->move(10, 10);
    // Hidden explicitly, so showing the window leaves it hidden.
    shownBefore->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    holder->hide();
    UntilPainted();
    QCOMPARE(OnScreen(window), Rendered(window));

    Fill(*holder, LabelsInFilledFrames);
    holder->layout()->activate();
    // No events may be processed between this and ShowAtOnce, or the label would be painted
    // beforehand and the test would prove nothing.
    shownBefore->show();
    ShowAtOnce(*holder);
    UntilPainted();
    const QImage rendered = Rendered(window);
    // The label at (10, 10) in a parent at (0, 120) starts at (10, 130) in the window, so the
    // pixel read is (11, 131). Without this check, two images that both lack the label would pass.
    QCOMPARE(rendered.pixelColor(shownBefore->geometry().translated(elsewhere->pos()).topLeft() + QPoint(1, 1)), QColor(Qt::cyan));
    QCOMPARE(OnScreen(window), rendered);
}

void TestShowAtOnce::whichWidgetsPaintWithTheOneUnder_data()
{
    // The word picks the branch of the test that changes the label, so the two must be spelled
    // alike.
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("paintsWithWidgetUnder");
    QTest::newRow("plain label") << "" << true;
    QTest::newRow("background filled") << "fill" << false;
    QTest::newRow("opaque painting") << "opaque" << false;
    QTest::newRow("paints on screen") << "onscreen" << false;
    QTest::newRow("window of its own") << "native" << false;
    QTest::newRow("effect") << "effect" << false;
    QTest::newRow("top-level window") << "window" << false;
}

void TestShowAtOnce::whichWidgetsPaintWithTheOneUnder()
{
    QFETCH(QString, setUp);
    QFETCH(bool, paintsWithWidgetUnder);
    // Never shown, so the answer depends on how the label is set up and not on any painting.
    QWidget parent;
    auto *label = new QLabel(QStringLiteral("texto"), &parent);
    if (setUp == "fill")
        label->setAutoFillBackground(true);
    else if (setUp == "opaque")
        label->setAttribute(Qt::WA_OpaquePaintEvent);
    else if (setUp == "onscreen")
        label->setAttribute(Qt::WA_PaintOnScreen);
    else if (setUp == "native")
        label->setAttribute(Qt::WA_NativeWindow);
    else if (setUp == "effect")
        label->setGraphicsEffect(new QGraphicsOpacityEffect(label));
    else if (setUp == "window")
        label->setWindowFlag(Qt::Window);
    QCOMPARE(PaintsWithWidgetUnder(*label), paintsWithWidgetUnder);
}

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(TestShowAtOnce)
#include "tst_showatonce.moc"
