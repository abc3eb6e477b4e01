/*
 * Checks the texts shown for temperatures, humidity, pressure, wind, days, hours, failure messages
 * and the program title by comparing each formatter's result with an expected string. Each test is
 * paired with a _data function of the same name: Qt Test runs that one first, then calls the test
 * once per row, and the test fetches the row's columns by name. The formatters are given no
 * locale, so the tests set QLocale's process-wide default and cleanup puts it back. The title test
 * likewise changes a global, the application name, and restores it itself.
 */
#include "app/texts/Formats.h"
#include "app/window/BrisoraApplication.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Display texts of the current conditions panel and the hour frames.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    // Runs after every data row, even when a failed QCOMPARE has returned early, so a Spanish or
    // Finnish default can't leak into the next row or test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void temperature_data();
    void temperature();
    void wholeTemperature_data();
    void wholeTemperature();
    void sentences_data();
    void sentences();
    void dayAndHour_data();
    void dayAndHour();
    void failureBoxText_data();
    void failureBoxText();
    void programTitle_data();
    void programTitle();
};

// The rows pin a form with at most two significant digits and no trailing zeros: 19.37 gives 19,
// 9.37 gives 9.4 and 123.4 gives 1.2E2.
void TestFormats::temperature_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString en = QStringLiteral("en_US");
    QTest::newRow("19.37 drops its decimals") << en << 19.37 << "19";
    QTest::newRow("9.37 keeps one decimal") << en << 9.37 << "9.4";
    QTest::newRow("zero") << en << 0.0 << "0";
    // The literal is a real negative zero, whose sign must not show. The next row has a small
    // value that isn't zero, and there the sign stays.
    QTest::newRow("negative zero") << en << -0.0 << "0";
    QTest::newRow("-0.04 keeps its leading zeros") << en << -0.04 << "-0.04";
    // Ties go away from zero here, unlike in FormatWholeTemperature, where the same 18.5 gives 18.
    QTest::newRow("18.5 half away from zero") << en << 18.5 << "19";
    QTest::newRow("-18.5 half away from zero") << en << -18.5 << "-19";
    QTest::newRow("-2.5 has two digits already") << en << -2.5 << "-2.5";
    QTest::newRow("2.25 decided on its decimal digits") << en << 2.25 << "2.3";
    QTest::newRow("0.15 decided on its decimal digits") << en << 0.15 << "0.15";
    // The double nearest to 0.145 lies slightly below it, so rounding the binary value would give
    // 0.14. Getting 0.15 takes rounding on the decimal digits.
    QTest::newRow("0.145 rounds up") << en << 0.145 << "0.15";
    QTest::newRow("19.0 without separator") << en << 19.0 << "19";
    QTest::newRow("9.96 carries into a new digit") << en << 9.96 << "10";
    // The form depends on the rounded value: 99.7 becomes 100, which has more than two digits
    // before the separator, hence 1E2. In the row above, 9.96 carries too, but 10 still fits.
    QTest::newRow("99.7 carries into the exponent form") << en << 99.7 << "1E2";
    QTest::newRow("100 in exponent form") << en << 100.0 << "1E2";
    QTest::newRow("123.4 in exponent form") << en << 123.4 << "1.2E2";
    QTest::newRow("-1234567 in exponent form") << en << -1234567.0 << "-1.2E6";
    // The smallest power of ten still written out; 0.00004 below already takes the exponent form.
    // Exponents carry no plus sign and no padding zeros.
    QTest::newRow("0.0001 still plain") << en << 0.0001 << "0.0001";
    QTest::newRow("0.000123 still plain") << en << 0.000123 << "0.00012";
    QTest::newRow("0.00004 with a negative exponent") << en << 0.00004 << "4E-5";
    QTest::newRow("-0.000047 with a negative exponent") << en << -0.000047 << "-4.7E-5";
    QTest::newRow("decimal comma") << "es_ES" << 9.37 << "9,4";
    QTest::newRow("decimal comma in the exponent form") << "es_ES" << 123.4 << "1,2E2";
    QTest::newRow("no digit grouping in a grouping locale") << "es_ES" << 16.42 << "16";
}

