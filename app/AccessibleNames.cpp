/*
 * Gives the window's icons, temperature labels, hour frames and chart the Spanish names that
 * assistive technology reads for them. NameWeatherIcon and NameTemperatureRange read the pixmap or
 * text a label holds at that moment, so they must run again after it changes. Missing values are
 * named with NoDataText().
 */
#include "app/AccessibleNames.h"

#include "app/Formats.h"
#include "app/ViewTexts.h"

#include <QLabel>
#include <algorithm>

namespace AccessibleNames {

void NameWeatherIcon(QLabel *icon, const QString &description)
{
    if (icon->pixmap().isNull())
        icon->setAccessibleName(QStringLiteral("Sin icono del tiempo"));
    else
        icon->setAccessibleName(description.isEmpty() ? QStringLiteral("Icono del tiempo") : description);
}

void NameTemperatureRange(QLabel *minimum, QLabel *maximum, bool filled)
{
    minimum->setAccessibleName(QStringLiteral("Temperatura m\u00EDnima: ") + (filled ? minimum->text() : NoDataText()));
    maximum->setAccessibleName(QStringLiteral("Temperatura m\u00E1xima: ") + (filled ? maximum->text() : NoDataText()));
}

QString HourFrame(const THourTexts &texts)
{
    // A step not read whole has no day, hour or values to name.
    if (!texts.hasData)
        return QStringLiteral("Hora ") + NoDataText();
    QStringList parts{texts.temperature};
    if (!texts.description.isEmpty())
        parts.append(texts.description);
    parts.append(QStringLiteral("m\u00EDnima ") + texts.minimum);
    parts.append(QStringLiteral("m\u00E1xima ") + texts.maximum);
    return texts.day + QStringLiteral(", ") + texts.hour + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void NameHourFrame(QWidget *frame, QLabel *icon, const THourTexts &texts)
{
    frame->setAccessibleName(HourFrame(texts));
    // The frame's own name already carries the description, so the icon inside it gets only the
    // general name.
    NameWeatherIcon(icon, {});
}

void NameTemperature(QLabel *temperature, bool filled)
{
    // An empty name lets Qt fall back to the label's own text, so a filled label is read as its
    // temperature.
    const QString name = filled ? QString() : QStringLiteral("Temperatura: ") + NoDataText();
    if (temperature->accessibleName() != name)
        temperature->setAccessibleName(name);
}

QString TemperatureChart(const QList<QPointF> &points)
{
    const QString what = QStringLiteral("Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: ");
    if (points.isEmpty())
        return what + NoDataText();
    // The points need no order by temperature: with y values 12, 9 and 15 the name counts 3
    // puntos, from 9 to 15. The empty list has returned above, so both iterators can be
    // dereferenced.
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    const QString degrees = QStringLiteral(" \u00BAC");
    const QString count = points.size() == 1 ? QStringLiteral("1 punto") : QStringLiteral("%1 puntos").arg(points.size());
    return what + QStringLiteral("%1, de %2 a %3").arg(count, FormatWholeTemperature(low->y()) + degrees, FormatWholeTemperature(high->y()) + degrees);
}

} // namespace AccessibleNames
