#pragma once

class QLabel;
class QWidget;

// "Sin datos de las próximas horas" at the top of the hour list `list`, which owns it.
QLabel *AddNoHoursNotice(QWidget *list);
// Shows or hides the notice `notice` of `list`, made when first shown.
void ShowNoHoursNotice(QLabel *&notice, QWidget *list, bool shown);
