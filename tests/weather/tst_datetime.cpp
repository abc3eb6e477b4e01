/*
 * Checks the conversions between a calendar reading and a TDateTime, a count of days from
 * 1899-12-30 with the time of day as fraction, and the readers that turn Unix seconds and forecast
 * text into such a value. A slot ending in _data fills a table, and QTest runs the slot of the
 * same name once for each row. Results are decoded back into parts and compared as text, so a
 * fault in DecodeDateTime shows up in the tests of the readers too. The Unix time tests depend on
 * the time zone in force, which they set before converting.
 */
#include "tests/weather/WeatherTestSupport.h"
#include "weather/Readers.h"
#include "weather/UTWeatherClass.h"

#include <QTest>

// Data columns hold their values through Qt's metatype system. The macro specialises a Qt
// template, so it has to stand outside any namespace and before the first addColumn of this type.
Q_DECLARE_METATYPE(TDateTimeParts)

namespace {

// Nothing is checked here, so impossible readings such as month 13 can be built for the rejection
// tests.
TDateTimeParts Parts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return {year, month, day, hour, minute, second, msec};
}

// Joining the seven fields into one string lets QCOMPARE check them together and print both
// readings on a mismatch.
QString Show(const TDateTimeParts &p)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                             p.second, p.msec);
}

// Madrid's rules as a POSIX zone, for machines without the zone database.
constexpr char MadridRules[] = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace

class TestDateTime : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void encodeRejectsInvalidParts_data();
    void encodeRejectsInvalidParts();
    void decodeRoundsToTheMillisecond();

    void unixToLocal_data();
    void unixToLocal();
    void unixToLocalFailsInTheSkippedHour_data();
    void unixToLocalFailsInTheSkippedHour();

    void forecastText_data();
    void forecastText();
    void forecastTextRejects_data();
    void forecastTextRejects();
};

void TestDateTime::encode_data()
{
    QTest::addColumn<TDateTimeParts>("parts");
    QTest::addColumn<double>("expected");
    QTest::newRow("day zero") << Parts(1899, 12, 30) << 0.0;
    QTest::newRow("noon of day zero") << Parts(1899, 12, 30, 12) << 0.5;
    QTest::newRow("1900-01-01") << Parts(1900, 1, 1) << 2.0;
    // Below zero the whole part alone picks the day and the fraction still counts forward from
    // midnight: noon of day -1 is -1 - 0.5 = -1.5, and 06:00 of day -2 is -2 - 0.25 = -2.25.
    QTest::newRow("day before, at noon: day -1, time subtracted") << Parts(1899, 12, 29, 12) << -1.5;
    QTest::newRow("two days before, 06:00") << Parts(1899, 12, 28, 6) << -2.25;
    QTest::newRow("unix epoch") << Parts(1970, 1, 1) << 25569.0;
    QTest::newRow("forecast step") << Parts(2015, 12, 4, 18) << 42342.75;
    QTest::newRow("leap day 2000") << Parts(2000, 2, 29) << 36585.0;
    QTest::newRow("first day") << Parts(1, 1, 1) << -693593.0;
    QTest::newRow("last day") << Parts(9999, 12, 31) << 2958465.0;
    // A day has 86 400 000 ms, so 864 ms are 0.00001 of a day.
    QTest::newRow("milliseconds") << Parts(1899, 12, 30, 0, 0, 0, 864) << 0.00001;
}

void TestDateTime::encode()
{
    QFETCH(TDateTimeParts, parts);
    QFETCH(double, expected);
    // No row expects -1, so a call that reported success without storing a result would fail the
    // comparison.
    TDateTime value = -1;
    QVERIFY(TryEncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second,
                              parts.msec, value));
    QCOMPARE(value, expected);
    QCOMPARE(EncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second, parts.msec),
             expected);
    QCOMPARE(Show(DecodeDateTime(value)), Show(parts));
}

void TestDateTime::encodeRejectsInvalidParts_data()
{
    QTest::addColumn<TDateTimeParts>("parts");
    QTest::newRow("year 0") << Parts(0, 1, 1);
    QTest::newRow("year 10000") << Parts(10000, 1, 1);
    QTest::newRow("month 0") << Parts(2025, 0, 1);
    QTest::newRow("month 13") << Parts(2025, 13, 1);
    QTest::newRow("day 0") << Parts(2025, 1, 0);
    QTest::newRow("April 31") << Parts(2025, 4, 31);
    QTest::newRow("February 29 of a common year") << Parts(2025, 2, 29);
    // Years divisible by 100 are leap years only if 400 divides them too: 1900 is not one, while
    // 2000 has its February 29 in encode_data.
    QTest::newRow("February 29 of 1900") << Parts(1900, 2, 29);
    QTest::newRow("hour 24") << Parts(2025, 1, 1, 24);
    QTest::newRow("minute 60") << Parts(2025, 1, 1, 0, 60);
    QTest::newRow("second 60") << Parts(2025, 1, 1, 0, 0, 60);
    QTest::newRow("msec 1000") << Parts(2025, 1, 1, 0, 0, 0, 1000);
    QTest::newRow("negative hour") << Parts(2025, 1, 1, -1);
}

