/*
 * Checks the window's rules as plain functions of numbers, sizes and rectangles, so no window is
 * ever created. Each test has a table whose rows give the arguments and the expected result, and
 * Qt Test runs the test once per row. The designed size of 546 x 671 runs through the layout
 * tests, with rows at that size, above it and below it.
 */
#include "app/window/WindowRules.h"

#include <QtTest>

// The rules of the window's events and layout.
class TestWindowRules : public QObject {
    Q_OBJECT

private slots:
    void enterKey_data();
    void enterKey();
    void pageChangeRunsNextHours_data();
    void pageChangeRunsNextHours();
    void resultPages_data();
    void resultPages();
    void rightGap_data();
    void rightGap();
    void rightAnchored_data();
    void rightAnchored();
    void fittedMinimumSize_data();
    void fittedMinimumSize();
    void scrolledView_data();
    void scrolledView();
    void offsetShowing_data();
    void offsetShowing();
};

void TestWindowRules::enterKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enter");
    // Qt reports the main key and the keypad key with different codes, and both have to count.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("a letter") << int(Qt::Key_X) << false;
    // Qt::Key_Return is 0x01000004, so a test against 13 would miss the real key.
    QTest::newRow("the virtual-key code of Enter is no Qt key") << 13 << false;
}

void TestWindowRules::enterKey()
{
    QFETCH(int, key);
    QFETCH(bool, enter);
    QCOMPARE(IsEnterKey(key), enter);
}

void TestWindowRules::pageChangeRunsNextHours_data()
{
    // The column is an int and not the page type so that it can also hold -1, the index QTabWidget
    // gives when it has no current page.
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("runs");
    QTest::newRow("current conditions") << int(PageCurrentWeather) << false;
    QTest::newRow("next hours") << int(PageHours) << true;
    QTest::newRow("answer") << int(PageAnswer) << false;
    QTest::newRow("cities") << int(PageCities) << false;
    QTest::newRow("no page") << -1 << false;
}

void TestWindowRules::pageChangeRunsNextHours()
{
    QFETCH(int, page);
    QFETCH(bool, runs);
    QCOMPARE(PageChangeRunsNextHours(page), runs);
}

// The pages keep a height of 343 and stay at the bottom over the full width. The top is the window
// height less 343: 671 gives 328 and 900 gives 557.
void TestWindowRules::resultPages_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("pages");
    QTest::newRow("designed size") << QSize(546, 671) << QRect(0, 328, 546, 343);
    QTest::newRow("wider and taller") << QSize(800, 900) << QRect(0, 557, 800, 343);
    // In a window of height 200 the top becomes 200 - 343 = -143. The pages run out above the
    // window instead of shrinking.
    QTest::newRow("lower than the pages") << QSize(300, 200) << QRect(0, -143, 300, 343);
}

void TestWindowRules::resultPages()
{
    QFETCH(QSize, window);
    QFETCH(QRect, pages);
    QCOMPARE(ResultPagesGeometry(window), pages);
}

// The gap is the window width less the control's left and width: 546 - 80 - 273 = 193.
// QRect::right() is one less than left plus width, so computing with it would give 194.
void TestWindowRules::rightGap_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QRect>("control");
    QTest::addColumn<int>("gap");
    QTest::newRow("skin box at design") << 546 << QRect(80, 84, 273, 21) << 193;
    QTest::newRow("caption at design") << 546 << QRect(28, 87, 46, 13) << 472;
    QTest::newRow("at the edge") << 546 << QRect(500, 0, 46, 13) << 0;
}

void TestWindowRules::rightGap()
{
    QFETCH(int, windowWidth);
    QFETCH(QRect, control);
    QFETCH(int, gap);
    QCOMPARE(RightGap(windowWidth, control), gap);
    // Anchored again at the same gap, the control stays where it was.
    QCOMPARE(RightAnchoredLeft(windowWidth, gap, control.width()), control.left());
}

// The reverse of the gap: left is the window width less gap and control width. Widening the window
// from 546 to 800 moves the box by the same 254, from 80 to 334.
void TestWindowRules::rightAnchored_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("rightGap");
    QTest::addColumn<int>("controlWidth");
    QTest::addColumn<int>("left");
    QTest::newRow("skin box at design") << 546 << 193 << 273 << 80;
    QTest::newRow("skin box, window widened") << 800 << 193 << 273 << 334;
    QTest::newRow("no gap") << 546 << 0 << 46 << 500;
    // 200 - 193 - 273 = -266. The left is not held at zero, so the gap on the right stays exact
    // even when the control leaves the window.
    QTest::newRow("window narrower than the control") << 200 << 193 << 273 << -266;
}

void TestWindowRules::rightAnchored()
{
    QFETCH(int, windowWidth);
    QFETCH(int, rightGap);
    QFETCH(int, controlWidth);
    QFETCH(int, left);
    QCOMPARE(RightAnchoredLeft(windowWidth, rightGap, controlWidth), left);
}

// Margins are given as left, top, right, bottom, so the frame of 1, 20, 1, 1 takes 2 from the
// width and 21 from the height. What remains is limited to the designed size, width and height
// separately.
void TestWindowRules::fittedMinimumSize_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("screen with room to spare") << QSize(1280, 1000) << QMargins(1, 20, 1, 1) << QSize(546, 671);
    QTest::newRow("exactly room for window and frame") << QSize(548, 692) << QMargins(1, 20, 1, 1) << QSize(546, 671);
    // 691 - 21 = 670, one below the designed height, while the width still fits and keeps its 546.
    QTest::newRow("one pixel short in height") << QSize(548, 691) << QMargins(1, 20, 1, 1) << QSize(546, 670);
    QTest::newRow("scaled three times on 1280 x 1024") << QSize(427, 341) << QMargins(1, 7, 1, 1) << QSize(425, 333);
    // Only the height is cut: 614 - 2 = 612 is limited to 546, but 491 - 11 = 480 is less than
    // 671.
    QTest::newRow("fonts at 200 dpi on 1280 x 1024") << QSize(614, 491) << QMargins(1, 10, 1, 1) << QSize(546, 480);
    // Empty margins take nothing away, so the whole free area counts until the frame can be
    // measured.
    QTest::newRow("frame not known yet") << QSize(427, 341) << QMargins() << QSize(427, 341);
    // The subtraction gives 0 and -11, and each is raised to 1 so that the size stays valid.
    QTest::newRow("a screen smaller than the frame") << QSize(2, 10) << QMargins(1, 20, 1, 1) << QSize(1, 1);
}

