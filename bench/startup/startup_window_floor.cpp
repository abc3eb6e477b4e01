// A second floor for the start-up benchmark, for scale: a plain Qt window of the main window's
// size that shows what Brisora's window shows when it opens, built the plain way. The same
// controls at the same places with the same texts in the same fonts (the installed families
// that draw the layout's: Liberation Sans and DejaVu Sans), the same three page pictures and
// window icon, and a chart with its title and temperature axis. In the platform's own look: no
// style sheet, no .ui file, none of the program's code but the looks' names, which come from the
// style manager as the window's box has them.
#include "app/looks/StyleManager.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

QFont Font(const QString &family, int pixelSize, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont WindowFont() { return Font(QStringLiteral("Liberation Sans"), 11); }
QFont PanelFont(int pixelSize, bool bold = false) { return Font(QStringLiteral("Liberation Sans"), pixelSize, bold); }
QFont ChartFont(int pixelSize) { return Font(QStringLiteral("DejaVu Sans"), pixelSize); }

template <typename T>
T *Place(QWidget *parent, int x, int y, int width, int height)
{
    auto *widget = new T(parent);
    widget->setGeometry(x, y, width, height);
    return widget;
}

// A label at (x, y), sized to its text as the window's labels are.
QLabel *Text(QWidget *parent, const QString &text, const QFont &font, int x, int y)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setText(text);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPushButton *Button(QWidget *parent, const QString &text, int x, int y, int width)
{
    auto *button = Place<QPushButton>(parent, x, y, width, 25);
    button->setText(text);
    return button;
}

QLineEdit *Edit(QWidget *parent, const QString &text, int x, int y, int width)
{
    auto *edit = Place<QLineEdit>(parent, x, y, width, 21);
    edit->setText(text);
    return edit;
}

QChartView *TemperatureChart()
{
    auto *chart = new QChart();
    chart->setTitle(QStringLiteral("Temperatura (\u00BAC)"));
    chart->setTitleFont(ChartFont(11));
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setMargins(QMargins(2, 0, 6, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto *series = new QLineSeries();
    series->setPointsVisible(true);
    chart->addSeries(series);
    auto *axisX = new QValueAxis();
    axisX->setVisible(false);
    axisX->setRange(0, 15);
    auto *axisY = new QValueAxis();
    // The axis hands its format to printf as Latin-1 bytes, which printf reads as UTF-8.
    axisY->setLabelFormat(QString::fromLatin1("%.0f \xC2\xBA"
                                              "C"));
    axisY->setLabelsFont(ChartFont(10));
    axisY->setRange(0, 10);
    axisY->setTickCount(3);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    auto *view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

QWidget *CurrentConditionsPage()
{
    auto *page = new QWidget;
    const QString pictures[] = {QStringLiteral(":/pictures/humedad.png"), QStringLiteral(":/pictures/presion.png"),
                                QStringLiteral(":/pictures/viento.png")};
    const int tops[] = {3, 41, 74};
    for (int i = 0; i < 3; ++i) {
        Place<QLabel>(page, 12, tops[i], 32, 32)->setPixmap(QPixmap(pictures[i]));
        Text(page, QStringLiteral("..."), WindowFont(), 51, tops[i] + 14);
    }
    return page;
}

QWidget *Filled(QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return page;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/brisora.png")));

    QWidget window;
    window.setWindowTitle(QStringLiteral("window floor"));
    window.setFont(WindowFont());
    window.resize(546, 671);

    Button(&window, QStringLiteral("Buscar ciudades"), 32, 24, 217);
    Edit(&window, QStringLiteral("Vallclara,ES"), 255, 26, 121);
    Button(&window, QStringLiteral("Obtener datos de una ciudad"), 32, 53, 217);
    Button(&window, QStringLiteral("Datos de pr\u00F3ximas horas"), 255, 53, 186);
    QLabel *skinLabel = Text(&window, QStringLiteral("VCL Style"), WindowFont(), 28, 87);
    skinLabel->move(74 - skinLabel->width(), skinLabel->y());
    auto *skins = Place<QComboBox>(&window, 80, 84, 273, 21);
    skins->addItems(TStyleManager::CarriedLookNames());
    skins->setCurrentIndex(5);
    // Under the chart, as in the window.
    Button(&window, QStringLiteral("Obtener tiempo &actual (Lat/Lon)"), 32, 118, 217);
    Button(&window, QStringLiteral("Obtener tiempo &actual (ciudad)"), 32, 145, 217);
    Edit(&window, QStringLiteral("41.359669"), 264, 120, 89);
    Edit(&window, QStringLiteral("2.10028"), 360, 120, 89);
    Edit(&window, QStringLiteral("Hospitalet de Llobregat, ES"), 264, 144, 193);

    auto *chartPanel = Place<QFrame>(&window, 16, 108, 522, 110);
    auto *chartLayout = new QVBoxLayout(chartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(TemperatureChart());

    auto *panel = Place<QFrame>(&window, 16, 221, 522, 105);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Text(panel, QStringLiteral("lblCiudad"), PanelFont(13, true), 16, 8);
    Text(panel, QStringLiteral("19 \u00BA"), PanelFont(48, true), 392, 8);
    Text(panel, QStringLiteral("lblNuves"), PanelFont(13), 80, 48);
    Text(panel, QStringLiteral("..."), PanelFont(16), 401, 77);
    Text(panel, QStringLiteral("..."), PanelFont(16), 441, 77);

    auto *pages = Place<QTabWidget>(&window, 0, 328, 546, 343);
    pages->addTab(CurrentConditionsPage(), QStringLiteral("Datos actuales"));
    auto *hours = new QScrollArea;
    hours->setWidgetResizable(true);
    hours->setWidget(new QWidget);
    pages->addTab(Filled(hours), QStringLiteral("Pr\u00F3ximas horas"));
    pages->addTab(Filled(new QPlainTextEdit), QStringLiteral("&Respuesta"));
    pages->addTab(Filled(new QListWidget), QStringLiteral("&Ciudades"));

    window.show();
    return QApplication::exec();
}
