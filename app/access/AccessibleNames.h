#pragma once

#include <QList>
#include <QPointF>
#include <QString>

class QLabel;
class QWidget;
struct THourTexts;

// The names that screen readers give the controls without a caption of their own. Names that
// follow what a control shows are set again each time it changes.
namespace AccessibleNames {

// The weather description an icon stands for; "Sin icono del tiempo" while it shows none.
void NameWeatherIcon(QLabel *icon, const QString &description);

// "Temperatura mínima: 12 grados" and "Temperatura máxima: 19 grados" from the texts the labels
// show ("12 º": screen readers read "º" as "ordinal"), or "...: sin datos" before any answer filled
// them.
void NameTemperatureRange(QLabel *minimum, QLabel *maximum, bool filled = true);

// An hour frame as a person reads it: "sáb 25, 12:00: 17 grados, cielo claro, mínima 15 grados,
// máxima 18 grados".
QString HourFrame(const THourTexts &texts);
// Names the frame so, and its icon by what it is: the description is in the frame's name already.
void NameHourFrame(QWidget *frame, QLabel *icon, const THourTexts &texts);

// The temperature label's own name: "Temperatura: 17 grados" while it shows "17 º", and
// "Temperatura: sin datos" while it shows none.
void NameTemperature(QLabel *temperature, bool filled);

// What the temperature chart plots and the span of its values, in whole degrees.
QString TemperatureChart(const QList<QPointF> &points);

} // namespace AccessibleNames