// The smallest window leaves its frame on the screen's free area, and is never larger than the
// designed size.
void TestWindowRules::fittedMinimumSize()
{
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, minimum);
    QCOMPARE(FittedMinimumSize(QSize(546, 671), available, frame), minimum);
}

// A bar is 15 thick and reduces the viewport in the other direction, which can make the second bar
// necessary. The content is the larger of viewport and designed size, again for each direction
// separately.
void TestWindowRules::scrolledView_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("horizontalBar");
    QTest::addColumn<bool>("verticalBar");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSize>("content");
    QTest::newRow("designed size") << QSize(546, 671) << false << false << QSize(546, 671) << QSize(546, 671);
    QTest::newRow("larger") << QSize(800, 900) << false << false << QSize(800, 900) << QSize(800, 900);
    // The height 500 is below 671 and calls for the vertical bar. The width left is 600 - 15 =
    // 585, still at least 546, so one bar is enough.
    QTest::newRow("lower, with room for the bar beside")
        << QSize(600, 500) << false << true << QSize(585, 500) << QSize(585, 671);
    // Here the vertical bar leaves 546 - 15 = 531, too narrow for the content, so the horizontal
    // bar follows and the height drops to 485. Deciding each bar from the window size alone would
    // miss it.
    QTest::newRow("lower at the designed width: the bar takes width")
        << QSize(546, 500) << true << true << QSize(531, 485) << QSize(546, 671);
    QTest::newRow("narrower, with room for the bar below")
        << QSize(400, 800) << true << false << QSize(400, 785) << QSize(546, 785);
    // The same effect the other way round: the horizontal bar leaves 671 - 15 = 656 of the height
    // and so brings in the vertical one.
    QTest::newRow("narrower at the designed height: the bar takes height")
        << QSize(400, 671) << true << true << QSize(385, 656) << QSize(546, 671);
    QTest::newRow("narrower and lower") << QSize(425, 333) << true << true << QSize(410, 318) << QSize(546, 671);
    // 561 - 15 = 546 fits exactly. One pixel less would need both bars.
    QTest::newRow("just wide enough beside a bar") << QSize(561, 500) << false << true << QSize(546, 500) << QSize(546, 671);
}

// Below the designed size the window gets the bars it needs, each taking room from the other
// direction; the controls are laid out for at least the designed size.
void TestWindowRules::scrolledView()
{
    QFETCH(QSize, window);
    QFETCH(bool, horizontalBar);
    QFETCH(bool, verticalBar);
    QFETCH(QSize, viewport);
    QFETCH(QSize, content);
    // The bar thickness is an argument, so the expected sizes do not depend on the widget style in
    // use.
    const TScrolledView view = ScrolledView(window, QSize(546, 671), 15);
    QCOMPARE(view.horizontalBar, horizontalBar);
    QCOMPARE(view.verticalBar, verticalBar);
    QCOMPARE(view.viewport, viewport);
    QCOMPARE(view.content, content);
}

// The target is in content coordinates and the offset is the content point at the view's top left.
// Each direction is handled separately, and one already in sight keeps its offset.
void TestWindowRules::offsetShowing_data()
{
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("shown");
    // A view of 400 x 300 over the content.
    QTest::newRow("already in sight") << QRect(50, 50, 100, 25) << QPoint(0, 0) << QPoint(0, 0);
    // The target ends at 500 + 25 = 525, so an offset of 525 - 300 = 225 puts its lower edge at
    // the bottom of the view.
    QTest::newRow("below the view") << QRect(50, 500, 100, 25) << QPoint(0, 0) << QPoint(0, 225);
    // Scrolling back lines up the near edge instead: the offset becomes the target's top, 20.
    QTest::newRow("above the view") << QRect(50, 20, 100, 25) << QPoint(0, 200) << QPoint(0, 20);
    QTest::newRow("right of the view") << QRect(450, 50, 100, 25) << QPoint(0, 0) << QPoint(150, 0);
    QTest::newRow("left of the view") << QRect(10, 50, 100, 25) << QPoint(100, 0) << QPoint(10, 0);
    // Both directions move at once, and only by the hidden part: 450 - 400 = 50 across and 305 -
    // 300 = 5 down.
    QTest::newRow("half out at the bottom right") << QRect(350, 280, 100, 25) << QPoint(0, 0) << QPoint(50, 5);
    // A target of 546 x 343 cannot fit into 400 x 300, so its start wins. Lining up its far edges
    // would give 146 and 393 and hide the top left corner.
    QTest::newRow("larger than the view: its top left") << QRect(0, 350, 546, 343) << QPoint(100, 0) << QPoint(0, 350);
}

// The focus moving to a control out of sight scrolls as little as brings it into view.
void TestWindowRules::offsetShowing()
{
    QFETCH(QRect, target);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, shown);
    QCOMPARE(OffsetShowing(target, QSize(400, 300), offset), shown);
}

// The sizes, rectangles and margins used here belong to QtCore, so the tests run without a GUI
// application or a display.
QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
