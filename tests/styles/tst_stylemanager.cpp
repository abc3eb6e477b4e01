/*
 * Drives TStyleManager from look to look and checks the active name, the Qt style, the palette and
 * the style sheet. The sheet is looked for on the windows, as the application itself must have
 * none. All this is state of the whole application, so initTestCase() records a starting look once
 * and init() restores it before each test and each data row. The tests then make their own
 * manager, on the carried skins or on a TSkinFolder, and where messages matter it writes them to
 * FBoxes through Recorder().
 */
#include "app/looks/Skin.h"
#include "app/looks/StyleManager.h"
#include "common/BrisoraError.h"
#include "tests/styles/SkinFolder.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

namespace {

// The roles whose colours differ between two palettes, for a readable failure.
QString PaletteDifference(const QPalette &actual, const QPalette &expected)
{
    // Goes through every role of every group and notes the ones that differ, as in "Window of one
    // group: #102030 instead of #ffffff". Equal palettes give an empty string, which is what
    // COMPARE_PALETTE tests for.
    QStringList differences;
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            // Whole brushes are compared, so a pattern or texture counts too. Two brushes that
            // differ only in that show the same colour twice in the message.
            if (actual.brush(g, r) != expected.brush(g, r))
                differences.append(QStringLiteral("%1 %2: %3 instead of %4")
                                       .arg(QLatin1String(groups.valueToKey(g)), QLatin1String(roles.valueToKey(r)),
                                            actual.color(g, r).name(), expected.color(g, r).name()));
        }
    return differences.join(QStringLiteral("; "));
}

// The Qt style under the application's style sheet, which wraps it while a sheet is set.
QString BaseStyleName()
{
    QStyle *style = QApplication::style();
    // The wrapper is recognised by its empty name, and the style it wraps is looked for among its
    // children. If there is no such child, the empty name is returned.
    if (style->name().isEmpty())
        if (auto *base = style->findChild<QStyle *>())
            return base->name();
    return style->name();
}

} // namespace

// A macro and not a function, because QVERIFY2 has to return from the test itself. Both arguments
// are evaluated more than once, so they must have no side effects.
#define COMPARE_PALETTE(actual, expected) \
    QVERIFY2(PaletteDifference(actual, expected).isEmpty(), qPrintable(PaletteDifference(actual, expected)))

// Every test starts from the same application look: the "Windows" Qt style, so that a change to
// the skins' Fusion base and back is visible, with the palette the application has for it.
class TestStyleManager : public QObject {
    Q_OBJECT

private:
    // The texts passed to the recorder since the last init(), in order.
    QStringList FBoxes;
    // The starting look is kept as a name and not as a pointer, because the style object is
    // deleted when a skin replaces it.
    QString FOriginalStyleName;
    QPalette FOriginalPalette;
    // A plain window: it takes the sheet of each look on itself.
    std::unique_ptr<QWidget> FWindow;

    // The sheet in force, as the manager gives it and as a plain window has it; never the
    // application's own.
    QString SheetInForce()
    {
        // When a rule is broken, the result is a sentence in place of a sheet. The comparison in
        // the test then fails and shows which rule it was.
        if (!qApp->styleSheet().isEmpty())
            return QStringLiteral("an application style sheet");
        // FWindow has no parent and is made before the test sets any look, so it has to get each
        // sheet from the manager directly.
        if (FWindow->styleSheet() != TStyleManager::CurrentStyleSheet())
            return QStringLiteral("a window without the sheet in force");
        return FWindow->styleSheet();
    }

    std::function<void(const QString &)> Recorder()
    {
        // The function refers to this object. The managers that hold it are locals of the tests
        // and are gone before it.
        return [this](const QString &text) { FBoxes.append(text); };
    }
    // Gives the expected values from the same file the manager reads, so the tests check how a
    // skin is applied and not what is written in it.
    static TSkin CarriedSkin(const QString &fileName) { return TSkin::Load(QStringLiteral(":/skins/") + fileName); }

private slots:
    void initTestCase();
    void init();

