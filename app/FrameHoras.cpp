#include "FrameHoras.h"

#include "WindowFonts.h"
#include "ui_FrameHoras.h"

#include <QResizeEvent>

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
    // Set on each label: a skin's style sheet keeps the window's font from reaching new frames.
    for (QLabel *label : {lblNuves, lblDia, lblHora})
        label->setFont(WindowFonts::Window());
    lblTempMin->setFont(WindowFonts::SegoeUI(16));
    lblTempMax->setFont(WindowFonts::SegoeUI(16));
    lblTemp->setFont(WindowFonts::SegoeUI(32, true));
    // The frame's own style sheet outranks an application-wide skin.
    setStyleSheet(QStringLiteral("QLabel#lblTempMin { color: #0000ff; }"
                                 "QLabel#lblTempMax { color: #ff0000; }"
                                 "QFrame#Shape1 { background-color: #000000; border: none; }"));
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
