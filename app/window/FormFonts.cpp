#include "app/window/FormFonts.h"
#include "ui_UMain.h"

#include "app/looks/WindowFonts.h"

QList<QObject *> SetUpFormFonts(Ui::Form1 &ui, QWidget *form)
{
    ui.pnlDatos->setFont(WindowFonts::Panel(13));
    ui.lblNuves->setFont(WindowFonts::Panel(13));
    ui.lblCiudad->setFont(WindowFonts::Panel(13, true));
    ui.lblTemp->setFont(WindowFonts::Panel(48, true));
    ui.lblTempMin->setFont(WindowFonts::Panel(16));
    ui.lblTempMax->setFont(WindowFonts::Panel(16));
    // The skin box makes its list at first need; made now, the list gets the font as well.
    ui.cbxVclStyles->view();
    QList<QObject *> controls;
    for (QWidget *control : WindowFonts::GiveWindowFont(form))
        controls.append(control);
    return controls;
}