    void listsTheLooksInTheirFixedOrder();
    void listsOtherSkinsAfterTheCarriedOnesInFileOrder();
    void startSkinBecomesActive();
    void namesAreMatchedWithoutCase_data();
    void namesAreMatchedWithoutCase();
    void platformLookRestoresTheOriginalLookAndBack();
    void replacedStyleIsDeleted();
    void applyingTheActiveLookChangesNothing_data();
    void applyingTheActiveLookChangesNothing();
    void unknownNameLeavesTheActiveLook_data();
    void unknownNameLeavesTheActiveLook();
    void setStyleThrowsForAnUnknownName();
    void failedSkinsFailTheFirstUseOnly_data();
    void failedSkinsFailTheFirstUseOnly();
    void missingStartSkinKeepsThePlatformLook();
    void windowsGetTheSheetUnlessTheyTakeItThemselves();
};

void TestStyleManager::initTestCase()
{
    // The palette is read only after this change, as it has to be the one that goes with the
    // "Windows" style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    FOriginalStyleName = QApplication::style()->name();
    FOriginalPalette = QApplication::palette();
}

void TestStyleManager::init()
{
    // The application sheet goes first, so that the style is not wrapped when it is replaced. The
    // palette follows the style, since changing the style can change the palette.
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(FOriginalStyleName));
    QApplication::setPalette(FOriginalPalette);
    FBoxes.clear();
    // A new window has no sheet left over from the previous test.
    FWindow = std::make_unique<QWidget>();
}

void TestStyleManager::listsTheLooksInTheirFixedOrder()
{
    // The one place where the order is written out: every other list comes from the manager.
    TStyleManager manager;
    const QStringList expected{"Windows", "Glow", "Sky",
                               "Windows10 Dark", "Windows10", "Windows10 Blue",
                               "Iceberg Classico", "Metropolis UI Blue"};
    QCOMPARE(TStyleManager::CarriedLookNames(), expected);
    QCOMPARE(manager.StyleNames(), expected);
}

void TestStyleManager::listsOtherSkinsAfterTheCarriedOnesInFileOrder()
{
    TSkinFolder folder;
    QVERIFY(folder.IsValid());
    folder.WriteSkin(QStringLiteral("c.skin"), QStringLiteral("Alpha"));
    folder.WriteSkin(QStringLiteral("a.skin"), QStringLiteral("Zeta"));
    folder.WriteSkin(QStringLiteral("b.skin"), QStringLiteral("Sky"));
    folder.WriteSkin(QStringLiteral("d.skin"), QStringLiteral("Glow"));
    TStyleManager manager(folder.Path());
    // Glow and Sky keep their fixed order, although d.skin comes after b.skin. The other two
    // follow by file name and not by display name or time of writing: a.skin is Zeta, c.skin is
    // Alpha. Carried skins that the folder lacks are left out.
    QCOMPARE(manager.StyleNames(), (QStringList{"Windows", "Glow", "Sky", "Zeta", "Alpha"}));
}

void TestStyleManager::startSkinBecomesActive()
{
    TStyleManager manager(QStringLiteral(":/skins"), Recorder());
    // Making a manager applies no skin; until one is set, the platform look is the active one.
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Windows"));

    QVERIFY(manager.TrySetStyle(QStringLiteral("Windows10 Blue"), true));

    const TSkin skin = CarriedSkin(QStringLiteral("windows10-blue.skin"));
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Windows10 Blue"));
    QCOMPARE(FBoxes, QStringList());
    // Compared without case, as Qt may spell the style's name differently from the skin.
    QCOMPARE(BaseStyleName().toLower(), skin.BaseStyle.toLower());
    COMPARE_PALETTE(QApplication::palette(), skin.Palette);
    QCOMPARE(SheetInForce(), skin.StyleSheet);
}

void TestStyleManager::namesAreMatchedWithoutCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("active");
    QTest::newRow("skin in small letters") << "windows10 blue"
                                           << "Windows10 Blue";
    QTest::newRow("skin in capitals") << "METROPOLIS UI BLUE"
                                      << "Metropolis UI Blue";
    QTest::newRow("skin in mixed case") << "gLoW"
                                        << "Glow";
    QTest::newRow("platform look in capitals") << "WINDOWS"
                                               << "Windows";
}

void TestStyleManager::namesAreMatchedWithoutCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, active);
    TStyleManager manager(QStringLiteral(":/skins"), Recorder());
    // Starting from Sky makes every row a real change. Without it, "WINDOWS" would ask for the
    // look that is already active.
    QVERIFY(manager.TrySetStyle(QStringLiteral("Sky"), false));

    QVERIFY(manager.TrySetStyle(asked, true));
    // The active name has the registered spelling and not the one asked for: "gLoW" gives "Glow".
    QCOMPARE(manager.ActiveStyleName(), active);
    QCOMPARE(FBoxes, QStringList());
}

