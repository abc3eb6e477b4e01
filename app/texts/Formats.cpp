/*
 * Turns numbers and times into display texts, rounding on decimal digits rather than in binary.
 * TDecimal takes the shortest digits that give the value back, KeepDigits rounds them, and
 * FormatTemperature and FormatFixed lay them out around the locale's separator. Whole numbers go
 * through qint64 instead, and fall back on FormatTemperature where FitsWholeNumber refuses them.
 * Non-finite values must be turned away before TDecimal, which expects a mantissa and an exponent.
 */
#include "app/texts/Formats.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// A finite value as the decimal digits of its shortest round-trip form:
// value = 0.<digits> x 10^pointPos, digits without leading zeros (empty for zero).
struct TDecimal {
    bool negative = false;
    std::string digits;
    int pointPos = 0;

    bool IsZero() const { return digits.empty(); }

    static TDecimal Of(double value)
    {
        TDecimal d;
        d.negative = std::signbit(value);
        // Negative zero keeps its sign here, so callers check IsZero() before they write a minus.
        if (value == 0)
            return d;
        char buffer[64];
        // 19.6 prints as "1.96e+01", which becomes digits "196" and pointPos 2, that is 0.196 x
        // 10^2.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                          std::chars_format::scientific);
        const std::string text(buffer, result.ptr);
        const auto e = text.find('e');
        for (size_t i = 0; i < e; ++i)
            if (text[i] != '.')
                d.digits += text[i];
        d.pointPos = std::stoi(text.substr(e + 1)) + 1;
        d.TrimTrailingZeros();
        return d;
    }

    void TrimTrailingZeros()
    {
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
    }

    // Keeps the first `keep` digits; the next digit decides, halves away from zero.
    void KeepDigits(int keep)
    {
        if (keep >= int(digits.size()))
            return;
        // A negative count means that the value is under a tenth of the last unit kept, so it
        // rounds to zero: 0.004 with one decimal asks for -1 digits.
        if (keep < 0) {
            digits.clear();
            return;
        }
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            // The carry runs left through nines: 19.6 kept to two digits goes from "19" to "20",
            // then to "2" after trimming, with pointPos still 2.
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // All kept digits were nines, or none was kept: 99.6 becomes "1" with pointPos 3,
                // and FormatTemperature writes "1E2".
                digits.insert(digits.begin(), '1');
                ++pointPos;
            }
        }
        TrimTrailingZeros();
    }

    char DigitAt(int index) const
    {
        // Places outside the digits read as zeros, which restores trimmed zeros and supplies the
        // ones just after the decimal point.
        return index >= 0 && index < int(digits.size()) ? digits[index] : '0';
    }
};

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Whether a whole number of this size is written as one: within the 64-bit range, where a
// conversion would otherwise clamp it to a number it is not.
bool FitsWholeNumber(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // NaN fails both comparisons. 2^63 itself is one more than qint64 can hold, so the upper bound
    // has to be strict.
    return value > -limit && value < limit;
}

// Truncated toward zero as a whole number; beyond the 64-bit range (and NaN), the value in the
// general format of the panel's temperatures instead of a clamped one.
QString TruncatedText(double value, const QLocale &locale)
{
    const double whole = std::trunc(value);
    if (!FitsWholeNumber(whole))
        return FormatTemperature(value, locale);
    return QString::number(qint64(whole));
}

} // namespace

QString TemperatureSuffix()
{
    return QStringLiteral(" \u00BA");
}

QString FormatTemperature(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    TDecimal d = TDecimal::Of(value);
    d.KeepDigits(2);
    if (d.IsZero())
        return QStringLiteral("0");

    const QString sign = d.negative ? QStringLiteral("-") : QString();
    const QString separator = locale.decimalPoint();
    const int exponent = d.pointPos - 1;
    // 0.0001 has exponent -4 and is still written out; 0.00004 gives "4E-5".
    if (exponent >= 2 || exponent < -4) {
        QString text = sign + QChar(d.digits[0]);
        if (d.digits.size() > 1)
            text += separator + QChar(d.digits[1]);
        return text + QStringLiteral("E") + QString::number(exponent);
    }
    QString integerPart, fraction;
    for (int i = 0; i < d.pointPos; ++i)
        integerPart += QChar(d.DigitAt(i));
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    for (int i = d.pointPos; i < int(d.digits.size()); ++i)
        fraction += QChar(d.DigitAt(i)); // leading zeros while i < 0
    return sign + integerPart + (fraction.isEmpty() ? QString() : separator + fraction);
}

QString FormatWholeTemperature(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4; -0.4 gives -0.0, which the integer
    // conversion below turns into "0".
    const double whole = std::nearbyint(value);
    if (!FitsWholeNumber(whole))
        return FormatTemperature(value, locale);
    return QString::number(qint64(whole));
}

QString FormatHumidity(double humidity, const QLocale &locale)
{
    return QStringLiteral("Humedad del %1%").arg(TruncatedText(humidity, locale));
}

QString FormatPressure(double pressure, const QLocale &locale)
{
    return QStringLiteral("Presi\u00F3n del %1 hpa").arg(TruncatedText(pressure, locale));
}

QString FormatWindSpeed(double speed, const QLocale &locale)
{
    return QStringLiteral("Velocidad del viento de %1 m/s").arg(FormatFixed(speed, 2, locale));
}

QString FormatFixed(double value, int decimals, const QLocale &locale)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    TDecimal d = TDecimal::Of(value);
    // Digits before the point plus decimals: 9.996 with two decimals keeps three, carries to "1"
    // with pointPos 2, and prints as "10.00".
    d.KeepDigits(d.pointPos + decimals);

    // The sign is chosen after rounding, so -0.004 with two decimals prints as "0.00".
    QString text = d.negative && !d.IsZero() ? QStringLiteral("-") : QString();
    if (d.pointPos <= 0 || d.IsZero()) {
        text += QLatin1Char('0');
    } else {
        for (int i = 0; i < d.pointPos; ++i)
            text += QChar(d.DigitAt(i));
    }
    if (decimals > 0) {
        text += locale.decimalPoint();
        for (int i = 0; i < decimals; ++i)
            text += d.IsZero() ? QLatin1Char('0') : QChar(d.DigitAt(d.pointPos + i));
    }
    return text;
}

QString FormatDay(TDateTime value, const QLocale &locale)
{
    return locale.dayName(DayOfWeek(value), QLocale::ShortFormat) + QLatin1Char(' ')
           + QString::number(DecodeDateTime(value).day);
}

QString FormatHour(TDateTime value, const QLocale &locale)
{
    const TDateTimeParts time = DecodeDateTime(value);
    return QStringLiteral("%1%2%3")
        .arg(time.hour, 2, 10, QLatin1Char('0'))
        .arg(TimeSeparator(locale))
        .arg(time.minute, 2, 10, QLatin1Char('0'));
}

QString TimeSeparator(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // The first hour letter; a plain scan, as this runs for every hour frame.
    qsizetype hour = 0;
    while (hour < format.size() && format[hour] != u'h' && format[hour] != u'H')
        ++hour;
    if (hour == format.size())
        return QStringLiteral(":");
    qsizetype start = hour;
    while (start < format.size() && (format[start] == u'h' || format[start] == u'H'))
        ++start;
    const qsizetype minute = format.indexOf(u'm', start);
    if (minute < 0)
        return QStringLiteral(":");
    // "H 'h' mm" gives " h ": what lies between the hour letters and the first m after them, with
    // the quotes removed.
    QString separator = format.mid(start, minute - start);
    separator.remove(u'\'');
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}
