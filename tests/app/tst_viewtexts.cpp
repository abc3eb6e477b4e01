/*
 * Builds weather and city records by hand, passes them to the text functions and compares the
 * strings that come back. A function ending in _data fills a table, and Qt Test then runs the slot
 * of the same name once per row, fetching the columns by name. The remaining slots have one fixed
 * case and need no table. Where a result has several fields, they are put into one string list in
 * a fixed order, so the order in the expected list must match the order in the comparison. No
 * state passes from one test to the next.
 */
#include "app/texts/ViewTexts.h"

#include <QtTest>

// Lets a table column hold this record, since Qt Test stores column values by their meta type. The
// macro has to stand outside any namespace and before the first addColumn or QFETCH that uses the
// type.
Q_DECLARE_METATYPE(TListaCiudades)

namespace {

// The count is set apart from the list on purpose: rows can claim more, fewer or a negative number
// of cities than were read. The third member of each city keeps its empty initial value.
TListaCiudades Cities(int count, const QList<QPair<QString, QString>> &read)
{
    TListaCiudades cities;
    cities.cont = count;
    for (const auto &[name, country] : read)
        cities.ciudades.append(TCiudad{name, country, {}});
    return cities;
}

// The three entries share a name, so only the country tells them apart, and a wrong order or a
// wrongly dropped entry shows in the result.
const QList<QPair<QString, QString>> Valencias{{"Valencia", "ES"}, {"Valencia", "VE"}, {"Valencia", "US"}};

} // namespace

// What the panel, the hour frames and the city list show of a record.
class TestViewTexts : public QObject {
    Q_OBJECT

private slots:
    void cityListItems_data();
    void cityListItems();
    void currentWeather_data();
    void currentWeather();
    void hour_data();
    void hour();
    void noCurrentWeather();
    void noHour();
    void shownHourCount_data();
    void shownHourCount();
    void oneLineText_data();
    void oneLineText();
    void beyondTheWholeNumbers();
};

// The number of items is the smaller of the count and the cities read, with a negative count taken
// as zero. With three cities read, a count of 50 gives 3 items, a count of 1 gives only the first
// and -2 gives none.
void TestViewTexts::cityListItems_data()
{
    QTest::addColumn<TListaCiudades>("cities");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("count as read") << Cities(3, Valencias)
                                   << QStringList{"Valencia, ES", "Valencia, VE", "Valencia, US"};
    QTest::newRow("count above the cities read") << Cities(50, Valencias)
                                                 << QStringList{"Valencia, ES", "Valencia, VE", "Valencia, US"};
    QTest::newRow("count below the cities read") << Cities(1, Valencias) << QStringList{"Valencia, ES"};
    QTest::newRow("count zero") << Cities(0, Valencias) << QStringList{};
    QTest::newRow("negative count") << Cities(-2, Valencias) << QStringList{};
    QTest::newRow("empty record") << TListaCiudades{} << QStringList{};
    QTest::newRow("count without cities") << Cities(4, {}) << QStringList{};
    // An entry with nothing in it is not skipped, only its separator remains. Item i therefore
    // keeps standing for city i.
    QTest::newRow("empty name and country") << Cities(2, {{"Madrid", "ES"}, {"", ""}})
                                            << QStringList{"Madrid, ES", ", "};
    QTest::newRow("the same city twice stays twice") << Cities(2, {{"Madrid", "ES"}, {"Madrid", "ES"}})
                                                     << QStringList{"Madrid, ES", "Madrid, ES"};
}

void TestViewTexts::cityListItems()
{
    QFETCH(TListaCiudades, cities);
    QFETCH(QStringList, items);
    QCOMPARE(CityListItems(cities), items);
}

