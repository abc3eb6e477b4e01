#pragma once

#include "weather/UTWeatherClass.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The texts the views show of a record, as the window writes them into its controls. Each takes
// the locale whose decimal separator, weekday names and time separator it uses.

// What the views show in place of a value that no complete reading gave.
QString NoDataText();  // "sin datos", in the descriptions and the accessible names
QString NoValueText(); // "–" (an en dash), in the place of a temperature

// A name or description from the network as one line that reads in the order it was sent:
// line and paragraph breaks, tabs and other control characters become blanks, and the explicit
// bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) are taken out.
// Any other text comes back as it is (shared, not copied).
QString OneLineText(const QString &text);

// The current conditions panel and the first page. Without a complete reading (`hasData` false)
// the panel shows no name, NoValueText() for the temperatures, NoDataText() as the description,
// no icon, and the sentences of the first page say "sin datos".
struct TCurrentWeatherTexts {
    bool hasData = false;
    QString city;
    QString temperature, minimum, maximum; // two significant digits and " º"
    // Of the first condition; an answer without conditions (`hasCondition` false) shows neither a
    // description nor an icon.
    bool hasCondition = false;
    QString description, iconCode;
    QString humidity, pressure, wind;

    friend bool operator==(const TCurrentWeatherTexts &, const TCurrentWeatherTexts &) = default;
};
TCurrentWeatherTexts CurrentWeatherTexts(const TTiempoStruct &weather, const QLocale &locale = QLocale());

// One hour frame. A step the reader did not read whole (`hasData` false) shows NoDataText() as
// its description, NoValueText() for its temperatures, no icon, no day and no hour.
struct THourTexts {
    bool hasData = false;
    QString iconCode, description;
    QString temperature, minimum, maximum; // whole numbers and " º"
    QString day, hour;                     // "ddd d" and "hh:nn"

    friend bool operator==(const THourTexts &, const THourTexts &) = default;
};
THourTexts HourTexts(const TTiempoProxHora &hour, const QLocale &locale = QLocale());
// The texts of a step without data.
THourTexts NoHourTexts();
// Whether step `index` of the record was read whole.
bool HourHasData(const TTiempoProxHoras &hours, qsizetype index);

// The notice the hour list shows when a forecast gives no step at all.
QString NoHoursText();
// The notice the city list shows when a search gives no city to list.
QString NoCitiesText();

// The hourly view shows the first 16 forecast steps, or as many as there are when fewer; of a
// forecast the reader did not read whole, the steps read whole and the one it stopped at, and
// nothing when it read none.
constexpr qsizetype ShownForecastSteps = 16;
qsizetype ShownHourCount(const TTiempoProxHoras &hours);
// The icon codes of the steps shown with data, in order (a code may come more than once).
QStringList HourIconCodes(const TTiempoProxHoras &hours);

// The city list: "name, country" of each city the answer counts ("cont"), but never more than
// the cities read and none for a count below one; both as one line (OneLineText).
QStringList CityListItems(const TListaCiudades &cities);