void TestStyleManager::platformLookRestoresTheOriginalLookAndBack()
{
    TStyleManager manager;
    const TSkin skin = CarriedSkin(QStringLiteral("windows10-blue.skin"));
    manager.SetStyle(QStringLiteral("Windows10 Blue"));

    manager.SetStyle(QStringLiteral("Windows"));
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Windows"));
    // Only the name can be compared, since the original style object is gone by now and this is a
    // new one.
    QCOMPARE(QApplication::style()->name(), FOriginalStyleName);
    COMPARE_PALETTE(QApplication::palette(), FOriginalPalette);
    QCOMPARE(SheetInForce(), QString());

    // The second time round must give the full skin again, so going back to the platform look may
    // not lose any of it.
    manager.SetStyle(QStringLiteral("Windows10 Blue"));
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Windows10 Blue"));
    QCOMPARE(BaseStyleName().toLower(), skin.BaseStyle.toLower());
    COMPARE_PALETTE(QApplication::palette(), skin.Palette);
    QCOMPARE(SheetInForce(), skin.StyleSheet);
}

void TestStyleManager::replacedStyleIsDeleted()
{
    TStyleManager manager;
    // A QPointer turns null when its object is deleted, which a plain pointer could not tell. The
    // check is made in both directions, from the platform style to the skin's and back.
    const QPointer<QStyle> original = QApplication::style();
    manager.SetStyle(QStringLiteral("Windows10 Dark"));
    QVERIFY(original.isNull());

    const QPointer<QStyle> skinned = QApplication::style();
    manager.SetStyle(QStringLiteral("Windows"));
    QVERIFY(skinned.isNull());
}

void TestStyleManager::applyingTheActiveLookChangesNothing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("again");
    QTest::newRow("start skin again") << "Windows10 Blue"
                                      << "Windows10 Blue";
    QTest::newRow("skin again in other case") << "Windows10 Blue"
                                              << "WINDOWS10 blue";
    // An empty first name means that no look is set beforehand, so the manager is as it was made.
    QTest::newRow("platform look before any skin") << ""
                                                   << "Windows";
    QTest::newRow("platform look again") << "Windows"
                                         << "windows";
}

void TestStyleManager::applyingTheActiveLookChangesNothing()
{
    QFETCH(QString, first);
    QFETCH(QString, again);
    TStyleManager manager;
    if (!first.isEmpty())
        manager.SetStyle(first);
    const QString activeName = manager.ActiveStyleName();

    // Marks on the application's look that a fresh application of the skin would undo.
    QPalette marked = QApplication::palette();
    marked.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(marked);
    // The mark is a comment in the sheet: it changes the text but no rule, and works on the empty
    // sheet of the platform look as well.
    const QString markedSheet = FWindow->styleSheet() + QStringLiteral("\n/* marked */");
    FWindow->setStyleSheet(markedSheet);
    // Kept to compare the object itself. A fresh application could bring a different object with
    // the same name.
    QStyle *const style = QApplication::style();

    // A look that is already active still counts as a success.
    QVERIFY(manager.TrySetStyle(again, true));
    QCOMPARE(manager.ActiveStyleName(), activeName);
    QCOMPARE(QApplication::style(), style);
    COMPARE_PALETTE(QApplication::palette(), marked);
    QCOMPARE(FWindow->styleSheet(), markedSheet);
}

void TestStyleManager::unknownNameLeavesTheActiveLook_data()
{
    QTest::addColumn<bool>("showErrorDialog");
    QTest::addColumn<QStringList>("boxes");
    // The flag decides only about the box. In both rows the call returns false and Sky stays in
    // force.
    QTest::newRow("box asked for") << true << QStringList{"Style 'Nope' not found"};
    QTest::newRow("no box asked for") << false << QStringList{};
}

