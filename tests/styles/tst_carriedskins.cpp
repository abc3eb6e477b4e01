/*
 * Checks the skins under :/skins/, with each test run once for each row of one shared table. Three
 * tests load the skin file and look only at its data: name and base, contrast of its palette,
 * pictures its sheet refers to. The other two apply the skin by its display name to a real window
 * and look at what is drawn. As applying a skin changes the look of the whole application, init()
 * puts a plain Fusion look back before each row.
 */
#include "app/hours/FrameHoras.h"
#include "app/looks/Skin.h"
#include "app/looks/StyleManager.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/Contrast.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {

// The file name finds the skin for the tests that load it, the display name for those that go
// through the style manager. The display name also tags the row in the test output.
const char *const SkinRows[][2] = {
    {"glow.skin", "Glow"},
    {"sky.skin", "Sky"},
    {"windows10-dark.skin", "Windows10 Dark"},
    {"windows10.skin", "Windows10"},
    {"windows10-blue.skin", "Windows10 Blue"},
    {"iceberg-classico.skin", "Iceberg Classico"},
    {"metropolis-ui-blue.skin", "Metropolis UI Blue"},
};

void AddSkinRows()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    for (const auto &row : SkinRows)
        QTest::newRow(row[1]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

// A message handler is a plain function without an object to keep state in, so what it collects
// lives here. The test that installs it clears the list first.
QStringList StyleSheetWarnings;

void CollectStyleSheetWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug messages are ignored, whatever they say. Other messages count only when they mention a
    // stylesheet, in any case, and those that don't are dropped rather than passed to the previous
    // handler.
    if (type != QtDebugMsg && message.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
        StyleSheetWarnings.append(message);
}

} // namespace

class TestCarriedSkins : public QObject {
    Q_OBJECT

private slots:
    void init();
    void skinIsValidAndNamed_data() { AddSkinRows(); }
    void skinIsValidAndNamed();
    void paletteTextIsReadable_data() { AddSkinRows(); }
    void paletteTextIsReadable();
    void picturesOfTheStyleSheetExist_data() { AddSkinRows(); }
    void picturesOfTheStyleSheetExist();
    void styleSheetParses_data() { AddSkinRows(); }
    void styleSheetParses();
    void dataPanelsStayWhiteWithTheirTemperatureColours_data() { AddSkinRows(); }
    void dataPanelsStayWhiteWithTheirTemperatureColours();
};