void TestViewTexts::currentWeather_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withCondition");
    QTest::addColumn<QStringList>("expected"); // city, temperatures, description, icon, the three sentences

    QTest::newRow("with a condition") << "en_US" << true
                                      << QStringList{"Madrid", "16 \u00BA", "15 \u00BA", "18 \u00BA", "nubes dispersas",
                                                     "03d", "Humedad del 63%", "Presi\u00F3n del 1019 hpa",
                                                     "Velocidad del viento de 3.60 m/s"};
    // The locale changes only the decimal sign of the wind. The sentences are Spanish under en_US
    // too, and 1019 gets no group separator in either locale.
    QTest::newRow("decimal comma") << "es_ES" << true
                                   << QStringList{"Madrid", "16 \u00BA", "15 \u00BA", "18 \u00BA", "nubes dispersas",
                                                  "03d", "Humedad del 63%", "Presi\u00F3n del 1019 hpa",
                                                  "Velocidad del viento de 3,60 m/s"};
    // A complete record without a condition leaves the description empty. The words "sin datos"
    // are kept for a record that is not complete, as noCurrentWeather() checks.
    QTest::newRow("without a condition: no description, no icon")
        << "en_US" << false
        << QStringList{"Madrid", "16 \u00BA", "15 \u00BA", "18 \u00BA", "", "", "Humedad del 63%",
                       "Presi\u00F3n del 1019 hpa", "Velocidad del viento de 3.60 m/s"};
}

void TestViewTexts::currentWeather()
{
    QFETCH(QString, locale);
    QFETCH(bool, withCondition);
    QFETCH(QStringList, expected);
    TTiempoStruct weather;
    // Without this flag the result would hold the placeholders for missing data, whatever the
    // fields below contain.
    weather.complete = true;
    weather.name = QStringLiteral("Madrid");
    weather.Main.temp = 16.42;
    weather.Main.tempmin = 14.96;
    weather.Main.tempmax = 17.5;
    weather.Main.humidity = 63;
    weather.Main.pressure = 1019.8;
    weather.Wind.speed = 3.6;
    if (withCondition) {
        weather.Weather.append(TWeather{802, "Clouds", "nubes dispersas", "03d"});
        // The second condition must not show: the expected description and icon are those of the
        // first one, neither replaced nor joined.
        weather.Weather.append(TWeather{500, "Rain", "lluvia ligera", "10d"});
    }

    const TCurrentWeatherTexts texts = CurrentWeatherTexts(weather, QLocale(locale));
    QVERIFY(texts.hasData);
    // The inner parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas between the braces.
    QCOMPARE((QStringList{texts.city, texts.temperature, texts.minimum, texts.maximum, texts.description,
                          texts.iconCode, texts.humidity, texts.pressure, texts.wind}),
             expected);
}

// Each row gives one temperature. hour() sets the minimum one degree below it and the maximum one
// above, so a row checks the rounding of three values at once.
void TestViewTexts::hour_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QStringList>("expected"); // temperatures, day, hour
    // 18.5 goes down to 18, while the minimum 17.5 goes up to 18 and the maximum 19.5 up to 20.
    // Rounding halves upwards would give 19 for the first.
    QTest::newRow("halves go to the even neighbour") << "en_US" << 18.5
                                                     << QStringList{"18 \u00BA", "18 \u00BA", "20 \u00BA", "Mon 7", "21:00"};
    // -0.5 rounds to a zero that must show no minus sign. The minimum -1.5 becomes -2 and the
    // maximum 0.5 becomes 0.
    QTest::newRow("below zero") << "en_US" << -0.5
                                << QStringList{"0 \u00BA", "-2 \u00BA", "0 \u00BA", "Mon 7", "21:00"};
    QTest::newRow("Spanish day") << "es_ES" << 17.6
                                 << QStringList{"18 \u00BA", "17 \u00BA", "19 \u00BA", "lun 7", "21:00"};
}

void TestViewTexts::hour()
{
    QFETCH(QString, locale);
    QFETCH(double, temperature);
    QFETCH(QStringList, expected);
    TTiempoProxHora hour;
    // 7 December 2015 was a Monday, which gives "Mon 7" or "lun 7" by locale. The hour is on the
    // 24-hour clock under en_US as well.
    hour.dt = EncodeDateTime(2015, 12, 7, 21);
    hour.main.temp = temperature;
    hour.main.tempmin = temperature - 1;
    hour.main.tempmax = temperature + 1;
    hour.weather = TWeather{800, "Clear", "cielo claro", "01n"};

    const THourTexts texts = HourTexts(hour, QLocale(locale));
    QCOMPARE(texts.iconCode, QStringLiteral("01n"));
    QCOMPARE(texts.description, QStringLiteral("cielo claro"));
    QCOMPARE((QStringList{texts.temperature, texts.minimum, texts.maximum, texts.day, texts.hour}), expected);
}

