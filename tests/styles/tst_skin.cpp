/*
 * Hands skin texts to TSkin::Parse and checks either the fields of the result or the ESkinError
 * thrown. The parsing tests start from the text of ValidSkinText and swap one or two pieces of it,
 * so that a failure points at what was swapped. They find those pieces by their exact spelling,
 * such as "Base=Fusion" or "#102030", and so depend on the way that text is written. The last test
 * goes through TSkin::Load instead, with a path where no file exists.
 */
#include "app/looks/Skin.h"
#include "tests/styles/SkinFolder.h"

#include <QApplication>
#include <QtTest>

class TestSkin : public QObject {
    Q_OBJECT

private slots:
    void readsNameBaseAndStyleSheet();
    void baseStyleIsMatchedWithoutCase();
    void setsEveryRoleOfActiveAndDisabledGroups();
    void inactiveGroupFollowsActiveUnlessGiven();
    void styleSheetIsTheRestOfTheFileAsItStands();
    void toleratesCommentsBlanksSpacesAndByteOrderMark();
    void rejectsInvalidSkins_data();
    void rejectsInvalidSkins();
    void loadNamesTheFileOfAnUnreadableSkin();
};

void TestSkin::readsNameBaseAndStyleSheet()
{
    const TSkin skin = TSkin::Parse(ValidSkinText(QStringLiteral("Alpha Beta")));
    QCOMPARE(skin.Name, QStringLiteral("Alpha Beta"));
    QCOMPARE(skin.BaseStyle, QStringLiteral("Fusion"));
    // Neither the section header nor the line break after it belongs to the sheet.
    QCOMPARE(skin.StyleSheet, QStringLiteral("QLabel { color: #102030; }"));
}

void TestSkin::baseStyleIsMatchedWithoutCase()
{
    QString text = ValidSkinText(QStringLiteral("Alpha"));
    text.replace(QStringLiteral("Base=Fusion"), QStringLiteral("Base=fUSION"));
    // The result has the style's usual spelling and not the one in the file.
    QCOMPARE(TSkin::Parse(text).BaseStyle, QStringLiteral("Fusion"));
}

void TestSkin::setsEveryRoleOfActiveAndDisabledGroups()
{
    const TSkin skin = TSkin::Parse(ValidSkinText(QStringLiteral("Alpha")));
    // The plain keys set the active group and the "Disabled." keys the disabled one. Their colours
    // differ, so a value that lands in the wrong group shows.
    for (const auto &[role, name] : SkinColorRoles()) {
        QCOMPARE(skin.Palette.color(QPalette::Active, role), QColor(0x10, 0x20, 0x30));
        QCOMPARE(skin.Palette.color(QPalette::Disabled, role), QColor(0x40, 0x50, 0x60));
    }
}

void TestSkin::inactiveGroupFollowsActiveUnlessGiven()
{
    QString text = ValidSkinText(QStringLiteral("Alpha"));
    // Only Highlight gets an inactive colour of its own. Window has none and has to come out as
    // its active #102030, while the active Highlight must not take over #a0b0c0.
    text.replace(QStringLiteral("[Palette]"), QStringLiteral("[Palette]\nInactive.Highlight=#a0b0c0"));
    const TSkin skin = TSkin::Parse(text);
    QCOMPARE(skin.Palette.color(QPalette::Inactive, QPalette::Highlight), QColor(0xa0, 0xb0, 0xc0));
    QCOMPARE(skin.Palette.color(QPalette::Inactive, QPalette::Window), QColor(0x10, 0x20, 0x30));
    QCOMPARE(skin.Palette.color(QPalette::Active, QPalette::Highlight), QColor(0x10, 0x20, 0x30));
}

void TestSkin::styleSheetIsTheRestOfTheFileAsItStands()
{
    // Each line would mean something in the other sections: a comment, a section header, a line
    // with an equals sign, a blank line. Within the sheet they are all plain text and have to
    // survive unchanged.
    const QString sheet = QStringLiteral("# not a comment here\n"
                                         "[Skin]\n"
                                         "QPushButton[default=\"true\"] { color: #ffffff; } ; kept\n"
                                         "\n"
                                         "#pnlDatos { background: white; }");
    QString text = ValidSkinText(QStringLiteral("Alpha"));
    text.replace(QStringLiteral("QLabel { color: #102030; }"), sheet);
    QCOMPARE(TSkin::Parse(text).StyleSheet, sheet);
}

void TestSkin::toleratesCommentsBlanksSpacesAndByteOrderMark()
{
    QString text = ValidSkinText(QStringLiteral("Alpha"));
    // Spaces around the key and the value go, the one inside "Alpha Beta" stays. Both comment
    // signs are tried, after a blank line.
    text.replace(QStringLiteral("Name=Alpha"), QStringLiteral("  Name =  Alpha Beta  \n\n# comment\n; comment"));
    // The \r is what a Windows line end leaves behind when the text is split at \n. The digits mix
    // capitals and small letters, which must not matter.
    text.replace(QStringLiteral("\nWindow=#102030"), QStringLiteral("\n   Window = #AbCdEf\r"));
    // The byte order mark stands right before the comment sign. Unless it is taken off first, the
    // line does not begin with # and is no comment.
    const TSkin skin = TSkin::Parse(QChar(0xFEFF) + QStringLiteral("# leading comment\n") + text);
    QCOMPARE(skin.Name, QStringLiteral("Alpha Beta"));
    QCOMPARE(skin.Palette.color(QPalette::Active, QPalette::Window), QColor(0xab, 0xcd, 0xef));
}

