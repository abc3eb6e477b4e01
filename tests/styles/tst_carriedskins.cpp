#include "Skin.h"
#include "StyleManager.h"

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

// The hour frame as style sheets see it: a QFrame subclass named TfrHoras.
class TfrHoras : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

namespace {

double RelativeLuminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QLabel *AddLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    parent->layout()->addWidget(label);
    return label;
}

// The controls of the main window that the skins style, under the names the window uses.
struct TWindowLikeTree {
    QWidget Window;
    QFrame *pnlDatos = nullptr;
    TfrHoras *HourFrame = nullptr;
    QGraphicsView *Chart = nullptr;

    TWindowLikeTree()
    {
        Window.setObjectName(QStringLiteral("Form1"));
        auto *layout = new QVBoxLayout(&Window);
        auto *style = new QLabel(QStringLiteral("VCL Style"));
        style->setObjectName(QStringLiteral("lblVclStyle"));
        layout->addWidget(style);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("Windows"), QStringLiteral("Glow")});
        layout->addWidget(combo);
        auto *button = new QPushButton(QStringLiteral("Buscar ciudades"));
        button->setDefault(true);
        layout->addWidget(button);
        auto *disabled = new QPushButton(QStringLiteral("Obtener datos"));
        disabled->setEnabled(false);
        layout->addWidget(disabled);
        layout->addWidget(new QLineEdit(QStringLiteral("Vallclara,ES")));

        pnlDatos = new QFrame;
        pnlDatos->setObjectName(QStringLiteral("pnlDatos"));
        pnlDatos->setFrameShape(QFrame::Panel);
        pnlDatos->setFrameShadow(QFrame::Raised);
        pnlDatos->setMinimumSize(200, 120);
        new QVBoxLayout(pnlDatos);
        AddLabel(pnlDatos, QStringLiteral("lblCiudad"), QStringLiteral("Madrid"));
        AddLabel(pnlDatos, QStringLiteral("lblTemp"), QStringLiteral("19 º"));
        AddLabel(pnlDatos, QStringLiteral("lblNuves"), QStringLiteral("nubes"));
        AddLabel(pnlDatos, QStringLiteral("lblTempMin"), QStringLiteral("12 º"));
        AddLabel(pnlDatos, QStringLiteral("lblTempMax"), QStringLiteral("24 º"));
        layout->addWidget(pnlDatos);

        auto *panel1 = new QFrame;
        panel1->setObjectName(QStringLiteral("Panel1"));
        new QVBoxLayout(panel1);
        Chart = new QGraphicsView(panel1);
        Chart->setObjectName(QStringLiteral("Chart1"));
        Chart->setMinimumSize(100, 60);
        panel1->layout()->addWidget(Chart);
        layout->addWidget(panel1);

        auto *pages = new QTabWidget;
        pages->setObjectName(QStringLiteral("pcResult"));
        auto *page0 = new QWidget;
        new QVBoxLayout(page0);
        AddLabel(page0, QStringLiteral("lblHumedad"), QStringLiteral("Humedad: 50%"));
        pages->addTab(page0, QStringLiteral("Datos actuales"));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sbHoras"));
        auto *hours = new QWidget;
        new QVBoxLayout(hours);
        HourFrame = new TfrHoras(hours);
        HourFrame->setObjectName(QStringLiteral("Framehoras0"));
        HourFrame->setMinimumSize(200, 50);
        new QHBoxLayout(HourFrame);
        AddLabel(HourFrame, QStringLiteral("lblDia"), QStringLiteral("lunes"));
        AddLabel(HourFrame, QStringLiteral("lblTemp"), QStringLiteral("19 º"));
        AddLabel(HourFrame, QStringLiteral("lblTempMin"), QStringLiteral("12 º"));
        AddLabel(HourFrame, QStringLiteral("lblTempMax"), QStringLiteral("24 º"));
        hours->layout()->addWidget(HourFrame);
        scroll->setWidget(hours);
        pages->addTab(scroll, QStringLiteral("Próximas horas"));
        auto *memo = new QPlainTextEdit(QStringLiteral("{ \"cod\": 200 }"));
        memo->setObjectName(QStringLiteral("mmData"));
        pages->addTab(memo, QStringLiteral("&Respuesta"));
        auto *list = new QListWidget;
        list->setObjectName(QStringLiteral("lbCiudades"));
        list->addItems({QStringLiteral("Madrid, ES"), QStringLiteral("Madrid, US")});
        list->setCurrentRow(0);
        pages->addTab(list, QStringLiteral("&Ciudades"));
        layout->addWidget(pages);
        Window.resize(500, 700);
    }
};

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

QStringList StyleSheetWarnings;

void CollectStyleSheetWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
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
            const double needed = group == QPalette::Disabled ? pair.Disabled : pair.Active;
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
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (const QRegularExpressionMatch &match : url.globalMatch(sheet)) {
        const QString picture = match.captured(1).trimmed();
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    }
}

void TestCarriedSkins::styleSheetParses()
{
    QFETCH(QString, name);
    TWindowLikeTree tree;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Style 'x' not found"),
                    QMessageBox::Close);
    TStyleManager manager;

    StyleSheetWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectStyleSheetWarnings);
    manager.SetStyle(name);
    tree.Window.grab();
    box.grab();
    qInstallMessageHandler(previous);

    QCOMPARE(StyleSheetWarnings, QStringList());
}

void TestCarriedSkins::dataPanelsStayWhiteWithTheirTemperatureColours()
{
    QFETCH(QString, name);
    TWindowLikeTree tree;
    TStyleManager manager;
    manager.SetStyle(name);
    tree.Window.grab();

    const QColor white(255, 255, 255);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    for (QWidget *panel : {static_cast<QWidget *>(tree.pnlDatos), static_cast<QWidget *>(tree.HourFrame)}) {
        const QImage picture = panel->grab().toImage();
        const QPoint inside(picture.width() - 8, picture.height() / 2);
        QCOMPARE(picture.pixelColor(inside), white);
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            const QColor text = label->palette().color(label->foregroundRole());
            if (label->objectName() == QLatin1String("lblTempMin"))
                QCOMPARE(text, blue);
            else if (label->objectName() == QLatin1String("lblTempMax"))
                QCOMPARE(text, red);
            else
                QVERIFY2(Contrast(text, white) >= 4.5, qPrintable(label->objectName() + QLatin1Char(' ') + text.name()));
        }
    }
    const QImage chart = tree.Chart->viewport()->grab().toImage();
    QCOMPARE(chart.pixelColor(chart.width() / 2, chart.height() / 2), white);
}

QTEST_MAIN(TestCarriedSkins)
#include "tst_carriedskins.moc"