void TestDateTime::encodeRejectsInvalidParts()
{
    QFETCH(TDateTimeParts, parts);
    TDateTime value = 123;
    QVERIFY(!TryEncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second,
                               parts.msec, value));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDateTime(parts.year, parts.month, parts.day, parts.hour,
                                                           parts.minute, parts.second, parts.msec));
}

void TestDateTime::decodeRoundsToTheMillisecond()
{
    // Just short of midnight by less than half a millisecond is the next midnight.
    QCOMPARE(Show(DecodeDateTime(42342.0 - 1e-10)), Show(Parts(2015, 12, 4)));
    // The fraction 1e-10 of a day is about 0.009 ms. Before day zero it lies after midnight of
    // 1899-12-29, so rounding goes back to that midnight, not on to another day.
    QCOMPARE(Show(DecodeDateTime(-1.0 - 1e-10)), Show(Parts(1899, 12, 29)));
    // The last millisecond of a day must survive the trip through a double without being rounded
    // up into the next day.
    QCOMPARE(Show(DecodeDateTime(EncodeDateTime(2025, 10, 26, 23, 59, 59, 999))),
             Show(Parts(2025, 10, 26, 23, 59, 59, 999)));
}

void TestDateTime::unixToLocal_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<TDateTimeParts>("expected");

    QTest::newRow("UTC, sunrise of 0") << QByteArray("UTC") << qint64(0) << Parts(1970, 1, 1);
    QTest::newRow("UTC, Madrid sunrise") << QByteArray("UTC") << qint64(1761374169) << Parts(2025, 10, 25, 6, 36, 9);
    QTest::newRow("Madrid, sunrise of 0 is 01:00") << QByteArray("Europe/Madrid") << qint64(0) << Parts(1970, 1, 1, 1);
    QTest::newRow("Madrid, summer sunrise") << QByteArray("Europe/Madrid") << qint64(1761374169)
                                            << Parts(2025, 10, 25, 8, 36, 9);
    QTest::newRow("Madrid, winter sunset") << QByteArray("Europe/Madrid") << qint64(1449249134)
                                           << Parts(2015, 12, 4, 18, 12, 14);
    QTest::newRow("New York, sunrise of 0 the day before")
        << QByteArray("America/New_York") << qint64(0) << Parts(1969, 12, 31, 19);
    // POSIX zone strings count hours west of Greenwich as positive, so -5:30 means five and a half
    // hours ahead of UTC.
    QTest::newRow("half-hour zone") << QByteArray("IST-5:30") << qint64(0) << Parts(1970, 1, 1, 5, 30);
    QTest::newRow("32-bit limit") << QByteArray("UTC") << qint64(2147483647) << Parts(2038, 1, 19, 3, 14, 7);
    QTest::newRow("32-bit lower limit") << QByteArray("UTC") << qint64(-2147483648LL) << Parts(1901, 12, 13, 20, 45, 52);

    // 2025-03-30: at 01:00 UTC Madrid's clocks go from 02:00 to 03:00. The offset is that of the
    // local reading equal to the UTC reading, not that of the instant.
    for (const QByteArray &zone : {QByteArray("Europe/Madrid"), QByteArray(MadridRules)}) {
        // The tag keeps row names of the two zones apart. Both share the expected values, since
        // the rule string also changes on the last Sunday of March at 02:00 and of October at
        // 03:00.
        const QByteArray tag = zone.startsWith("Europe") ? "Madrid" : "Madrid rules";
        // The UTC reading 01:30, taken as a local one, lies before the change and gets +1 hour:
        // 02:30, a reading Madrid's clocks skip that day. From 03:00 on the offset is +2, hence
        // 05:00.
        QTest::addRow("%s, 01:30 UTC reads as winter time", tag.constData())
            << zone << qint64(1743298200) << Parts(2025, 3, 30, 2, 30);
        QTest::addRow("%s, 01:59:59 UTC just before the gap", tag.constData())
            << zone << qint64(1743299999) << Parts(2025, 3, 30, 2, 59, 59);
        QTest::addRow("%s, 03:00 UTC just after the gap", tag.constData())
            << zone << qint64(1743303600) << Parts(2025, 3, 30, 5);
        // 2025-10-26: at 01:00 UTC the clocks go back from 03:00 to 02:00; 02:00-02:59 repeats.
        QTest::addRow("%s, 01:30 UTC is summer time", tag.constData())
            << zone << qint64(1761442200) << Parts(2025, 10, 26, 3, 30);
        // As a local reading 02:00 occurs twice and standard time is chosen, +1 hour. So 01:30 UTC
        // with +2 and 02:30 UTC with +1 both give 03:30.
        QTest::addRow("%s, 02:00 UTC in the repeated hour takes standard time", tag.constData())
            << zone << qint64(1761444000) << Parts(2025, 10, 26, 3);
        QTest::addRow("%s, 02:30 UTC in the repeated hour takes standard time", tag.constData())
            << zone << qint64(1761445800) << Parts(2025, 10, 26, 3, 30);
        QTest::addRow("%s, 03:00 UTC after the repeated hour", tag.constData())
            << zone << qint64(1761447600) << Parts(2025, 10, 26, 4);
    }
}

