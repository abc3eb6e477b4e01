/*
 * Converts parsed JSON values into the integers, numbers and texts of the weather records, and
 * recognises an answer that reports a service error. Null converts to 0 or an empty text, while
 * text that does not fit the wanted type throws EConvertError. GetOptionalValue builds on this: it
 * returns Null content for an absent member, which the conversions then turn into the default.
 */
#include "weather/UTWeatherClass.h"

#include "weather/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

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
    // floor goes towards minus infinity, so diff is never negative, even for negative values.
    // Examples: 2.5 gives 2, 3.5 gives 4; -2.5 has the floor -3, which is odd, and gives -2.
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
    // Catches an empty text as well as a lone sign.
    if (pos == size)
        ThrowNotInteger(text);
    int64_t magnitude = 0;
    bool overflow = false;
    for (; pos < size; ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            ThrowNotInteger(text);
        // Once the value is too large the sum stops growing, which keeps it far inside 64 bits,
        // but the remaining characters are still checked: "99999999999x" is reported as no
        // integer, not as out of range.
        if (!overflow) {
            magnitude = magnitude * 10 + (c - u'0');
            // One more than the largest int32 is let through, since "-2147483648" needs that
            // magnitude; the test below then refuses it when there is no minus sign.
            overflow = magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (overflow || value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        ThrowOutOfRange(text);
    return int32_t(value);
}

} // namespace

// ---- Conversions -------------------------------------------------------------------------------

int32_t ValueToInteger(const TJsonContent &content)
{
    switch (content.type) {
    case TJsonContent::Type::Null:
        return 0;
    case TJsonContent::Type::Boolean:
        // True is -1 here, as in ValueToDouble, not 1.
        return content.boolean ? -1 : 0;
    case TJsonContent::Type::Text:
        return IntegerFromText(content.text);
    case TJsonContent::Type::Number: {
        // The range is tested after rounding: 2147483647.4 fits, 2147483647.5 becomes 2147483648
        // and throws. The negated form of the test also refuses NaN, for which both comparisons
        // are false; converting it to int32_t would be undefined.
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
        // std::from_chars does not accept a leading plus sign, so it is skipped here.
        if (begin != end && *begin == '+')
            ++begin;
        double value = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        // The whole text must be used up: "1,5" stops at the comma and throws, as does a trailing
        // blank. from_chars also reads "inf" and "nan", which the isfinite test refuses.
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
        // Written as in the readable text, so 200 gives "200" and 0.00001 gives "1E-5".
        return JsonNumberText(content.number);
    }
    return QString();
}

// Only the member may be absent, not the object that should hold it: nullptr or a value of another
// kind throws. An absent member and one that is null give the same result.
TJsonContent GetOptionalValue(const TJsonValue *object, const QString &name)
{
    if (!object || !object->IsObject())
        throw EMissingValue(QStringLiteral("Cannot read \"%1\": the value that should hold it is not an object")
                                .arg(name));
    const TJsonValue *member = object->Field(name);
    return member ? member->Content() : TJsonContent();
}

// An error needs both a "cod" other than 200 and a "message"; a root that is not an object has
// neither and gives false.
bool HasServiceError(const TJsonValue *root, int32_t &code, QString &message)
{
    if (!root)
        return false;
    const TJsonValue *cod = root->Field(u"cod");
    const TJsonValue *msg = root->Field(u"message");
    if (!cod)
        return false;
    // Written even when the result is false, and ReadFramed takes its status from it. Text
    // converts too, so "404" gives 404; text that is no integer throws out of here.
    code = ValueToInteger(cod->Content());
    if (code == 200 || !msg)
        return false;
    // Set only for an error, so otherwise the caller's message stays as it was.
    message = ValueToString(msg->Content());
    return true;
}