// A record no reader completed shows no value of it, whatever it holds: no zeros.
void TestViewTexts::noCurrentWeather()
{
    // The complete flag keeps its initial value. The fields set below are there to prove that none
    // of them leaks through: even the city is expected empty.
    TTiempoStruct weather;
    weather.name = QStringLiteral("Madrid");
    weather.Main.temp = 16.42;
    weather.Weather.append(TWeather{802, "Clouds", "nubes dispersas", "03d"});
    const TCurrentWeatherTexts texts = CurrentWeatherTexts(weather, QLocale(QStringLiteral("en_US")));
    QVERIFY(!texts.hasData);
    // Missing values take three forms: nothing for the city and the icon code, a dash for the
    // temperatures, and "sin datos" in the description and the sentences.
    QCOMPARE((QStringList{texts.city, texts.temperature, texts.minimum, texts.maximum, texts.description,
                          texts.iconCode, texts.humidity, texts.pressure, texts.wind}),
             (QStringList{"", "\u2013", "\u2013", "\u2013", "sin datos", "", "Humedad: sin datos",
                          "Presi\u00F3n: sin datos", "Velocidad del viento: sin datos"}));
}

// The placeholder is made without a record or a locale, so day and hour are empty rather than
// taken from some default date.
void TestViewTexts::noHour()
{
    const THourTexts texts = NoHourTexts();
    QVERIFY(!texts.hasData);
    QCOMPARE((QStringList{texts.iconCode, texts.description, texts.temperature, texts.minimum, texts.maximum,
                          texts.day, texts.hour}),
             (QStringList{"", "sin datos", "\u2013", "\u2013", "\u2013", "", ""}));
}

// The columns are the length of the list, the number of steps read whole, and the hours to show.
// At most 16 are shown, and after a stopped read one more than were read whole: 40 steps with 3
// complete give 4.
void TestViewTexts::shownHourCount_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("complete");
    QTest::addColumn<int>("shown");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("three") << 3 << 3 << 3;
    QTest::newRow("sixteen") << 16 << 16 << 16;
    QTest::newRow("seventeen") << 17 << 17 << 16;
    QTest::newRow("forty") << 40 << 40 << 16;
    // A read that stopped: the steps read whole and the one it stopped at.
    QTest::newRow("stopped at the fourth of forty") << 40 << 3 << 4;
    // One more than 16 would be 17, but the limit cuts it to 16, so each hour shown has data.
    QTest::newRow("stopped at the seventeenth") << 40 << 16 << 16;
    // With nothing read whole the extra hour is not shown either: the result is 0, not 1.
    QTest::newRow("stopped at the first") << 40 << 0 << 0;
}

void TestViewTexts::shownHourCount()
{
    QFETCH(int, steps);
    QFETCH(int, complete);
    QFETCH(int, shown);
    TTiempoProxHoras hours;
    hours.TiempoHora.resize(steps);
    hours.complete = complete;
    QCOMPARE(ShownHourCount(hours), qsizetype(shown));
    // Goes through the whole list, past the hours shown. In the row with 3 complete of 40, the
    // fourth shown hour, index 3, must report no data.
    for (int i = 0; i < steps; ++i)
        QCOMPARE(HourHasData(hours, i), i < complete);
}

