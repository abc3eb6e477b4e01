#include "app/hours/FrameHoras.h"

#include "app/access/AccessibleNames.h"
#include "app/looks/WindowFonts.h"
#include "ui_FrameHoras.h"

#include <QResizeEvent>

namespace {
// A palette of one colour role: the widget takes every other from its parent.
QPalette OnlyColour(QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette;
    palette.setBrush(QPalette::All, role, QBrush(colour));
    return palette;
}
} // namespace

TfrHoras::TfrHoras(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::frHoras>())
{
    ui->setupUi(this);
    imgTiempo = ui->imgTiempo;
    lblNuves = ui->lblNuves;
    lblDia = ui->lblDia;
    lblTempMin = ui->lblTempMin;
    lblTempMax = ui->lblTempMax;
    lblTemp = ui->lblTemp;
    Shape1 = ui->Shape1;
    lblHora = ui->lblHora;

    setFixedHeight(DesignHeight);
    // The frame's look is its parent's colours: its background filled in the window colour, the
    // texts in the window-text colour, and the window's font (lblNuves, lblDia, lblHora).
    setAutoFillBackground(true);
    static const QFont temperatureRangeFont = WindowFonts::Panel(16);
    static const QFont temperatureFont = WindowFonts::Panel(32, true);
    lblTempMin->setFont(temperatureRangeFont);
    lblTempMax->setFont(temperatureRangeFont);
    lblTemp->setFont(temperatureFont);
    static const QPalette minimum = OnlyColour(QPalette::WindowText, QColor(0, 0, 255));
    static const QPalette maximum = OnlyColour(QPalette::WindowText, QColor(255, 0, 0));
    static const QPalette line = OnlyColour(QPalette::Window, Qt::black);
    lblTempMin->setPalette(minimum);
    lblTempMax->setPalette(maximum);
    Shape1->setPalette(line);
    Shape1->setAutoFillBackground(true);
    AccessibleNames::NameWeatherIcon(imgTiempo, {});
    AccessibleNames::NameTemperatureRange(lblTempMin, lblTempMax, false);
    ensurePolished();
}

TfrHoras::~TfrHoras() = default;

void TfrHoras::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Shape1->setGeometry(0, height() - Shape1->height(), width(), Shape1->height());
}
