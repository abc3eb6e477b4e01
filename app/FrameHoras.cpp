#include "FrameHoras.h"

#include "AccessibleNames.h"
#include "WindowFonts.h"
#include "ui_FrameHoras.h"

#include <QResizeEvent>

namespace {
void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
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
    lblTempMin->setFont(WindowFonts::Panel(16));
    lblTempMax->setFont(WindowFonts::Panel(16));
    lblTemp->setFont(WindowFonts::Panel(32, true));
    // Set on each label: a skin's style sheet keeps the window's font from reaching new frames.
    WindowFonts::GiveWindowFont(this);
    // Colours by palette: a skin's style sheet gives the same ones by rules of its own, and no
    // style sheet of the frame's own makes Qt build a style for every new frame.
    SetTextColour(lblTempMin, QColor(0, 0, 255));
    SetTextColour(lblTempMax, QColor(255, 0, 0));
    QPalette line = Shape1->palette();
    line.setColor(QPalette::Window, Qt::black);
    Shape1->setPalette(line);
    Shape1->setAutoFillBackground(true);
    AccessibleNames::NameWeatherIcon(imgTiempo, {});
    AccessibleNames::NameTemperatureRange(lblTempMin, lblTempMax, false);
    ensurePolished();
}

TfrHoras::~TfrHoras() = default;

void TfrHoras::FitLabels()
{
    for (QLabel *label : {lblNuves, lblDia, lblTempMin, lblTempMax, lblTemp, lblHora})
        label->adjustSize();
}

void TfrHoras::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Shape1->setGeometry(0, height() - Shape1->height(), width(), Shape1->height());
}
