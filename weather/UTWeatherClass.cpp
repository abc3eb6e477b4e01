#include "UTWeatherClass.h"

#include "Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t MSecsPerDay = 86400000;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1899-12-30 of a proleptic Gregorian date (H. Hinnant's days_from_civil, shifted).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    constexpr int64_t unixEpochFrom1899 = 25569;
    return era * 146097 + dayOfEra - 719468 + unixEpochFrom1899;
}

void CivilFromDays(int64_t days, int &year, int &month, int &day)
{
    const int64_t z = days - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yearOfEra + era * 400 + (month <= 2));
}

[[noreturn]] void ThrowNotInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void ThrowOutOfRange(const QString &shown)
{
    throw EConvertError(QStringLiteral("%1 is out of the 32-bit integer range").arg(shown));
}

// Nearest integer, halves to the even neighbour, independent of the FPU rounding mode.
double RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

// An optional sign followed by decimal digits, and nothing else.
int32_t IntegerFromText(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < size && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos == size)
        ThrowNotInteger(text);
    int64_t magnitude = 0;
    bool overflow = false;
    for (; pos < size; ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            ThrowNotInteger(text);
        if (!overflow) {
            magnitude = magnitude * 10 + (c - u'0');
            overflow = magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (overflow || value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        ThrowOutOfRange(text);
    return int32_t(value);
}

} // namespace

// ---- Date-time ---------------------------------------------------------------------------------

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime &result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    const double date = double(DaysFromCivil(year, month, day));
    const double time = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(MSecsPerDay);
    // Before 1899-12-30 the integer part stays the day and the time is subtracted.
    result = date >= 0 ? date + time : date - time;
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
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return parts;
    // Round to the millisecond first, so that 0.99999999 is the next midnight and not 23:59:59.999.
    const double scaled = value * double(MSecsPerDay);
    const int64_t totalMSecs = int64_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    const int64_t days = totalMSecs / MSecsPerDay;
    int64_t msOfDay = totalMSecs % MSecsPerDay;
    if (msOfDay < 0)
        msOfDay = -msOfDay;
    CivilFromDays(days, parts.year, parts.month, parts.day);
    parts.hour = int(msOfDay / 3600000);
    parts.minute = int(msOfDay / 60000 % 60);
    parts.second = int(msOfDay / 1000 % 60);
    parts.msec = int(msOfDay % 1000);
    return parts;
}

// ---- Conversions -------------------------------------------------------------------------------

int32_t ValueToInteger(const TJsonContent &content)
{
    switch (content.type) {
    case TJsonContent::Type::Null:
        return 0;
    case TJsonContent::Type::Boolean:
        return content.boolean ? -1 : 0;
    case TJsonContent::Type::Text:
        return IntegerFromText(content.text);
    case TJsonContent::Type::Number: {
        const double rounded = RoundHalfEven(content.number);
        if (!(rounded >= double(std::numeric_limits<int32_t>::min())
              && rounded <= double(std::numeric_limits<int32_t>::max())))
            ThrowOutOfRange(JsonNumberText(content.number));
        return int32_t(rounded);
    }
    }
    return 0;
}

int64_t ValueToInt64(const TJsonContent &content)
{
    return ValueToInteger(content);
}

double ValueToDouble(const TJsonContent &content)
{
    switch (content.type) {
    case TJsonContent::Type::Null:
        return 0;
    case TJsonContent::Type::Boolean:
        return content.boolean ? -1 : 0;
    case TJsonContent::Type::Number:
        return content.number;
    case TJsonContent::Type::Text: {
        // A plain number with "." as decimal point, whatever the user's locale.
        const QByteArray latin = content.text.toLatin1();
        const char *begin = latin.constData();
        const char *end = begin + latin.size();
        if (begin != end && *begin == '+')
            ++begin;
        double value = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (begin == end || ec != std::errc() || ptr != end || !std::isfinite(value))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(content.text));
        return value;
    }
    }
    return 0;
}

QString ValueToString(const TJsonContent &content)
{
    switch (content.type) {
    case TJsonContent::Type::Null:
        return QString();
    case TJsonContent::Type::Text:
        return content.text;
    case TJsonContent::Type::Boolean:
        return content.boolean ? QStringLiteral("true") : QStringLiteral("false");
    case TJsonContent::Type::Number:
        return JsonNumberText(content.number);
    }
    return QString();
}

TJsonContent GetOptionalValue(const TJsonValue *object, const QString &name)
{
    if (!object || !object->IsObject())
        throw EConvertError(QStringLiteral("Cannot read \"%1\": the value that should hold it is not an object")
                                .arg(name));
    const TJsonValue *member = object->Field(name);
    return member ? member->Content() : TJsonContent();
}

bool HasServiceError(const TJsonValue *root, int32_t &code, QString &message)
{
    if (!root)
        return false;
    const TJsonValue *cod = root->Field(u"cod");
    const TJsonValue *msg = root->Field(u"message");
    if (!cod)
        return false;
    code = ValueToInteger(cod->Content());
    if (code == 200 || !msg)
        return false;
    message = ValueToString(msg->Content());
    return true;
}