void TestFormats::temperature()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatTemperature(value), expected);
    // The suffix is a blank and U+00BA, the ordinal indicator, not the similar-looking degree sign
    // U+00B0.
    QCOMPARE(FormatTemperature(value) + TemperatureSuffix(), expected + QStringLiteral(" \u00BA"));
}

// Ties go to the even neighbour here, so 18.5 falls to 18 while 19.5 rises to 20.
void TestFormats::wholeTemperature_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("17.6 up") << 17.6 << "18";
    QTest::newRow("18.5 to the even 18") << 18.5 << "18";
    QTest::newRow("19.5 to the even 20") << 19.5 << "20";
    // The even neighbour of -0.5 is zero, reached from below, so a minus sign could survive the
    // rounding and has to be dropped.
    QTest::newRow("-0.5 to zero without sign") << -0.5 << "0";
    QTest::newRow("-2.5 to the even -2") << -2.5 << "-2";
    QTest::newRow("-3.5 to the even -4") << -3.5 << "-4";
    QTest::newRow("1234.4 without grouping") << 1234.4 << "1234";
}

void TestFormats::wholeTemperature()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
    QCOMPARE(FormatWholeTemperature(value), expected);
}

// Humidity and pressure are cut to whole numbers, while wind speed is rounded to two decimals that
// are always written.
void TestFormats::sentences_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString en = QStringLiteral("en_US");
    const QString es = QStringLiteral("es_ES");
    QTest::newRow("humidity 100") << en << "humidity" << 100.0 << "Humedad del 100%";
    QTest::newRow("humidity 87.9 truncated") << en << "humidity" << 87.9 << "Humedad del 87%";
    QTest::newRow("pressure 998.7 truncated") << en << "pressure" << 998.7 << "Presi\u00F3n del 998 hpa";
    // Values need their decimal point: the column holds doubles, and Qt Test rejects a row whose
    // streamed type differs, such as an int.
    QTest::newRow("pressure 1019 without grouping") << es << "pressure" << 1019.0
                                                    << "Presi\u00F3n del 1019 hpa";
    QTest::newRow("pressure -3.7 toward zero") << en << "pressure" << -3.7 << "Presi\u00F3n del -3 hpa";
    QTest::newRow("wind 0") << en << "wind" << 0.0 << "Velocidad del viento de 0.00 m/s";
    QTest::newRow("wind 5.1") << en << "wind" << 5.1 << "Velocidad del viento de 5.10 m/s";
    QTest::newRow("wind 3.6 decimal comma") << es << "wind" << 3.6 << "Velocidad del viento de 3,60 m/s";
    // 2.675 is stored slightly below its decimal value, so rounding the binary value would give
    // 2.67.
    QTest::newRow("wind 2.675 half away on decimal digits") << en << "wind" << 2.675
                                                            << "Velocidad del viento de 2.68 m/s";
    QTest::newRow("wind 0.005 half away") << en << "wind" << 0.005 << "Velocidad del viento de 0.01 m/s";
    QTest::newRow("wind 0.004 down to zero") << en << "wind" << 0.004 << "Velocidad del viento de 0.00 m/s";
    QTest::newRow("wind 9.995 carries") << en << "wind" << 9.995 << "Velocidad del viento de 10.00 m/s";
    QTest::newRow("wind 12345.5 without grouping") << es << "wind" << 12345.5
                                                   << "Velocidad del viento de 12345,50 m/s";
}

void TestFormats::sentences()
{
    QFETCH(QString, locale);
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    // Only the first two kinds are compared. Any other string, a misspelt one included, is
    // formatted as a wind speed.
    const QString text = kind == u"humidity"   ? FormatHumidity(value)
                         : kind == u"pressure" ? FormatPressure(value)
                                               : FormatWindSpeed(value);
    QCOMPARE(text, expected);
}

