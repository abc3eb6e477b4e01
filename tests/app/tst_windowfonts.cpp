#include "BrisoraApplication.h"
#include "WindowFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

// The layout's fonts name a family that is installed, and draw with what Qt would draw anyway.
class TestWindowFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFamily_data();
    void installedFamily();
    void drawsAsQtSubstitutes_data();
    void drawsAsQtSubstitutes();
};

void TestWindowFonts::initTestCase()
{
    WindowFonts::InstallSubstitutions();
    QFont::insertSubstitutions(QStringLiteral("Brisora Missing Serif"),
                               {QStringLiteral("Brisora Missing Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Brisora Missing Mono"), {QStringLiteral("Brisora Missing Sans")});
    QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")), "the DejaVu fonts are not installed");
    QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")), "the Liberation fonts are not installed");
}

void TestWindowFonts::installedFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("expected");

    QTest::newRow("installed stays, substitutes or not") << "Liberation Sans" << "Liberation Sans";
    QTest::newRow("installed in other letter case stays") << "dejavu sans" << "dejavu sans";
    QTest::newRow("missing: first installed substitute") << "Brisora Missing Serif" << "DejaVu Sans";
    QTest::newRow("missing, no substitute installed") << "Brisora Missing Mono" << "Brisora Missing Mono";
    QTest::newRow("missing, no substitutes") << "Brisora Unknown" << "Brisora Unknown";
}

void TestWindowFonts::installedFamily()
{
    QFETCH(QString, family);
    QFETCH(QString, expected);
    QCOMPARE(WindowFonts::InstalledFamily(family), expected);
    QCOMPARE(WindowFonts::InstalledFamily(family), expected); // and again, once remembered
}

void TestWindowFonts::drawsAsQtSubstitutes_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("designFamily");

    QTest::newRow("window") << WindowFonts::Window() << "MS Sans Serif";
    QTest::newRow("panel, bold") << WindowFonts::Panel(32, true) << "Segoe UI";
    QTest::newRow("chart") << WindowFonts::Chart(10) << "Verdana";
}

void TestWindowFonts::drawsAsQtSubstitutes()
{
    QFETCH(QFont, font);
    QFETCH(QString, designFamily);
    QFont byQt = font;
    byQt.setFamily(designFamily);
    QCOMPARE(QFontInfo(font).family(), QFontInfo(byQt).family());
    QCOMPARE(QFontInfo(font).pixelSize(), QFontInfo(byQt).pixelSize());
    QCOMPARE(QFontInfo(font).bold(), QFontInfo(byQt).bold());
}

QTEST_MAIN(TestWindowFonts)
#include "tst_windowfonts.moc"