// Each row replaces the first place where "from" occurs by "to", and "reason" is a part of the
// message expected for it.
void TestSkin::rejectsInvalidSkins_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no name") << "Name=Alpha\n"
                             << ""
                             << "no Name";
    // The key is there but its value is empty once trimmed, which is reported differently from a
    // missing key.
    QTest::newRow("empty name") << "Name=Alpha"
                                << "Name=  "
                                << "empty skin name";
    QTest::newRow("no base style") << "Base=Fusion\n"
                                   << ""
                                   << "no Base style";
    QTest::newRow("unknown base style") << "Base=Fusion"
                                        << "Base=Aqua"
                                        << "unknown base style 'Aqua'";
    QTest::newRow("unknown key in skin section") << "Base=Fusion"
                                                 << "Base=Fusion\nAuthor=me"
                                                 << "unknown key 'Author'";
    QTest::newRow("name given twice") << "Base=Fusion"
                                      << "Base=Fusion\nName=Gamma"
                                      << "'Name' given twice";
    QTest::newRow("unknown colour role") << "[Palette]"
                                         << "[Palette]\nWindowColour=#000000"
                                         << "unknown colour role 'WindowColour'";
    QTest::newRow("unknown colour group") << "[Palette]"
                                          << "[Palette]\nPressed.Window=#000000"
                                          << "unknown colour group 'Pressed'";
    // The line break in front ties the match to the start of a line, here and in the rows below.
    QTest::newRow("colour without hash") << "\nWindow=#102030"
                                         << "\nWindow=102030"
                                         << "'102030' is not a colour";
    QTest::newRow("colour of three digits") << "\nWindow=#102030"
                                            << "\nWindow=#123"
                                            << "'#123' is not a colour";
    QTest::newRow("colour with alpha") << "\nWindow=#102030"
                                       << "\nWindow=#ff102030"
                                       << "'#ff102030' is not a colour";
    QTest::newRow("colour by name") << "\nWindow=#102030"
                                    << "\nWindow=red"
                                    << "'red' is not a colour";
    QTest::newRow("colour not hexadecimal") << "\nWindow=#102030"
                                            << "\nWindow=#10203g"
                                            << "'#10203g' is not a colour";
    // Takes out the active line only. Disabled.Highlight stays, and it does not make up for the
    // missing colour.
    QTest::newRow("active colour missing") << "\nHighlight=#102030"
                                           << ""
                                           << "no colour for Highlight";
    // The message names the group here, while a missing active colour is named by its role alone.
    QTest::newRow("disabled colour missing") << "\nDisabled.Text=#405060"
                                             << ""
                                             << "no colour for Disabled.Text";
    // Active.Window and plain Window are the same setting, so the plain line further down is the
    // second one and the error calls it 'Window'.
    QTest::newRow("colour given twice") << "[Palette]"
                                        << "[Palette]\nActive.Window=#000000"
                                        << "'Window' given twice";
    QTest::newRow("unknown section") << "[Palette]"
                                     << "[Colours]"
                                     << "unknown section [Colours]";
    QTest::newRow("section given twice") << "[Palette]"
                                         << "[Skin]\n[Palette]"
                                         << "section [Skin] given twice";
    QTest::newRow("line without equals sign") << "\nWindow=#102030"
                                              << "\nWindow #102030"
                                              << "expected Key=Value";
    // The added line comes before the header, where it belongs to no section, although its key is
    // a known one.
    QTest::newRow("setting before any section") << "[Skin]"
                                                << "Name=Zeta\n[Skin]"
                                                << "before the first section";
    // An empty "from" asks for an empty text, which fails for its missing name.
    QTest::newRow("empty file") << ""
                                << ""
                                << "no Name";
}

void TestSkin::rejectsInvalidSkins()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);

    QString text = ValidSkinText(QStringLiteral("Alpha"));
    // This needs its own branch: an empty string is found at position 0 of any text, and replacing
    // nothing by nothing there would leave a valid skin.
    if (from.isEmpty())
        text.clear();
    else {
        // Stops a row whose piece is no longer in the valid text, for which indexOf would give -1.
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(text.indexOf(from), from.size(), to);
    }
    try {
        TSkin::Parse(text);
        // QFAIL records the failure and returns. It throws nothing, so the handler below does not
        // see it.
        QFAIL("the skin was accepted");
    } catch (const ESkinError &error) {
        // Only a part is compared, so the message is free to say more around it.
        QVERIFY2(error.Message().contains(reason), qPrintable(error.Message()));
    }
}

void TestSkin::loadNamesTheFileOfAnUnreadableSkin()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.skin"));
    try {
        TSkin::Load(missing);
        QFAIL("a missing file was loaded");
    } catch (const ESkinError &error) {
        // The message has to begin with the full path as it was passed in.
        QVERIFY2(error.Message().startsWith(missing), qPrintable(error.Message()));
    }
}

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