void TestStyleManager::unknownNameLeavesTheActiveLook()
{
    QFETCH(bool, showErrorDialog);
    QFETCH(QStringList, boxes);
    TStyleManager manager(QStringLiteral(":/skins"), Recorder());
    manager.SetStyle(QStringLiteral("Sky"));
    // Read before the failing call and first checked against the file, so that the last comparison
    // can't pass on a sheet that was wrong all along.
    const QString sheet = SheetInForce();
    QCOMPARE(sheet, CarriedSkin(QStringLiteral("sky.skin")).StyleSheet);

    QVERIFY(!manager.TrySetStyle(QStringLiteral("Nope"), showErrorDialog));
    QCOMPARE(FBoxes, boxes);
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Sky"));
    QCOMPARE(SheetInForce(), sheet);
}

void TestStyleManager::setStyleThrowsForAnUnknownName()
{
    TStyleManager manager(QStringLiteral(":/skins"), Recorder());
    manager.SetStyle(QStringLiteral("Glow"));
    try {
        // SetStyle reports the unknown name by throwing. The recorder is there only to show that
        // no box is asked for as well.
        manager.SetStyle(QStringLiteral("Nope"));
        QFAIL("SetStyle accepted an unknown name");
    } catch (const EBrisoraError &error) {
        QCOMPARE(error.Message(), QStringLiteral("Style 'Nope' not found"));
    }
    QCOMPARE(FBoxes, QStringList());
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Glow"));
}

void TestStyleManager::failedSkinsFailTheFirstUseOnly_data()
{
    QTest::addColumn<QStringList>("invalidFiles");
    QTest::addColumn<QStringList>("validSkins"); // file=name pairs, written in this order
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("names");

    // A single failed file is named in quotes; several are listed after a colon, sorted by file
    // name and not in the order they were written, as the next row shows.
    QTest::newRow("one invalid skin") << QStringList{"bad.skin"} << QStringList{"good.skin=Alpha"}
                                      << "Unable to load style 'bad.skin'" << QStringList{"Windows", "Alpha"};
    QTest::newRow("two invalid skins") << QStringList{"worse.skin", "bad.skin"} << QStringList{"good.skin=Alpha"}
                                       << "Unable to load styles: bad.skin, worse.skin"
                                       << QStringList{"Windows", "Alpha"};
    // a.skin is read first although b.skin is written first, so Alpha is taken when "alpha" comes
    // up. Names that differ only in case count as the same.
    QTest::newRow("display name registered before")
        << QStringList{} << QStringList{"b.skin=alpha", "a.skin=Alpha"} << "Unable to load style 'b.skin'"
        << QStringList{"Windows", "Alpha"};
    // The name of the platform look is taken from the start, in any case.
    QTest::newRow("display name of the platform look")
        << QStringList{} << QStringList{"a.skin=Alpha", "w.skin=WINDOWS"} << "Unable to load style 'w.skin'"
        << QStringList{"Windows", "Alpha"};
    // Files that can't be parsed and files whose name is taken end up in one message, b.skin for
    // its name and c.skin for its content.
    QTest::newRow("invalid and duplicate skins")
        << QStringList{"c.skin"} << QStringList{"a.skin=Alpha", "b.skin=Alpha"}
        << "Unable to load styles: b.skin, c.skin" << QStringList{"Windows", "Alpha"};
}

