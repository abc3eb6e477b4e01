#pragma once

#include "UTWeatherClass.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The texts the views show of a record, as the window writes them into its controls. Each takes
// the locale whose decimal separator, weekday names and time separator it uses.

// The current conditions panel and the first page.
struct TCurrentWeatherTexts {
    QString city;
    QString temperature, minimum, maximum; // two significant digits and " º"
    // An answer without conditions shows neither a description nor an icon.
    bool hasCondition = false;
    QString description, iconCode;         // of the first condition
    QString humidity, pressure, wind;
};
TCurrentWeatherTexts CurrentWeatherTexts(const TTiempoStruct &weather, const QLocale &locale = QLocale());

// One hour frame.
struct THourTexts {
    QString iconCode, description;
    QString temperature, minimum, maximum; // whole numbers and " º"
    QString day, hour;                     // "ddd d" and "hh:nn"
};
THourTexts HourTexts(const TTiempoProxHora &hour, const QLocale &locale = QLocale());

// The hourly view shows the first 16 forecast steps, or as many as there are when fewer.
constexpr qsizetype ShownForecastSteps = 16;
qsizetype ShownHourCount(const TTiempoProxHoras &hours);

// The city list: "name, country" of each city the answer counts ("cont"), but never more than
// the cities read and none for a count below one.
QStringList CityListItems(const TListaCiudades &cities);
