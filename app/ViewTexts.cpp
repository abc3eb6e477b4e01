/*
 * Turns weather records into the strings the views show, without touching a control. Each record
 * is read once and its numbers go through the Format functions, with the degree suffix added to
 * temperatures here. The two counting rules, for forecast steps and for cities, keep the views
 * within the data that was read.
 */
#include "ViewTexts.h"

#include "Formats.h"

#include <algorithm>

TCurrentWeatherTexts CurrentWeatherTexts(const TTiempoStruct &weather, const QLocale &locale)
{
    TCurrentWeatherTexts texts;
    texts.city = weather.name;
    texts.temperature = FormatTemperature(weather.Main.temp, locale) + TemperatureSuffix();
    texts.minimum = FormatTemperature(weather.Main.tempmin, locale) + TemperatureSuffix();
    texts.maximum = FormatTemperature(weather.Main.tempmax, locale) + TemperatureSuffix();
    texts.hasCondition = !weather.Weather.isEmpty();
    // first() needs a non-empty list, so without a condition the description and icon code stay
    // empty.
    if (texts.hasCondition) {
        texts.description = weather.Weather.first().desc;
        texts.iconCode = weather.Weather.first().icon;
    }
    texts.humidity = FormatHumidity(weather.Main.humidity);
    texts.pressure = FormatPressure(weather.Main.pressure);
    texts.wind = FormatWindSpeed(weather.Wind.speed, locale);
    return texts;
}

THourTexts HourTexts(const TTiempoProxHora &hour, const QLocale &locale)
{
    THourTexts texts;
    texts.iconCode = hour.weather.icon;
    texts.description = hour.weather.desc;
    texts.temperature = FormatWholeTemperature(hour.main.temp) + TemperatureSuffix();
    texts.minimum = FormatWholeTemperature(hour.main.tempmin) + TemperatureSuffix();
    texts.maximum = FormatWholeTemperature(hour.main.tempmax) + TemperatureSuffix();
    texts.day = FormatDay(hour.dt, locale);
    texts.hour = FormatHour(hour.dt, locale);
    return texts;
}

qsizetype ShownHourCount(const TTiempoProxHoras &hours)
{
    return std::min<qsizetype>(ShownForecastSteps, hours.TiempoHora.size());
}

QStringList CityListItems(const TListaCiudades &cities)
{
    // Holds the announced count between 0 and the cities read: cont 10 with 7 cities gives 7, cont
    // -1 gives 0.
    const qsizetype count = std::clamp<qsizetype>(cities.cont, 0, cities.ciudades.size());
    QStringList items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append(cities.ciudades[i].nombre + QStringLiteral(", ") + cities.ciudades[i].pais);
    return items;
}