void TestCarriedSkins::init()
{
    // The sheet goes before the style because Qt wraps the style while an application sheet is
    // set. The palette goes last because it is asked from the new style.
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestCarriedSkins::skinIsValidAndNamed()
{
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    const TSkin skin = TSkin::Load(QStringLiteral(":/skins/") + fileName);
    QCOMPARE(skin.Name, name);
    QCOMPARE(skin.BaseStyle, QStringLiteral("Fusion"));
    // Trimmed, so that a sheet of nothing but blank lines counts as empty.
    QVERIFY(!skin.StyleSheet.trimmed().isEmpty());
}

void TestCarriedSkins::paletteTextIsReadable()
{
    QFETCH(QString, fileName);
    const QPalette palette = TSkin::Load(QStringLiteral(":/skins/") + fileName).Palette;

    struct TPair {
        QPalette::ColorRole Text;
        QPalette::ColorRole Background;
        double Active; // the inactive group has to reach it too
        double Disabled;
    };
    // The numbers are the least contrast ratios allowed. Placeholder text is let off with 3.0 in
    // every group, as disabled text is.
    const TPair pairs[] = {
        {QPalette::WindowText, QPalette::Window, 4.5, 3.0},
        {QPalette::Text, QPalette::Base, 4.5, 3.0},
        {QPalette::Text, QPalette::AlternateBase, 4.5, 3.0},
        {QPalette::ButtonText, QPalette::Button, 4.5, 3.0},
        {QPalette::HighlightedText, QPalette::Highlight, 4.5, 3.0},
        {QPalette::ToolTipText, QPalette::ToolTipBase, 4.5, 3.0},
        {QPalette::Link, QPalette::Base, 4.5, 3.0},
        {QPalette::LinkVisited, QPalette::Base, 4.5, 3.0},
        {QPalette::PlaceholderText, QPalette::Base, 3.0, 3.0},
    };
    const std::pair<QPalette::ColorGroup, const char *> groups[] = {
        {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const TPair &pair : pairs) {
        for (const auto &[group, groupName] : groups) {
            // Text on Base, for example, needs 4.5 in the active and inactive groups and 3.0 in
            // the disabled one.
            const double needed = group == QPalette::Disabled ? pair.Disabled : pair.Active;
            // Both colours come from the same group, as they would be drawn together.
            const double contrast = Contrast(palette.color(group, pair.Text), palette.color(group, pair.Background));
            QVERIFY2(contrast >= needed,
                     qPrintable(QStringLiteral("%1 %2 on %3: %4 < %5")
                                    .arg(QLatin1String(groupName), QLatin1String(roles.valueToKey(pair.Text)),
                                         QLatin1String(roles.valueToKey(pair.Background)))
                                    .arg(contrast, 0, 'f', 2)
                                    .arg(needed)));
        }
    }
}

void TestCarriedSkins::picturesOfTheStyleSheetExist()
{
    QFETCH(QString, fileName);
    const QString sheet = TSkin::Load(QStringLiteral(":/skins/") + fileName).StyleSheet;
    // Captures what stands between the brackets, up to the first closing one: url(:/a/b.png) gives
    // :/a/b.png. Quotes would stay part of the path and the picture would not be found, so the
    // sheets have to write their paths without them.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (const QRegularExpressionMatch &match : url.globalMatch(sheet)) {
        const QString picture = match.captured(1).trimmed();
        // Loading the picture also catches a file that is there but can't be decoded. A sheet
        // without pictures passes.
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    }
}

// The real window on every page, with hours and cities, and a box, drawn in the skin.
void TestCarriedSkins::styleSheetParses()
{
    QFETCH(QString, name);
    Faults::TFaultWindow window;
    window.ShowEarlierData();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Style 'x' not found"),
                    QMessageBox::Close);

    StyleSheetWarnings.clear();
    // Installed before the skin is set, so that warnings from applying the sheet are caught as
    // well as those from drawing.
    const QtMessageHandler previous = qInstallMessageHandler(CollectStyleSheetWarnings);
    window.Styles().SetStyle(name);
    auto *pages = window.Widget<QTabWidget>("pcResult");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // The picture itself is thrown away. Grabbing makes Qt draw the current page, and with it
        // work out the rules of the sheet for the widgets there.
        window.Form().grab();
    }
    box.grab();
    // The old handler goes back before the comparisons, because a failed QCOMPARE returns at once
    // and would leave the collector installed for the rows that follow.
    qInstallMessageHandler(previous);

    QCOMPARE(StyleSheetWarnings, QStringList());
    QCOMPARE(window.Boxes(), QStringList());
}

// The current conditions panel, an hour frame and the chart of the real window stay white in the
// skin, the temperature range blue and red, every other text dark enough to read.
void TestCarriedSkins::dataPanelsStayWhiteWithTheirTemperatureColours()
{
    QFETCH(QString, name);
    Faults::TFaultWindow window;
    window.Styles().SetStyle(name);
    window.Click("Button2");
    QCoreApplication::processEvents();
    QCOMPARE(window.Boxes(), QStringList());
    const QList<TfrHoras *> frames = HourFrames(window.Form());
    // The loop below takes the first frame, which an empty list does not have.
    QVERIFY(!frames.isEmpty());

    const QColor white(255, 255, 255);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    for (QWidget *panel : {window.Widget("pnlDatos"), static_cast<QWidget *>(frames.first())}) {
        const QImage picture = panel->grab().toImage();
        // The point lies 8 pixels in from the right edge at half height, at (192, 30) in a picture
        // of 200 by 60. It has to fall on bare background for the comparison to hold.
        const QPoint inside(picture.width() - 8, picture.height() / 2);
        QCOMPARE(picture.pixelColor(inside), white);
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue; // a picture
            // Taken from the palette and not from the picture, where smoothed letters have mixed
            // colours at their edges.
            const QColor text = label->palette().color(label->foregroundRole());
            // The two temperatures need their exact colours and skip the contrast check. Pure red
            // on white reaches only about 4.0 by the usual luminance ratio, so it would miss the
            // 4.5 asked of the other labels.
            if (label->objectName() == QLatin1String("lblTempMin"))
                QCOMPARE(text, blue);
            else if (label->objectName() == QLatin1String("lblTempMax"))
                QCOMPARE(text, red);
            else
                QVERIFY2(Contrast(text, white) >= 4.5, qPrintable(label->objectName() + QLatin1Char(' ') + text.name()));
        }
    }
    auto *chart = window.Widget<QGraphicsView>("Chart1");
    // The viewport is grabbed and not the view, so that the view's own frame is not in the
    // picture.
    const QImage plotted = chart->viewport()->grab().toImage();
    QCOMPARE(plotted.pixelColor(plotted.width() - 2, plotted.height() / 2), white); // in the right margin
}

QTEST_MAIN(TestCarriedSkins)
#include "tst_carriedskins.moc"
