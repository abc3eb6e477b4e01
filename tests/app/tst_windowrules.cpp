#include "app/WindowRules.h"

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
};

void TestWindowRules::enterKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enter");
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("a letter") << int(Qt::Key_X) << false;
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

void TestWindowRules::resultPages_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("pages");
    QTest::newRow("designed size") << QSize(546, 671) << QRect(0, 328, 546, 343);
    QTest::newRow("wider and taller") << QSize(800, 900) << QRect(0, 557, 800, 343);
    QTest::newRow("lower than the pages") << QSize(300, 200) << QRect(0, -143, 300, 343);
}

void TestWindowRules::resultPages()
{
    QFETCH(QSize, window);
    QFETCH(QRect, pages);
    QCOMPARE(ResultPagesGeometry(window), pages);
}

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

void TestWindowRules::rightAnchored_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("rightGap");
    QTest::addColumn<int>("controlWidth");
    QTest::addColumn<int>("left");
    QTest::newRow("skin box at design") << 546 << 193 << 273 << 80;
    QTest::newRow("skin box, window widened") << 800 << 193 << 273 << 334;
    QTest::newRow("no gap") << 546 << 0 << 46 << 500;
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

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
