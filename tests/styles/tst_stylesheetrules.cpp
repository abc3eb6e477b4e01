/*
 * Checks that a style sheet, cut into rules by TStyleSheetRules, gives back for a set of widgets
 * the text of the rules that may apply to them. Kinds turns short strings into the class lists and
 * names that For takes, and the text For returns is compared whole, so the order and spelling of
 * the rules count too. One test runs rows of widgets, most of them on a small sheet written here;
 * the other runs on the .skin files found in the resources, where a part of nearly any kind has to
 * get the sheet back.
 */
#include "app/looks/StyleSheetRules.h"

#include <QtTest>

class TestStyleSheetRules : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs a test with its rows by the _data ending, so the two names have to change
    // together.
    void keepsTheRulesThatMayMatch_data();
    void keepsTheRulesThatMayMatch();
    void carriedSkinsSplitIntoEveryRule_data();
    void carriedSkinsSplitIntoEveryRule();
};

namespace {

// "QLabel QFrame QWidget#lblTemp": a widget's classes, most derived first, and after "#" its
// name; "#*" for a widget whose name is not known yet.
QList<TStyleSheetRules::TWidgetKind> Kinds(const QStringList &widgets)
{
    QList<TStyleSheetRules::TWidgetKind> kinds;
    for (const QString &widget : widgets) {
        // In "QLabel QFrame#lblTemp" the hash is at 13: the classes are QLabel and QFrame, the
        // name lblTemp. Without one, left(-1) gives the whole string and the name stays null.
        const qsizetype hash = widget.indexOf(u'#');
        TStyleSheetRules::TWidgetKind kind;
        kind.classes = widget.left(hash).split(u' ', Qt::SkipEmptyParts);
        kind.name = hash < 0 ? QString() : widget.mid(hash + 1);
        kind.anyName = kind.name == QLatin1String("*");
        kinds.append(kind);
    }
    return kinds;
}

} // namespace

void TestStyleSheetRules::keepsTheRulesThatMayMatch_data()
{
    QTest::addColumn<QString>("sheet");
    // For takes three lists in this order: the part's own widgets, those that may be shown in it
    // later, and the widgets around it.
    QTest::addColumn<QStringList>("inside");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QStringList>("around");
    QTest::addColumn<QString>("kept");

    // The braces in the leading comment would pass for a rule if comments were not skipped before
    // braces are matched.
    const QString sheet = QStringLiteral(
        "/* buttons { not a rule } */\n"
        "QPushButton { color: #000000; }\n"
        "QPushButton:hover, QComboBox::drop-down { border: none; }\n"
        "QComboBox QAbstractItemView { color: #111111; }\n"
        "QFrame#pnlDatos #lblTempMin { color: #0000ff; }\n"
        "QScrollBar::up-arrow { image: url(:/skins/arrows/up.png); }\n"
        "QTabWidget > QLabel { color: #222222; }\n"
        "QWidget#Form1 { background: #dbe6f4; }\n"
        ".QWidget { color: #555555; }\n"
        "* [flat=\"true\"] { border: none; }\n");
    // The window is named Form1, yet rows that put it around the part do not get QWidget#Form1
    // from it: a rule's last step has to match inside the part, and what lies around can only
    // serve its earlier steps.
    const QStringList window{"QWidget QObject#Form1"};
    // A rule with several selectors is kept whole when one of them matches. ".QWidget" asks for
    // that exact class, so a button, whose first class is QPushButton, does not get it. The [flat]
    // rule is expected because classes and names do not tell a property's value.
    QTest::newRow("a button") << sheet << QStringList{"QPushButton QAbstractButton QWidget#Button1"} << QStringList() << window
                              << "QPushButton { color: #000000; }\n"
                                 "QPushButton:hover, QComboBox::drop-down { border: none; }\n"
                                 "* [flat=\"true\"] { border: none; }\n";
    // The lists do not say which widget holds which, so a combo box in the same part counts as a
    // possible ancestor of the view.
    QTest::newRow("a combo box and its list")
        << sheet << QStringList{"QComboBox QWidget#cbxVclStyles", "QListView QAbstractItemView QWidget"} << QStringList() << window
        << "QPushButton:hover, QComboBox::drop-down { border: none; }\n"
           "QComboBox QAbstractItemView { color: #111111; }\n"
           "* [flat=\"true\"] { border: none; }\n";
    QTest::newRow("a list view alone: no combo box inside it or around it")
        << sheet << QStringList{"QListView QAbstractItemView QWidget#lbCiudades"} << QStringList() << window
        << "* [flat=\"true\"] { border: none; }\n";
    QTest::newRow("a label by its name, in a frame by its name")
        << sheet << QStringList{"QFrame QWidget#pnlDatos", "QLabel QFrame QWidget#lblTempMin"} << QStringList() << window
        << "QFrame#pnlDatos #lblTempMin { color: #0000ff; }\n"
           "* [flat=\"true\"] { border: none; }\n";
    // lblTemp is the beginning of lblTempMin: names have to be compared whole.
    QTest::newRow("a label of another name")
        << sheet << QStringList{"QFrame QWidget#pnlDatos", "QLabel QFrame QWidget#lblTemp"} << QStringList() << window
        << "* [flat=\"true\"] { border: none; }\n";
    // A page and a stacked widget lie between the label and the tab widget, yet the ">" rule is
    // expected: it is kept for any ancestor, since a rule too many does less harm than one
    // dropped.
    QTest::newRow("a label in a page of the tab widget around it")
        << sheet << QStringList{"QWidget#tsDatosciudad", "QLabel QFrame QWidget#lblHumedad"} << QStringList()
        << QStringList{"QStackedWidget QFrame QWidget", "QTabWidget QWidget#pcResult",
                       "QWidget#Form1"}
        << "QTabWidget > QLabel { color: #222222; }\n"
           ".QWidget { color: #555555; }\n"
           "* [flat=\"true\"] { border: none; }\n";
    // The later frame's "*" satisfies #Form1 and #lblTempMin alike, but a later widget does not
    // count as an ancestor, so nothing stands for QFrame#pnlDatos and that rule stays out.
    QTest::newRow("a widget shown later may have any name, and holds no other")
        << sheet << QStringList{"QLabel QFrame QWidget#lblVclStyle"} << QStringList{"QFrame QWidget#*"} << window
        << "QWidget#Form1 { background: #dbe6f4; }\n"
           "* [flat=\"true\"] { border: none; }\n";
    // The block in the @media rule must not come out as a rule of its own. The last rule has no
    // line break in the sheet and gets one in the result.
    QTest::newRow("nested braces and a closing brace in a comment")
        << QStringLiteral("QLabel { color: #333333; /* } */ }\n@media x { QLabel { color: #444444; } }\nQLabel { x: y }")
        << QStringList{"QLabel QFrame QWidget#lblTemp"} << QStringList() << window
        << "QLabel { color: #333333; /* } */ }\nQLabel { x: y }\n";
}