// Characters are treated in two ways. Line breaks and control characters each become one space,
// while direction overrides, embeddings and isolates vanish without a space. Letters and the plain
// direction marks stay.
void TestViewTexts::oneLineText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("Madrid") << QStringLiteral("Madrid");
    QTest::newRow("right-to-left letters stay") << QStringLiteral("\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD")
                                                << QStringLiteral("\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD");
    QTest::newRow("marks stay") << QStringLiteral("a\u200Fb\u200Ec") << QStringLiteral("a\u200Fb\u200Ec");
    // Spaces are neither merged nor trimmed: the return and line feed after "Villa" give two, and
    // the final return leaves one at the end.
    QTest::newRow("line feeds and returns") << QStringLiteral("Villa\r\nde\nArriba\r") << QStringLiteral("Villa  de Arriba ");
    QTest::newRow("line and paragraph separators, next line")
        << QStringLiteral("a\u2028b\u2029c\u0085d") << QStringLiteral("a b c d");
    // The NUL is added as a character of its own with a letter after it, which shows that the text
    // is not cut off there.
    QTest::newRow("tab, vertical tab, form feed, NUL")
        << QStringLiteral("a\tb\vc\fd") + QChar(0) + u'e' << QStringLiteral("a b c d e");
    // The override would make the letters after it display in reverse, as "exe.png". With it
    // removed they appear in their stored order.
    QTest::newRow("right-to-left override") << QStringLiteral("Madrid\u202Egnp.exe") << QStringLiteral("Madridgnp.exe");
    QTest::newRow("embeddings and their end")
        << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd") << QStringLiteral("abcd");
    QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
    // The override vanishes and the line feed leaves its space, so the result is not empty.
    QTest::newRow("only controls") << QStringLiteral("\u202E\n") << QStringLiteral(" ");
}

void TestViewTexts::oneLineText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(OneLineText(text), line);
    // The panel, the hour frames and the list get the same.
    TTiempoStruct weather;
    weather.complete = true;
    weather.name = text;
    weather.Weather.append(TWeather{802, "Clouds", text, "03d"});
    // No locale is given here or for the hour below, because the fields compared hold only text
    // and no formatted number.
    const TCurrentWeatherTexts current = CurrentWeatherTexts(weather);
    QCOMPARE(current.city, line);
    QCOMPARE(current.description, line);
    TTiempoProxHora hour;
    hour.weather.desc = text;
    QCOMPARE(HourTexts(hour).description, line);
    // The same text serves as name and country, so both parts of the item must be cleaned, each
    // before or after the separator is put between them.
    QCOMPARE(CityListItems(Cities(1, {{text, text}})), QStringList{line + QStringLiteral(", ") + line});
}

// A value beyond the whole numbers is never shown as a clamped one.
void TestViewTexts::beyondTheWholeNumbers()
{
    // The limit is that of a signed 64-bit integer, about 9.22e18. Beyond it in either direction
    // the value is written with an exponent, as a plain C++ conversion to an integer would be
    // undefined there.
    TTiempoProxHora hour;
    hour.main.temp = 1e308;
    hour.main.tempmin = -1e300;
    hour.main.tempmax = 9.3e18;
    const THourTexts texts = HourTexts(hour, QLocale(QStringLiteral("en_US")));
    QCOMPARE((QStringList{texts.temperature, texts.minimum, texts.maximum}),
             (QStringList{"1E308 \u00BA", "-1E300 \u00BA", "9.3E18 \u00BA"}));
    TTiempoStruct weather;
    weather.complete = true;
    weather.Main.temp = 1e308;
    // Humidity and pressure follow the same rule inside their sentences, and -1e19 tests the
    // negative side.
    weather.Main.humidity = 1e300;
    weather.Main.pressure = -1e19;
    const TCurrentWeatherTexts current = CurrentWeatherTexts(weather, QLocale(QStringLiteral("es_ES")));
    QCOMPARE(current.temperature, QStringLiteral("1E308 \u00BA"));
    QCOMPARE(current.humidity, QStringLiteral("Humedad del 1E300%"));
    QCOMPARE(current.pressure, QStringLiteral("Presi\u00F3n del -1E19 hpa"));
    // The largest whole number there is still shows as one.
    hour.main.temp = 9.2e18;
    // 9.2e18 lies just under the limit and a double holds it exactly, so all its digits are
    // expected, while 9.3e18 above needed the exponent.
    QCOMPARE(HourTexts(hour).temperature, QStringLiteral("9200000000000000000 \u00BA"));
}

// Runs without a GUI application, so no display is needed. The moc output has to be included after
// the class, because the class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestViewTexts)
#include "tst_viewtexts.moc"
