/*
 * Checks the functions that turn weather records into the strings the window shows, and the count
 * of hours it shows. Each test slot has a _data slot that fills a table, and QtTest runs the test
 * once per row. A test builds or fetches its record in memory, calls one function and compares the
 * result with the row's expectation. Locales are passed in as arguments, so the machine's own
 * settings don't decide the expected texts.
 */
#include "ViewTexts.h"

#include <QtTest>

// Lets the record be a column of a test table, whose cells QtTest stores by meta-type and QFETCH
// reads back.
Q_DECLARE_METATYPE(TListaCiudades)

namespace {

// `count` goes into the record as given and is not derived from `read`, so a row can make the two
// disagree.
TListaCiudades Cities(int count, const QList<QPair<QString, QString>> &read)
{
    TListaCiudades cities;
    cities.cont = count;
    for (const auto &[name, country] : read)
        cities.ciudades.append(TCiudad{name, country, {}});
    return cities;
}

// The three share a name, so only the country code shows whether an item was dropped or moved.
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
    void shownHourCount_data();
    void shownHourCount();
};

// The expected length is the smaller of the count and the cities read, and zero for a negative
// count: 50 with three read gives three items, 1 gives the first, -2 gives none.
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
    // A city with empty texts still takes its row, as the bare separator, so list rows and record
    // indexes keep matching.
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
    QTest::newRow("decimal comma") << "es_ES" << true
                                   << QStringList{"Madrid", "16 \u00BA", "15 \u00BA", "18 \u00BA", "nubes dispersas",
                                                  "03d", "Humedad del 63%", "Presi\u00F3n del 1019 hpa",
                                                  "Velocidad del viento de 3,60 m/s"};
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
    weather.name = QStringLiteral("Madrid");
    // The values tell rounding from cutting: 16.42, 14.96 and 17.5 must read 16, 15 and 18, while
    // the pressure 1019.8 must read 1019 and not 1020.
    weather.Main.temp = 16.42;
    weather.Main.tempmin = 14.96;
    weather.Main.tempmax = 17.5;
    weather.Main.humidity = 63;
    weather.Main.pressure = 1019.8;
    weather.Wind.speed = 3.6;
    if (withCondition) {
        // With two conditions in the record, the description and icon must come from the first:
        // 03d, not 10d.
        weather.Weather.append(TWeather{802, "Clouds", "nubes dispersas", "03d"});
        weather.Weather.append(TWeather{500, "Rain", "lluvia ligera", "10d"});
    }

    const TCurrentWeatherTexts texts = CurrentWeatherTexts(weather, QLocale(locale));
    QCOMPARE(texts.hasCondition, withCondition);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{texts.city, texts.temperature, texts.minimum, texts.maximum, texts.description,
                          texts.iconCode, texts.humidity, texts.pressure, texts.wind}),
             expected);
}

void TestViewTexts::hour_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QStringList>("expected"); // temperatures, day, hour
    // The minimum and maximum lie one degree to either side, so 18.5, 17.5 and 19.5 must read 18,
    // 18 and 20. Rounding halves up would give 19 for the first.
    QTest::newRow("halves go to the even neighbour") << "en_US" << 18.5
                                                     << QStringList{"18 \u00BA", "18 \u00BA", "20 \u00BA", "Mon 7", "21:00"};
    // -0.5 must read 0 without a minus sign; -1.5 goes to -2 and 0.5 to 0.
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
    // 7 December 2015 is a Monday, which the rows expect as "Mon 7" or "lun 7" depending on the
    // locale.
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

void TestViewTexts::shownHourCount_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("shown");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("sixteen") << 16 << 16;
    // The first count above the limit: from here on the result stays at 16.
    QTest::newRow("seventeen") << 17 << 16;
    QTest::newRow("forty") << 40 << 16;
}

void TestViewTexts::shownHourCount()
{
    QFETCH(int, steps);
    QFETCH(int, shown);
    TTiempoProxHoras hours;
    hours.TiempoHora.resize(steps);
    QCOMPARE(ShownHourCount(hours), qsizetype(shown));
}

QTEST_GUILESS_MAIN(TestViewTexts)
#include "tst_viewtexts.moc"
