/*
 * Checks how font families are resolved and which widgets of a small window are given the window's
 * font. initTestCase() runs first and fills QFont's substitution table, which is shared by the
 * whole process, so the later tests and their data functions rely on it. The family tests then
 * compare names and drawn fonts, and the last test builds a fresh widget tree for every row and
 * examines one widget in it.
 */
#include "app/looks/WindowFonts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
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
    void windowFontGoesToTextControls_data();
    void windowFontGoesToTextControls();
};

// A failure here keeps the other tests from running, so a machine without the needed fonts gives
// one clear message instead of many failed comparisons.
void TestWindowFonts::initTestCase()
{
    WindowFonts::InstallSubstitutions();
    // The first substitute is missing too, and two installed ones follow it. Only a search that
    // skips missing names and stops at the first installed one returns "DejaVu Sans".
    QFont::insertSubstitutions(QStringLiteral("Brisora Missing Serif"),
                               {QStringLiteral("Brisora Missing Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Liberation Sans")});
    // A list whose only entry is missing as well, for the case where the search finds nothing.
    QFont::insertSubstitutions(QStringLiteral("Brisora Missing Mono"), {QStringLiteral("Brisora Missing Sans")});
    QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")), "the DejaVu fonts are not installed");
    QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")), "the Liberation fonts are not installed");
}

void TestWindowFonts::installedFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("expected");

    QTest::newRow("installed stays, substitutes or not") << "Liberation Sans"
                                                         << "Liberation Sans";
    // The match ignores letter case, but the name comes back as it was asked for, not in the
    // installed spelling.
    QTest::newRow("installed in other letter case stays") << "dejavu sans"
                                                          << "dejavu sans";
    QTest::newRow("missing: first installed substitute") << "Brisora Missing Serif"
                                                         << "DejaVu Sans";
    // When no substitute is installed the result is the requested name, never an empty one. The
    // same holds below for a family with no list at all.
    QTest::newRow("missing, no substitute installed") << "Brisora Missing Mono"
                                                      << "Brisora Missing Mono";
    QTest::newRow("missing, no substitutes") << "Brisora Unknown"
                                             << "Brisora Unknown";
}

void TestWindowFonts::installedFamily()
{
    QFETCH(QString, family);
    QFETCH(QString, expected);
    QCOMPARE(WindowFonts::InstalledFamily(family), expected);
    QCOMPARE(WindowFonts::InstalledFamily(family), expected); // and again, once remembered
}

// Each row pairs a ready font with the family name its substitutes are registered for. The fonts
// are made here, after initTestCase() has installed the substitutions.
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
    // The copy keeps size and weight, so only the family differs and Qt has to do its own
    // substitution for it.
    QFont byQt = font;
    byQt.setFamily(designFamily);
    // QFontInfo describes the font really used for drawing, whereas QFont would only repeat the
    // requested name, which differs between the two.
    QCOMPARE(QFontInfo(font).family(), QFontInfo(byQt).family());
    QCOMPARE(QFontInfo(font).pixelSize(), QFontInfo(byQt).pixelSize());
    QCOMPARE(QFontInfo(font).bold(), QFontInfo(byQt).bold());
}

// A row expects false for one of four reasons: the widget has its own font, it sits in a panel
// that has one, it is a tool button or scroll bar, or it is the root. A label holding just a
// picture still counts as a text control.
void TestWindowFonts::windowFontGoesToTextControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("given");
    QTest::newRow("label") << "label" << true;
    QTest::newRow("picture") << "picture" << true;
    QTest::newRow("button") << "button" << true;
    QTest::newRow("edit box") << "edit" << true;
    QTest::newRow("combo box") << "combo" << true;
    QTest::newRow("list box") << "list" << true;
    QTest::newRow("memo") << "memo" << true;
    QTest::newRow("pages") << "pages" << true;
    QTest::newRow("tab row") << "tabs" << true;
    QTest::newRow("label on the pages") << "pageLabel" << true;
    QTest::newRow("label with a font of its own") << "ownFont" << false;
    QTest::newRow("label in a panel with a font of its own") << "panelLabel" << false;
    QTest::newRow("the panel itself") << "panel" << false;
    QTest::newRow("tool button") << "tool" << false;
    QTest::newRow("scroll bar") << "scroll" << false;
    QTest::newRow("the root") << "root" << false;
}

// Every control under the root that shows text and has no font of its own, nor a parent below
// the root with one, takes the window's font.
void TestWindowFonts::windowFontGoesToTextControls()
{
    QFETCH(QString, control);
    QFETCH(bool, given);
    QWidget root;
    root.setObjectName(QStringLiteral("root"));
    // Sets the name by which the widget is looked up later. It returns a plain QWidget, hence the
    // casts where a member of the derived class is needed.
    const auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    named(new QLabel(QStringLiteral("texto"), &root), "label");
    auto *picture = static_cast<QLabel *>(named(new QLabel(&root), "picture"));
    picture->setPixmap(QPixmap(8, 8));
    named(new QPushButton(QStringLiteral("Buscar"), &root), "button");
    named(new QLineEdit(&root), "edit");
    named(new QComboBox(&root), "combo");
    named(new QListWidget(&root), "list");
    named(new QPlainTextEdit(&root), "memo");
    auto *pages = static_cast<QTabWidget *>(named(new QTabWidget(&root), "pages"));
    // The tab widget makes its tab bar itself, so it only needs a name here.
    named(pages->tabBar(), "tabs");
    // Created without a parent: addTab() takes ownership, so the page and its label are destroyed
    // with the root.
    auto *page = new QWidget;
    pages->addTab(page, QStringLiteral("Datos"));
    named(new QLabel(QStringLiteral("en la página"), page), "pageLabel");
    named(new QLabel(QStringLiteral("grande"), &root), "ownFont")->setFont(WindowFonts::Panel(48, true));
    QWidget *panel = named(new QFrame(&root), "panel");
    // The label placed in this panel inherits the font without having one set itself. Looking at
    // the label alone would therefore not be enough to leave it out.
    panel->setFont(WindowFonts::Panel(13));
    named(new QLabel(QStringLiteral("en el panel"), panel), "panelLabel");
    named(new QToolButton(&root), "tool");
    named(new QScrollBar(&root), "scroll");

    // findChild() searches only below the root, so the root has to be picked by hand.
    QWidget *widget = control == u"root" ? &root : root.findChild<QWidget *>(control);
    QVERIFY(widget);
    // Taken before the call, as it includes what the widget inherits. An untouched widget must
    // still have exactly this font afterwards, which would fail for the tool button if the root
    // were given the font.
    const QFont before = widget->font();
    const QList<QWidget *> controls = WindowFonts::GiveWindowFont(&root);
    QCOMPARE(controls.contains(widget), given);
    QCOMPARE(widget->font(), given ? WindowFonts::Window() : before);
    // The attribute tells a font set on the widget from an inherited one. For the label in the
    // panel it must stay false, although its font differs from the default.
    QCOMPARE(widget->testAttribute(Qt::WA_SetFont), given || control == u"ownFont" || control == u"panel");
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestWindowFonts)
#include "tst_windowfonts.moc"
