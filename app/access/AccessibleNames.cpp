/*
 * Builds the Spanish phrases that screen readers speak from what the labels, icons and chart
 * points hold at the moment of the call. Nothing is remembered between calls, so a caller fills
 * the texts and pictures first and names the controls afterwards. Each temperature goes through
 * Spoken, which turns the written unit into a word, and where a `filled` flag is false the label's
 * text is not read at all.
 */
#include "app/access/AccessibleNames.h"

#include "app/texts/Formats.h"
#include "app/texts/ViewTexts.h"

#include <QLabel>
#include <algorithm>

namespace {
// A temperature as it is read out: screen readers say "º" as "ordinal", so the unit is a word.
QString Spoken(const QString &temperature)
{
    const QString suffix = TemperatureSuffix();
    // A text that does not end in the unit is read out unchanged.
    if (!temperature.endsWith(suffix))
        return temperature;
    const QString number = temperature.chopped(suffix.size());
    // Only 1 and -1 take the singular: "-1 º" becomes "-1 grado", but "0 º" becomes "0 grados".
    const bool one = number == QLatin1String("1") || number == QLatin1String("-1");
    return number + (one ? QStringLiteral(" grado") : QStringLiteral(" grados"));
}
} // namespace

namespace AccessibleNames {

void NameWeatherIcon(QLabel *icon, const QString &description)
{
    // The picture decides first: while none is shown, a description passed in is ignored.
    if (icon->pixmap().isNull())
        icon->setAccessibleName(QStringLiteral("Sin icono del tiempo"));
    else
        icon->setAccessibleName(description.isEmpty() ? QStringLiteral("Icono del tiempo") : description);
}

void NameTemperatureRange(QLabel *minimum, QLabel *maximum, bool filled)
{
    minimum->setAccessibleName(QStringLiteral("Temperatura m\u00EDnima: ") + (filled ? Spoken(minimum->text()) : NoDataText()));
    maximum->setAccessibleName(QStringLiteral("Temperatura m\u00E1xima: ") + (filled ? Spoken(maximum->text()) : NoDataText()));
}

QString HourFrame(const THourTexts &texts)
{
    // A step not read whole has no day, hour or values to name.
    if (!texts.hasData)
        return QStringLiteral("Hora ") + NoDataText();
    QStringList parts{Spoken(texts.temperature)};
    if (!texts.description.isEmpty())
        parts.append(texts.description);
    parts.append(QStringLiteral("m\u00EDnima ") + Spoken(texts.minimum));
    parts.append(QStringLiteral("m\u00E1xima ") + Spoken(texts.maximum));
    return texts.day + QStringLiteral(", ") + texts.hour + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void NameHourFrame(QWidget *frame, QLabel *icon, const THourTexts &texts)
{
    frame->setAccessibleName(HourFrame(texts));
    // With an empty description, a shown picture is named just "Icono del tiempo".
    NameWeatherIcon(icon, {});
}

void NameTemperature(QLabel *temperature, bool filled)
{
    const QString name = QStringLiteral("Temperatura: ") + (filled ? Spoken(temperature->text()) : NoDataText());
    // Setting a name can notify screen readers, so an unchanged one is left alone.
    if (temperature->accessibleName() != name)
        temperature->setAccessibleName(name);
}

QString TemperatureChart(const QList<QPointF> &points)
{
    const QString what = QStringLiteral("Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: ");
    if (points.isEmpty())
        return what + NoDataText();
    // Both iterators are dereferenced below, which the empty check above makes valid. The span
    // goes by value, not by time: 14, 19 and 12 give 12 and 19.
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    const QString count = points.size() == 1 ? QStringLiteral("1 punto") : QStringLiteral("%1 puntos").arg(points.size());
    return what + QStringLiteral("%1, de %2 a %3").arg(count, Spoken(FormatWholeTemperature(low->y()) + TemperatureSuffix()), Spoken(FormatWholeTemperature(high->y()) + TemperatureSuffix()));
}

} // namespace AccessibleNames