void TestFormats::dayAndHour_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("hour");
    // A Monday evening and a Tuesday morning; the single-digit hour and minute of the second show
    // that both are padded to two digits.
    const TDateTime monday21 = EncodeDateTime(2015, 12, 7, 21, 0);
    const TDateTime tuesday9 = EncodeDateTime(2015, 12, 8, 9, 5);
    QTest::newRow("English Monday 21:00") << "en_US" << monday21 << "Mon 7"
                                          << "21:00";
    QTest::newRow("English morning hour with a leading zero") << "en_GB" << tuesday9 << "Tue 8"
                                                              << "09:05";
    QTest::newRow("Spanish weekday") << "es_ES" << monday21 << "lun 7"
                                     << "21:00";
    // The weekday name is taken from Qt's own locale data (day 2 is Tuesday), so the row doesn't
    // depend on how that data abbreviates it. The dot in 09.05 is the locale's time separator.
    QTest::newRow("Finnish time separator") << "fi_FI" << tuesday9 << QLocale(QStringLiteral("fi_FI")).dayName(2, QLocale::ShortFormat) + " 8"
                                            << "09.05";
    // Across the calendar: leap days, the turn of a century, the day count's zero and before it.
    QTest::newRow("leap day of 2016") << "en_US" << EncodeDateTime(2016, 2, 29, 6) << "Mon 29"
                                      << "06:00";
    QTest::newRow("leap day of 2000") << "en_US" << EncodeDateTime(2000, 2, 29) << "Tue 29"
                                      << "00:00";
    QTest::newRow("first of March 1900, no leap year") << "en_US" << EncodeDateTime(1900, 3, 1, 23, 59) << "Thu 1"
                                                       << "23:59";
    // The bare 0.0 fixes the origin of the day count, without going through EncodeDateTime.
    QTest::newRow("day zero, 1899-12-30") << "en_US" << 0.0 << "Sat 30"
                                          << "00:00";
    // Before the origin the hour must still count forward from that day's own midnight: 18:30 on
    // the 29th.
    QTest::newRow("the evening before day zero") << "en_US" << EncodeDateTime(1899, 12, 29, 18, 30) << "Fri 29"
                                                 << "18:30";
    QTest::newRow("first day of year 1") << "en_US" << EncodeDateTime(1, 1, 1, 12) << "Mon 1"
                                         << "12:00";
    QTest::newRow("last day of 9999") << "en_US" << EncodeDateTime(9999, 12, 31, 21) << "Fri 31"
                                      << "21:00";
}

void TestFormats::dayAndHour()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, day);
    QFETCH(QString, hour);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatDay(value), day);
    QCOMPARE(FormatHour(value), hour);
}

// A full stop is added only when the last character's code is above that of the full stop. Blank,
// comma and hyphen lie below it, so they stay bare; slash, digits and letters lie above.
void TestFormats::failureBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full stop added") << "Invalid PNG"
                                     << "Invalid PNG.";
    QTest::newRow("full stop kept") << "Done."
                                    << "Done.";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("ends in a blank") << "trailing "
                                     << "trailing ";
    QTest::newRow("ends in a comma") << "a,"
                                     << "a,";
    QTest::newRow("ends in a hyphen") << "a-"
                                      << "a-";
    QTest::newRow("slash is above the full stop") << "a/"
                                                  << "a/.";
    QTest::newRow("ends in a digit") << "code 42"
                                     << "code 42.";
}

void TestFormats::failureBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(FailureBoxText(message), expected);
}

void TestFormats::programTitle_data()
{
    QTest::addColumn<QString>("applicationName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain name") << "Brisora"
                                << "Brisora";
    QTest::newRow("cut at the first dot") << "Brisora.bin.old"
                                          << "Brisora";
}

void TestFormats::programTitle()
{
    QFETCH(QString, applicationName);
    QFETCH(QString, expected);
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(applicationName);
    const QString title = ProgramTitle();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the test's name in place.
    QCoreApplication::setApplicationName(before);
    QCOMPARE(title, expected);
}

// A QCoreApplication is enough here, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