void TestStyleManager::failedSkinsFailTheFirstUseOnly()
{
    QFETCH(QStringList, invalidFiles);
    QFETCH(QStringList, validSkins);
    QFETCH(QString, message);
    QFETCH(QStringList, names);

    TSkinFolder folder;
    QVERIFY(folder.IsValid());
    // Shortening #102030 by a digit leaves lines such as Window=#10203, which are not colours, so
    // the file can't be parsed.
    for (const QString &fileName : invalidFiles)
        folder.Write(fileName, ValidSkinText(QStringLiteral("Broken")).replace(QStringLiteral("#102030"), QStringLiteral("#10203")));
    // "b.skin=alpha" is split at the equals sign into the file name and the display name.
    for (const QString &pair : validSkins)
        folder.WriteSkin(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    TStyleManager manager(folder.Path(), Recorder());

    try {
        // The manager was made without an error; the failure comes with the first use, even though
        // Alpha itself is valid. It is thrown and not shown in a box, although one was asked for.
        manager.TrySetStyle(QStringLiteral("Alpha"), true);
        QFAIL("the first use did not fail");
    } catch (const EBrisoraError &error) {
        QCOMPARE(error.Message(), message);
    }
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Windows"));

    QCOMPARE(manager.StyleNames(), names);
    // The same call succeeds the second time. The failed files are reported once and do not keep
    // the valid skins from being used.
    QVERIFY(manager.TrySetStyle(QStringLiteral("Alpha"), true));
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Alpha"));
    QCOMPARE(FBoxes, QStringList());
}

void TestStyleManager::missingStartSkinKeepsThePlatformLook()
{
    TSkinFolder folder;
    QVERIFY(folder.IsValid());
    // A valid skin in the folder keeps loading from failing, so the call can fail only for the
    // name that is not there.
    folder.WriteSkin(QStringLiteral("glow.skin"), QStringLiteral("Glow"));
    TStyleManager manager(folder.Path(), Recorder());

    QVERIFY(!manager.TrySetStyle(QStringLiteral("Windows10 Blue"), true));
    QCOMPARE(FBoxes, QStringList{QStringLiteral("Style 'Windows10 Blue' not found")});
    QCOMPARE(manager.ActiveStyleName(), QStringLiteral("Windows"));
    QCOMPARE(QApplication::style()->name(), FOriginalStyleName);
    QCOMPARE(SheetInForce(), QString());
}

namespace {
// A window that skins its parts itself: it takes the notice and records the sheet it was for.
class TSelfSkinnedWindow : public QWidget {
public:
    // One entry for each notice, so that a notice sent twice or not at all shows.
    QStringList Notices;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == TStyleManager::StyleSheetChange()) {
            // Read while the notice is handled, so the manager must have put the new sheet in
            // force before it sends the notice.
            Notices.append(TStyleManager::CurrentStyleSheet());
            // Accepting tells the sender that this window sees to its own look; the test below
            // expects it to be left without a sheet.
            event->accept();
            return true;
        }
        // Everything else must reach QWidget, or the window would no longer handle its ordinary
        // events.
        return QWidget::event(event);
    }
};
} // namespace

void TestStyleManager::windowsGetTheSheetUnlessTheyTakeItThemselves()
{
    // The owners are declared before the windows they own. Locals are destroyed in reverse order,
    // so each child is gone before its parent, which would otherwise try to delete it.
    TSelfSkinnedWindow selfSkinned;
    QWidget skinnedControl;
    skinnedControl.setStyleSheet(QStringLiteral("QLabel { color: #102030; }"));
    QWidget popup(&skinnedControl, Qt::Popup);      // has the sheet through its control
    QWidget ownedDialog(FWindow.get(), Qt::Dialog); // has it through the window that owns it
    QWidget dialog(&selfSkinned, Qt::Dialog);       // its owner has none: it takes its own
    TStyleManager manager;
    const QString glow = CarriedSkin(QStringLiteral("glow.skin")).StyleSheet;

    manager.SetStyle(QStringLiteral("Glow"));
    // Exactly one notice for one change of look.
    QCOMPARE(selfSkinned.Notices, QStringList{glow});
    QCOMPARE(selfSkinned.styleSheet(), QString());
    // Qt passes a sheet on to child widgets, child windows included, so a copy on the popup or on
    // the owned dialog would only repeat what they already have.
    QCOMPARE(popup.styleSheet(), QString());
    QCOMPARE(ownedDialog.styleSheet(), QString());
    // A dialog owned by a self-skinned window inherits nothing, as its owner has an empty sheet.
    QCOMPARE(dialog.styleSheet(), glow);
    QCOMPARE(SheetInForce(), glow);

    // A window made later takes the sheet in force when given it.
    QWidget later;
    // This window did not exist when Glow was set, so it has to ask for the sheet. The call is
    // static and needs no manager at hand.
    TStyleManager::ApplyStyleSheet(&later);
    QCOMPARE(later.styleSheet(), glow);

    manager.SetStyle(QStringLiteral("Windows"));
    // Going back to the platform look sends a notice too, with an empty sheet, so that a
    // self-skinned window can take its skin off.
    QCOMPARE(selfSkinned.Notices, (QStringList{glow, QString()}));
    QCOMPARE(dialog.styleSheet(), QString());
    // The next change reaches this window like the others, although its first sheet was given to
    // it by hand.
    QCOMPARE(later.styleSheet(), QString());
}

QTEST_MAIN(TestStyleManager)
#include "tst_stylemanager.moc"
