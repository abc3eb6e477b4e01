#pragma once

#include "weather/UTWeatherClass.h"

#include <QLocale>
#include <QString>

// Display texts of the views. Every function takes the locale whose decimal separator, weekday
// names and time separator it uses; the default is the user's (QLocale()).

// " º": a blank and U+00BA (masculine ordinal indicator), behind every temperature.
QString TemperatureSuffix();

// Two significant digits, halves away from zero (decided on the shortest decimal form of the
// value), trailing zeros dropped, exponent form ("1E2", "1.2E2", "4E-5") from 100 up and below
// 0.0001, never "-0", no digit grouping. No suffix.
QString FormatTemperature(double value, const QLocale &locale = QLocale());
// Whole number, halves to the even neighbour, never "-0". No suffix. A value beyond the 64-bit
// range is written as FormatTemperature writes it ("1E308"), never as a clamped number.
QString FormatWholeTemperature(double value, const QLocale &locale = QLocale());

// Truncated toward zero; beyond the 64-bit range written as FormatTemperature writes it.
QString FormatHumidity(double humidity, const QLocale &locale = QLocale()); // "Humedad del 87%"
QString FormatPressure(double pressure, const QLocale &locale = QLocale()); // "Presión del 998 hpa"
QString FormatWindSpeed(double speed, const QLocale &locale = QLocale());   // "... de 3.60 m/s"

// Fixed notation with `decimals` decimals, halves away from zero, no digit grouping.
QString FormatFixed(double value, int decimals, const QLocale &locale = QLocale());

// "ddd d": abbreviated weekday name of the locale, a blank, the day of the month.
QString FormatDay(TDateTime value, const QLocale &locale = QLocale());
// "hh:nn": two-digit hour 00..23, the locale's time separator, two-digit minutes.
QString FormatHour(TDateTime value, const QLocale &locale = QLocale());
// The separator between hours and minutes in the locale's short time format; ":" when none.
QString TimeSeparator(const QLocale &locale = QLocale());