void TestStyleSheetRules::keepsTheRulesThatMayMatch()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, inside);
    QFETCH(QStringList, later);
    QFETCH(QStringList, around);
    QFETCH(QString, kept);
    QCOMPARE(TStyleSheetRules(sheet).For({Kinds(inside), Kinds(later), Kinds(around)}), kept);
}

void TestStyleSheetRules::carriedSkinsSplitIntoEveryRule_data()
{
    QTest::addColumn<QString>("fileName");
    for (const QString &file : QDir(QStringLiteral(":/skins")).entryList({QStringLiteral("*.skin")}))
        QTest::newRow(qPrintable(file)) << file;
}

// Every rule of a carried skin is found, and none of them is cut: the rules given to a part that
// has every kind of widget are the whole sheet, less its comments and blank space.
void TestStyleSheetRules::carriedSkinsSplitIntoEveryRule()
{
    QFETCH(QString, fileName);
    QFile file(QStringLiteral(":/skins/") + fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The header is 12 characters long, so the sheet is what follows it up to the end of the file.
    QString sheet = text.mid(text.indexOf(QStringLiteral("[StyleSheet]")) + 12);
    const TStyleSheetRules rules(sheet);
    // One closing brace for each rule holds as long as a skin has no nested blocks and no brace
    // inside a comment.
    QCOMPARE(rules.Count(), sheet.count(QLatin1Char('}')));

    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // One widget has these classes at once and any name, with QWidget first for the sake of
    // ".QWidget" rules. A class that a skin newly names has to be added here.
    const QStringList everyKind{"QWidget QLabel QToolTip QMessageBox QDialog QPushButton QLineEdit QComboBox "
                                "QAbstractItemView QTabWidget QTabBar QScrollArea QListWidget QListView QPlainTextEdit "
                                "QTextEdit QScrollBar QFrame QGraphicsView TfrHoras#*"};
    // Comments are removed from the sheet alone: For leaves out those between rules but keeps one
    // inside a rule, so a skin with such a comment would fail here.
    QCOMPARE(rules.For({Kinds(everyKind), {}, {}}).remove(space), sheet.remove(comments).remove(space));
}

QTEST_MAIN(TestStyleSheetRules)
#include "tst_stylesheetrules.moc"
