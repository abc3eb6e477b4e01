/*
 * Builds the texts of the current conditions, the hour frames and the city list from the weather
 * records, with the functions of Formats for numbers and times. The complete field of a weather
 * record decides between values and placeholders, and names and descriptions pass through
 * OneLineText. ShownHourCount bounds the steps to show, and HourHasData separates those with
 * values from the one the reader stopped at.
 */
#include "app/texts/ViewTexts.h"

#include "app/texts/Formats.h"

#include <algorithm>

namespace {

bool IsLineBreakOrControl(char16_t c)
{
    // The C0 controls, then DEL with the C1 controls, then the Unicode line and paragraph
    // separators. Surrogates lie outside these ranges, so testing single UTF-16 units cannot split
    // a pair.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsExplicitDirection(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString NoDataText()
{
    return QStringLiteral("sin datos");
}

QString NoValueText()
{
    return QStringLiteral("\u2013");
}

QString OneLineText(const QString &text)
{
    // Most texts need nothing: they are given back without a copy.
    qsizetype first = 0;
    while (first < text.size() && !IsLineBreakOrControl(text[first].unicode()) && !IsExplicitDirection(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString line;
    // An upper bound: each unit adds one character or none. A carriage return with a line feed
    // becomes two blanks, not one.
    line.reserve(text.size());
    line.append(QStringView(text).left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (IsExplicitDirection(c))
            continue;
        line.append(IsLineBreakOrControl(c) ? QChar(u' ') : text[i]);
    }
    return line;
}

TCurrentWeatherTexts CurrentWeatherTexts(const TTiempoStruct &weather, const QLocale &locale)
{
    TCurrentWeatherTexts texts;
    if (!weather.complete) {
        texts.temperature = texts.minimum = texts.maximum = NoValueText();
        texts.description = NoDataText();
        texts.humidity = QStringLiteral("Humedad: ") + NoDataText();
        texts.pressure = QStringLiteral("Presi\u00F3n: ") + NoDataText();
        texts.wind = QStringLiteral("Velocidad del viento: ") + NoDataText();
        return texts;
    }
    texts.hasData = true;
    texts.city = OneLineText(weather.name);
    texts.temperature = FormatTemperature(weather.Main.temp, locale) + TemperatureSuffix();
    texts.minimum = FormatTemperature(weather.Main.tempmin, locale) + TemperatureSuffix();
    texts.maximum = FormatTemperature(weather.Main.tempmax, locale) + TemperatureSuffix();
    // first() must not be called on an empty list. Without a condition the description and icon
    // code stay empty, while the figures are still filled in.
    if (!weather.Weather.isEmpty()) {
        texts.hasCondition = true;
        texts.description = OneLineText(weather.Weather.first().desc);
        texts.iconCode = weather.Weather.first().icon;
    }
    texts.humidity = FormatHumidity(weather.Main.humidity, locale);
    texts.pressure = FormatPressure(weather.Main.pressure, locale);
    texts.wind = FormatWindSpeed(weather.Wind.speed, locale);
    return texts;
}

THourTexts HourTexts(const TTiempoProxHora &hour, const QLocale &locale)
{
    THourTexts texts;
    texts.hasData = true;
    texts.iconCode = hour.weather.icon;
    texts.description = OneLineText(hour.weather.desc);
    // Whole numbers here, so 120.4 reads "120" where the current conditions would read "1.2E2".
    texts.temperature = FormatWholeTemperature(hour.main.temp, locale) + TemperatureSuffix();
    texts.minimum = FormatWholeTemperature(hour.main.tempmin, locale) + TemperatureSuffix();
    texts.maximum = FormatWholeTemperature(hour.main.tempmax, locale) + TemperatureSuffix();
    texts.day = FormatDay(hour.dt, locale);
    texts.hour = FormatHour(hour.dt, locale);
    return texts;
}

THourTexts NoHourTexts()
{
    THourTexts texts;
    texts.description = NoDataText();
    texts.temperature = texts.minimum = texts.maximum = NoValueText();
    return texts;
}

bool HourHasData(const TTiempoProxHoras &hours, qsizetype index)
{
    // Only complete is compared, not the list's size: a caller that indexes TiempoHora must bound
    // the index first, as HourIconCodes does with ShownHourCount.
    return index < hours.complete;
}

QString NoHoursText()
{
    return QStringLiteral("Sin datos de las pr\u00F3ximas horas");
}

QString NoCitiesText()
{
    return QStringLiteral("Sin ciudades que mostrar");
}

qsizetype ShownHourCount(const TTiempoProxHoras &hours)
{
    // A read that stopped shows the steps before it and the step it stopped at, without data;
    // one that read no step shows none.
    const qsizetype size = hours.TiempoHora.size();
    const qsizetype complete = std::clamp<qsizetype>(hours.complete, 0, size);
    if (complete == 0)
        return 0;
    // Of 40 steps, 5 complete shows 6 and 40 complete shows 16. The extra step is added only below
    // size, so an index under the result stays inside TiempoHora.
    return std::min<qsizetype>(ShownForecastSteps, complete < size ? complete + 1 : size);
}

QStringList CityListItems(const TListaCiudades &cities)
{
    // A count of 10 with 3 cities read gives 3 rows, and -1 gives none.
    const qsizetype count = std::clamp<qsizetype>(cities.cont, 0, cities.ciudades.size());
    QStringList items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append(OneLineText(cities.ciudades[i].nombre) + QStringLiteral(", ") + OneLineText(cities.ciudades[i].pais));
    return items;
}

QStringList HourIconCodes(const TTiempoProxHoras &hours)
{
    QStringList codes;
    const qsizetype steps = ShownHourCount(hours);
    for (qsizetype i = 0; i < steps; ++i)
        if (HourHasData(hours, i))
            codes.append(hours.TiempoHora[i].weather.icon);
    return codes;
}