void TestDateTime::unixToLocal()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(TDateTimeParts, expected);
    if (!ZoneInfoAvailable(zone))
        QSKIP("zone database not installed");
    // UnixToLocalDateTime takes no zone argument, so the zone must be set before the call.
    PinTimeZone(zone);
    QCOMPARE(Show(DecodeDateTime(UnixToLocalDateTime(seconds))), Show(expected));
}

void TestDateTime::unixToLocalFailsInTheSkippedHour_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    for (const QByteArray &zone : {QByteArray("Europe/Madrid"), QByteArray(MadridRules)}) {
        const QByteArray tag = zone.startsWith("Europe") ? "Madrid" : "Madrid rules";
        // Read as local times, 02:00:00 to 02:59:59 do not exist on this day, so there is no
        // offset to take. The seconds just outside this range are rows of unixToLocal_data and
        // convert.
        QTest::addRow("%s, 02:00 UTC", tag.constData()) << zone << qint64(1743300000);
        QTest::addRow("%s, 02:30 UTC", tag.constData()) << zone << qint64(1743301800);
        QTest::addRow("%s, 02:59:59 UTC", tag.constData()) << zone << qint64(1743303599);
    }
}

void TestDateTime::unixToLocalFailsInTheSkippedHour()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    if (!ZoneInfoAvailable(zone))
        QSKIP("zone database not installed");
    PinTimeZone(zone);
    QVERIFY_THROWS_EXCEPTION(EConvertError, UnixToLocalDateTime(seconds));
    // The same reading in a zone without that change converts.
    PinTimeZone("UTC");
    QVERIFY(UnixToLocalDateTime(seconds) > 0);
}

void TestDateTime::forecastText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TDateTimeParts>("expected");
    QTest::newRow("full step") << "2015-12-04 18:00:00" << Parts(2015, 12, 4, 18);
    QTest::newRow("date only is midnight") << "2015-12-04" << Parts(2015, 12, 4);
    // The pieces come from fixed positions: year at 0, month at 5, day at 8, hour at 11, minute at
    // 14, second at 17. What stands between them plays no part.
    QTest::newRow("separators are not looked at") << "2015/12/04T18h05m30" << Parts(2015, 12, 4, 18, 5, 30);
    // A piece that is not wholly a number counts as 0, which is a valid hour, so the text still
    // converts.
    QTest::newRow("unreadable hour gives 0") << "2015-12-04 1x:30:00" << Parts(2015, 12, 4, 0, 30);
    QTest::newRow("cut inside the minute") << "2015-12-04 18:3" << Parts(2015, 12, 4, 18, 3);
    QTest::newRow("text after the seconds ignored") << "2016-02-29 23:59:59 UTC" << Parts(2016, 2, 29, 23, 59, 59);
    QTest::newRow("a blank in a piece gives 0") << "2015-12-04 1 :30:00" << Parts(2015, 12, 4, 0, 30);
    QTest::newRow("signed pieces") << "0900-+1-02 +3:04:05" << Parts(900, 1, 2, 3, 4, 5);
}

void TestDateTime::forecastText()
{
    QFETCH(QString, text);
    QFETCH(TDateTimeParts, expected);
    QCOMPARE(Show(DecodeDateTime(ForecastTextToDateTime(text))), Show(expected));
}

void TestDateTime::forecastTextRejects_data()
{
    QTest::addColumn<QString>("text");
    // Missing or unreadable pieces count as 0 here too, but year, month and day have no 0, so the
    // encoding refuses them. The same rule that forgives an hour thus rejects a date.
    QTest::newRow("empty: year 0") << QString();
    QTest::newRow("year only: month 0") << "2015";
    QTest::newRow("month 13") << "2015-13-04 00:00:00";
    QTest::newRow("February 29 of a common year") << "2015-02-29 00:00:00";
    QTest::newRow("hour 24") << "2015-12-04 24:00:00";
    QTest::newRow("second 60") << "2015-12-04 23:59:60";
    QTest::newRow("unreadable year") << "20x5-12-04 18:00:00";
    QTest::newRow("blank-padded day") << "2015-12- 4 18:00:00";
    QTest::newRow("negative month") << "2015--1-04 18:00:00";
}

void TestDateTime::forecastTextRejects()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, ForecastTextToDateTime(text));
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
