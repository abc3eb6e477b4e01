#pragma once

#include <QString>
#include <cstdint>

// Day-count date-time: days since 1899-12-30 00:00, the time of day as the fraction. Before
// 1899-12-30 the integer part is still the day and the time of day is subtracted.
using TDateTime = double;

struct TDateTimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    bool operator==(const TDateTimeParts &) const = default;
};

// Builds a date-time from its parts; false when they make no valid date and time
// (year 1..9999, month 1..12, a day the month has, hour 0..23, minute and second 0..59, msec 0..999).
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime &result);
// As TryEncodeDateTime; throws EConvertError on invalid parts.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);
// The parts of a date-time, rounded to the millisecond; all zero for a value that is no date
// (not finite, or millions of days away).
TDateTimeParts DecodeDateTime(TDateTime value);
// Day of the week of a date-time, 1 (Monday) to 7 (Sunday); 0 for a value that is no date.
int DayOfWeek(TDateTime value);

// Seconds since 1970-01-01 UTC shown as the computer's local clock reading (TZ honoured);
// the standard offset in the repeated hour. Throws ENoLocalTime in the skipped hour.
TDateTime UnixToLocalDateTime(int64_t seconds);
// Date-time of a forecast step from the fixed positions of "dt_txt"; throws EConvertError when
// the pieces make no valid date and time.
TDateTime ForecastTextToDateTime(const QString &dtText);
