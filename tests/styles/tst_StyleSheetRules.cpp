/*
 * Checks which rules TStyleSheetRules picks from a sheet for a given set of widget classes. A
 * small sheet written here covers the awkward selectors and comments, then the *.skin files under
 * :/skins show that real sheets are split without loss. Qt Test runs a test once for each row that
 * the slot of the same name ending in _data adds.
 */
#include "StyleSheetRules.h"

#include <QtTest>

class TStyleSheetRulesTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheRulesThatMayMatch_data();
    void keepsTheRulesThatMayMatch();
    void carriedSkinsSplitIntoEveryRule_data();
    void carriedSkinsSplitIntoEveryRule();
};

void TStyleSheetRulesTest::keepsTheRulesThatMayMatch_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QString>("kept");

    // The braces in the leading comment must not be taken for a rule, and that comment is in none
    // of the expected results.
    const QString sheet = QStringLiteral(
        "/* buttons { not a rule } */\n"
        "QPushButton { color: #000000; }\n"
        "QPushButton:hover, QComboBox::drop-down { border: none; }\n"
        "QComboBox QAbstractItemView { color: #111111; }\n"
        "QFrame#pnlDatos #lblTempMin { color: #0000ff; }\n"
        "QScrollBar::up-arrow { image: url(:/skins/arrows/up.png); }\n"
        "QTabWidget > QLabel { color: #222222; }\n");
    // The hover rule is kept whole because one selector of its list fits. The #lblTempMin rule
    // stays for any class, as its last part is an object name that a widget of any class could
    // have.
    QTest::newRow("a button") << sheet << QStringList{"QPushButton"}
                              << "QPushButton { color: #000000; }\n"
                                 "QPushButton:hover, QComboBox::drop-down { border: none; }\n"
                                 "QFrame#pnlDatos #lblTempMin { color: #0000ff; }\n";
    QTest::newRow("a combo box and its list, by the last part of the selector")
        << sheet << QStringList{"QComboBox", "QAbstractItemView"}
        << "QPushButton:hover, QComboBox::drop-down { border: none; }\n"
           "QComboBox QAbstractItemView { color: #111111; }\n"
           "QFrame#pnlDatos #lblTempMin { color: #0000ff; }\n";
    QTest::newRow("a label: only what names no class, and the child selector")
        << sheet << QStringList{"QLabel"}
        << "QFrame#pnlDatos #lblTempMin { color: #0000ff; }\n"
           "QTabWidget > QLabel { color: #222222; }\n";
    // The brace inside the comment does not end the first rule, the @media block is dropped with
    // the rule inside it, and the last rule gains the newline it lacks in the sheet.
    QTest::newRow("nested braces and a closing brace in a comment")
        << QStringLiteral("QLabel { color: #333333; /* } */ }\n@media x { QLabel { color: #444444; } }\nQLabel { x: y }")
        << QStringList{"QLabel"} << "QLabel { color: #333333; /* } */ }\nQLabel { x: y }\n";
}

void TStyleSheetRulesTest::keepsTheRulesThatMayMatch()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, classes);
    QFETCH(QString, kept);
    QCOMPARE(TStyleSheetRules(sheet).For(QSet<QString>(classes.begin(), classes.end())), kept);
}

void TStyleSheetRulesTest::carriedSkinsSplitIntoEveryRule_data()
{
    QTest::addColumn<QString>("fileName");
    for (const QString &file : QDir(QStringLiteral(":/skins")).entryList({QStringLiteral("*.skin")}))
        QTest::newRow(qPrintable(file)) << file;
}

// Every rule of a carried skin is found, and none of them is cut: the rules given to a part that
// has every kind of widget are the whole sheet, less its comments and blank space.
void TStyleSheetRulesTest::carriedSkinsSplitIntoEveryRule()
{
    QFETCH(QString, fileName);
    QFile file(QStringLiteral(":/skins/") + fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // 12 is the length of "[StyleSheet]", so the sheet starts right after the marker.
    QString sheet = text.mid(text.indexOf(QStringLiteral("[StyleSheet]")) + 12);
    const TStyleSheetRules rules(sheet);
    // One closing brace stands for one rule. This holds as long as the carried sheets have no
    // brace in a comment and no nested block.
    QCOMPARE(rules.Count(), sheet.count(QLatin1Char('}')));

    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // A class that a carried sheet names in the last part of a selector has to be in this set, or
    // its rules are missing from the left side below.
    const QSet<QString> everyKind{"QWidget", "QLabel", "QToolTip", "QMessageBox", "QDialog", "QPushButton",
                                  "QLineEdit", "QComboBox", "QAbstractItemView", "QTabWidget", "QTabBar",
                                  "QScrollArea", "QListWidget", "QListView", "QPlainTextEdit", "QTextEdit",
                                  "QScrollBar", "QFrame", "QGraphicsView", "TfrHoras"};
    // Comments are removed from the right side alone, so a carried sheet may have them between
    // rules but not inside one, where For() would keep them.
    QCOMPARE(rules.For(everyKind).remove(space), sheet.remove(comments).remove(space));
}

QTEST_MAIN(TStyleSheetRulesTest)
#include "tst_StyleSheetRules.moc"
