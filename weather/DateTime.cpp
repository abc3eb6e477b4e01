#include "weather/DateTime.h"

#include "common/BrisoraError.h"

#include <QStringView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using namespace std::chrono;

constexpr sys_days DayZero = sys_days{year{1899} / December / 30};
constexpr int64_t MSecsPerDay = 86400000;

// The day count and the milliseconds into the day of a value, rounded to the millisecond first,
// so that 0.99999999 is the next midnight and not 23:59:59.999; false for a value that is no date.
bool SplitDateTime(TDateTime value, int64_t &dayCount, int64_t &msOfDay)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return false;
    const double scaled = value * double(MSecsPerDay);
    const int64_t totalMSecs = int64_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    // Truncated, not floored: before day zero the time of day is subtracted from the day.
    dayCount = totalMSecs / MSecsPerDay;
    msOfDay = std::abs(totalMSecs % MSecsPerDay);
    return true;
}

// Offset from UTC in seconds of the local zone at an instant; false when the C library has none.
bool LocalOffsetAt(int64_t instant, long &offset)
{
    const time_t t = time_t(instant);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    offset = local.tm_gmtoff;
    return true;
}

TDateTime DateTimeFromSeconds(int64_t seconds)
{
    const sys_seconds instant{std::chrono::seconds{seconds}};
    const sys_days midnight = floor<days>(instant);
    const year_month_day date{midnight};
    const hh_mm_ss time{instant - midnight};
    return EncodeDateTime(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())),
                          int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
}

// A piece of "dt_txt": an optional sign and decimal digits; anything else, or nothing, is 0.
int PieceOf(const QString &text, qsizetype position, qsizetype length)
{
    const QStringView piece = QStringView(text).mid(std::min(position, text.size()), length);
    qsizetype i = 0;
    const bool negative = !piece.isEmpty() && piece[0] == u'-';
    if (!piece.isEmpty() && (piece[0] == u'-' || piece[0] == u'+'))
        ++i;
    if (i == piece.size())
        return 0;
    int value = 0;
    for (; i < piece.size(); ++i) {
        if (piece[i] < u'0' || piece[i] > u'9')
            return 0;
        value = value * 10 + (piece[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

} // namespace

bool TryEncodeDateTime(int yearPart, int monthPart, int dayPart, int hour, int minute, int second, int msec,
                       TDateTime &result)
{
    if (yearPart < 1 || yearPart > 9999 || monthPart < 1 || monthPart > 12 || dayPart < 1 || dayPart > 31)
        return false;
    const year_month_day date{year{yearPart}, month{unsigned(monthPart)}, day{unsigned(dayPart)}};
    if (!date.ok())
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    const double dateValue = double((sys_days{date} - DayZero).count());
    const double time = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(MSecsPerDay);
    result = dateValue >= 0 ? dateValue + time : dateValue - time;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, result))
        throw EConvertError(QStringLiteral("Invalid date and time: %1-%2-%3 %4:%5:%6.%7")
                                .arg(year)
                                .arg(month)
                                .arg(day)
                                .arg(hour)
                                .arg(minute)
                                .arg(second)
                                .arg(msec));
    return result;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts parts;
    int64_t dayCount = 0, msOfDay = 0;
    if (!SplitDateTime(value, dayCount, msOfDay))
        return parts;
    const year_month_day date{DayZero + days{dayCount}};
    const hh_mm_ss time{milliseconds{msOfDay}};
    parts.year = int(date.year());
    parts.month = int(unsigned(date.month()));
    parts.day = int(unsigned(date.day()));
    parts.hour = int(time.hours().count());
    parts.minute = int(time.minutes().count());
    parts.second = int(time.seconds().count());
    parts.msec = int(time.subseconds().count());
    return parts;
}

int DayOfWeek(TDateTime value)
{
    int64_t dayCount = 0, msOfDay = 0;
    if (!SplitDateTime(value, dayCount, msOfDay))
        return 0;
    return int(weekday{DayZero + days{dayCount}}.iso_encoding());
}

TDateTime UnixToLocalDateTime(int64_t seconds)
{
    // The zone may have been changed through TZ since the last conversion.
    tzset();
    // The clock reading u = epoch + seconds is taken as a local reading; an offset o fits it when
    // the zone's offset at the instant u - o is o. Two fit in the repeated hour at the end of
    // summer time (the smaller is the standard one, in force after the change); none in the
    // skipped hour at its start.
    long candidates[3];
    int candidateCount = 0;
    constexpr int64_t secondsPerDay = 86400;
    for (const int64_t probe : {seconds - secondsPerDay, seconds, seconds + secondsPerDay}) {
        long offset = 0;
        if (LocalOffsetAt(probe, offset))
            candidates[candidateCount++] = offset;
    }
    bool found = false;
    long chosen = 0;
    for (int i = 0; i < candidateCount; ++i) {
        long offsetThen = 0;
        if (LocalOffsetAt(seconds - candidates[i], offsetThen) && offsetThen == candidates[i]
            && (!found || candidates[i] < chosen)) {
            chosen = candidates[i];
            found = true;
        }
    }
    if (!found)
        throw ENoLocalTime(QStringLiteral("The local time %1 does not exist in this computer's time zone")
                               .arg(QString::number(seconds)));
    const long wholeMinutes = chosen / 60 * 60;
    return DateTimeFromSeconds(seconds + wholeMinutes);
}

TDateTime ForecastTextToDateTime(const QString &dtText)
{
    return EncodeDateTime(PieceOf(dtText, 0, 4), PieceOf(dtText, 5, 2), PieceOf(dtText, 8, 2),
                          PieceOf(dtText, 11, 2), PieceOf(dtText, 14, 2), PieceOf(dtText, 17, 2));
}
