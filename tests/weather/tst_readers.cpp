/*
 * Tests the four readers that turn parsed weather JSON into records: ReadCurrentWeather,
 * ReadCityWeather, ReadCityList and ReadNextHours. Many tests take a fixture, change one member of
 * it, parse the result and compare the record with an expected one, both written as text by the
 * Describe overloads. The readers store field by field and keep what they have stored when a later
 * member fails, so the tests pin down the order of storing as well as the values. initTestCase
 * fixes the time zone and reads three unchanged fixtures into members, which the later tests use
 * as the source of their expected records.
 */
#include "tests/support/Fixtures.h"
#include "tests/weather/WeatherTestSupport.h"
#include "weather/Json.h"
#include "weather/Readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// Every field of a record on its own line, so that a mismatch shows which field differs.
QString Describe(const TWeather &w)
{
    // The number goes in first and the three texts together in one call, so a text that happens to
    // hold "%2" is not taken for a place marker. The result stays on one line because
    // Describe(TTiempoStruct) gives each condition a single line.
    return QStringLiteral("{id=%1 main=%2 desc=%3 icon=%4}").arg(w.id).arg(w.main, w.desc, w.icon);
}

// FloatingPointShortest writes the fewest digits that still read back as the same double, so two
// records whose numbers differ even in the last bit give different texts. A fixed precision would
// hide such differences.
QString Describe(const TMain &m)
{
    return QStringLiteral("temp=%1 humidity=%2 pressure=%3 tempmin=%4 tempmax=%5 sealevel=%6 grnlevel=%7")
        .arg(m.temp, 0, 'g', QLocale::FloatingPointShortest)
        .arg(m.humidity, 0, 'g', QLocale::FloatingPointShortest)
        .arg(m.pressure, 0, 'g', QLocale::FloatingPointShortest)
        .arg(m.tempmin, 0, 'g', QLocale::FloatingPointShortest)
        .arg(m.tempmax, 0, 'g', QLocale::FloatingPointShortest)
        .arg(m.sealevel, 0, 'g', QLocale::FloatingPointShortest)
        .arg(m.grnlevel, 0, 'g', QLocale::FloatingPointShortest);
}

// Same rule as in Describe(TMain): the shortest text that reads back as exactly this value, so
// comparing texts is as strict as comparing the doubles.
QString Number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A date-time as its clock reading; one that is not a whole millisecond also shows its number, so
// that two values never read the same unless they are.
QString DateTimeText(TDateTime value)
{
    // The clock reading is encoded again and compared with the value it came from. A value such as
    // 2025-10-25 12:00 survives the round trip and prints alone; one that lies a fraction of a
    // millisecond beside it encodes to another number and gets its own number in brackets.
    const TDateTimeParts p = DecodeDateTime(value);
    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                                     p.second, p.msec);
    TDateTime again = 0;
    // The encoding is tried first, so `again` is compared only when it has been set. Either
    // outcome, a reading that cannot be encoded or one that gives another value, adds the number.
    if (!TryEncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec, again) || again != value)
        text += QStringLiteral(" (%1)").arg(Number(value));
    return text;
}

// One field a line, as the reference files of tests/fixtures write a record.
QString Describe(const TTiempoStruct &r)
{
    // The order and spelling of these lines are the format of the reference files, which are
    // compared line by line. Adding, renaming or moving a field here means changing each reference
    // file in the same way.
    QStringList lines;
    lines << QStringLiteral("dt=%1").arg(r.dt) << QStringLiteral("id=%1").arg(r.id) << QStringLiteral("name=") + r.name
          << QStringLiteral("Base=") + r.Base << QStringLiteral("Cod=%1").arg(r.Cod);
    lines << QStringLiteral("Coord.Lat=") + Number(r.Coord.Lat) << QStringLiteral("Coord.Lon=") + Number(r.Coord.Lon);
    lines << QStringLiteral("Sys.tipo=%1").arg(r.Sys.tipo) << QStringLiteral("Sys.msg=") + Number(r.Sys.msg)
          << QStringLiteral("Sys.country=") + r.Sys.country << QStringLiteral("Sys.sunrise=") + DateTimeText(r.Sys.sunrise)
          << QStringLiteral("Sys.sunset=") + DateTimeText(r.Sys.sunset);
    // The count comes before the conditions, so lists of different length already differ on this
    // line and not only through a missing or extra Weather line.
    lines << QStringLiteral("Weather.count=%1").arg(r.Weather.size());
    for (qsizetype i = 0; i < r.Weather.size(); ++i)
        lines << QStringLiteral("Weather[%1]=").arg(i) + Describe(r.Weather[i]);
    lines << QStringLiteral("Main.temp=") + Number(r.Main.temp) << QStringLiteral("Main.humidity=") + Number(r.Main.humidity)
          << QStringLiteral("Main.pressure=") + Number(r.Main.pressure) << QStringLiteral("Main.tempmin=") + Number(r.Main.tempmin)
          << QStringLiteral("Main.tempmax=") + Number(r.Main.tempmax) << QStringLiteral("Main.sealevel=") + Number(r.Main.sealevel)
          << QStringLiteral("Main.grnlevel=") + Number(r.Main.grnlevel);
    lines << QStringLiteral("Wind.speed=") + Number(r.Wind.speed) << QStringLiteral("Wind.deg=%1").arg(r.Wind.deg)
          << QStringLiteral("Wind.gust=") + Number(r.Wind.gust);
    lines << QStringLiteral("Rain.Last3h=%1").arg(r.Rain.Last3h) << QStringLiteral("Clouds.All=%1").arg(r.Clouds.All)
          << QStringLiteral("Snow.Last3h=%1").arg(r.Snow.Last3h);
    return lines.join(QLatin1Char('\n'));
}

// The lines of Describe(record), so that a mismatch names the first field that differs.
QStringList DescribedLines(const TTiempoStruct &record)
{
    // Splitting undoes the join in Describe(TTiempoStruct), giving one list entry per field;
    // QCOMPARE on two string lists reports the index of the first entry that differs.
    return Describe(record).split(QLatin1Char('\n'));
}

// The record that the reference file `name` of tests/fixtures writes, in DescribedLines' form: its
// lines without the blank ones and the "#" notes.
QStringList ReferenceRecord(const QString &name)
{
    QStringList lines;
    // A file that ends with a newline yields an empty last piece, which the blank check drops too.
    // A field with an empty value is not lost, since its line still holds the name and the equals
    // sign, as in "name=".
    for (const QString &line : FixtureText(name).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    return lines;
}

// The time, the three-hour step's text, its main values and its single condition go on one line.
// The nested Describe texts are passed in one call with dt_text, so nothing inside them is
// substituted again.
QString Describe(const TTiempoProxHora &h)
{
    return QStringLiteral("dt=%1 dt_text=%2 main %3 weather=%4")
        .arg(h.dt, 0, 'g', QLocale::FloatingPointShortest)
        .arg(h.dt_text, Describe(h.main), Describe(h.weather));
}

// An empty country leaves nothing between the slash and the next space, as in "San Sebastián de
// los Reyes/ at 40.5474,-3.6261", so a city without a country stays visible in a comparison.
QString Describe(const TCiudad &c)
{
    return QStringLiteral("%1/%2 at %3,%4").arg(c.nombre, c.pais).arg(c.coord.Lat, 0, 'g', QLocale::FloatingPointShortest).arg(c.coord.Lon, 0, 'g', QLocale::FloatingPointShortest);
}

// The fields of a full ReadCurrentWeather record that its steps 1..step store; the rest fresh.
TTiempoStruct StoredThrough(const TTiempoStruct &full, int step)
{
    // The step numbers restate the order in which ReadCurrentWeather stores its fields, and the
    // failure rows rest on them. Cod is copied whatever the step, so step 0 means a record with
    // Cod alone. With step 9, temp (8) and tempmin (9) are taken while tempmax (10) stays fresh,
    // which is what the row "no temp_max" expects. If the reader's order changes, these numbers
    // and the rows must change together.
    TTiempoStruct r;
    r.Cod = full.Cod;
    const auto take = [&](int fieldStep, auto &field, const auto &value) {
        if (fieldStep <= step)
            field = value;
    };
    take(1, r.Coord.Lat, full.Coord.Lat);
    take(2, r.Coord.Lon, full.Coord.Lon);
    take(3, r.Sys.msg, full.Sys.msg);
    take(4, r.Sys.country, full.Sys.country);
    take(5, r.Sys.sunrise, full.Sys.sunrise);
    take(6, r.Sys.sunset, full.Sys.sunset);
    // The condition list counts as one step, taken whole or left empty. A list that fails halfway
    // needs its own expected value, as in currentWeatherConditionListIsSizedFirst.
    take(7, r.Weather, full.Weather);
    take(8, r.Main.temp, full.Main.temp);
    take(9, r.Main.tempmin, full.Main.tempmin);
    take(10, r.Main.tempmax, full.Main.tempmax);
    take(11, r.Main.pressure, full.Main.pressure);
    take(12, r.Main.sealevel, full.Main.sealevel);
    take(13, r.Main.grnlevel, full.Main.grnlevel);
    take(14, r.Main.humidity, full.Main.humidity);
    take(15, r.Wind.speed, full.Wind.speed);
    take(16, r.Wind.deg, full.Wind.deg);
    take(17, r.Wind.gust, full.Wind.gust);
    take(18, r.Clouds.All, full.Clouds.All);
    take(19, r.Rain.Last3h, full.Rain.Last3h);
    take(20, r.Snow.Last3h, full.Snow.Last3h);
    take(21, r.dt, full.dt);
    take(22, r.id, full.id);
    take(23, r.name, full.name);
    take(24, r.Base, full.Base);
    return r;
}

// A fixture with one change made to it.
QString ChangedText(const QString &fixture, const TJsonChange &change)
{
    return QString::fromUtf8(ChangedFixture(fixture, change));
}

// Collects the texts that a reader hands to its warning box, so a test can check both that a
// warning came and what it said.
struct TWarnings {
    QStringList texts;
    TWarningBox Box()
    {
        // The returned callable holds a pointer to this TWarnings, not a copy of its list. The
        // object must therefore stay alive and in place for as long as a reader may call the box.
        return [this](const QString &text) { texts << text; };
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here, with initTestCase ahead of the rest.
// A slot whose name ends in _data fills the table of rows for the test of the same name, which
// then runs once per row.
class TestReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void currentWeatherReadsTheAnswer();
    void currentWeatherReadsAnOlderAnswer();
    void currentWeatherStopsAtTheFailingStep_data();
    void currentWeatherStopsAtTheFailingStep();
    void currentWeatherEndsQuietlyAtValuesItCannotUse_data();
    void currentWeatherEndsQuietlyAtValuesItCannotUse();
    void currentWeatherOptionalMembers_data();
    void currentWeatherOptionalMembers();
    void currentWeatherConditionListIsSizedFirst();
    void withoutCodTheEarlierCodeIsKept();

    void cityWeatherReadsTheFirstCity();
    void cityWeatherWarnsOnCountZero();
    void cityWeatherFailures_data();
    void cityWeatherFailures();

    void cityListReadsEveryCity();
    void cityListCountIsTakenAsStated_data();
    void cityListCountIsTakenAsStated();
    void cityListFailures();
    void cityListFailureMidListLeavesLaterCitiesEmpty();

    void nextHoursReadsEveryStep_data();
    void nextHoursReadsEveryStep();
    void nextHoursKeepsTheClockReadingOfDtTxt();
    void nextHoursWarnsOnCountZero();
    void nextHoursFailureMidListKeepsTheSizedList_data();
    void nextHoursFailureMidListKeepsTheSizedList();

    void errorAnswersLeaveTheRecordUntouched_data();
    void errorAnswersLeaveTheRecordUntouched();
    void codThatIsNoNumberReachesTheCaller();
    void noDocumentGivesFalse();

private:
    // The three records below are filled in initTestCase and only read afterwards, so the tests do
    // not depend on one another. A test that needs a variant works on a copy.
    TTiempoStruct FMadrid;      // ReadCurrentWeather of weather_madrid_es.json
    TTiempoProxHoras FForecast; // ReadNextHours of forecast_madrid_es_cnt16.json
    TListaCiudades FSeveral;    // ReadCityList of find_several.json
};

// Runs before the _data slots, which matters because several of them build their expected texts
// from FMadrid. If a check fails here, Qt Test skips the remaining tests instead of running them
// against half-filled records.
void TestReaders::initTestCase()
{
    // The zone has to be set before the first read, because sunrise and sunset become local clock
    // readings. The second form is a rule for systems without zone data: one hour ahead of UTC,
    // with summer time from the last Sunday of March at 02:00 to the last Sunday of October at
    // 03:00. For 2025 that gives 30 March and 26 October, the days that the summer-time rows use.
    PinTimeZone(ZoneInfoAvailable("Europe/Madrid") ? QByteArray("Europe/Madrid")
                                                   : QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"));
    int32_t code = 0;
    QString message;
    // The parsed document is a temporary that lasts until the end of the statement, so the pointer
    // from Root() serves for this one call and must not be stored.
    QVERIFY(ReadCurrentWeather(ParseFixture("weather_madrid_es.json")->Root(), FMadrid, code, message));
    QVERIFY(ReadNextHours(ParseFixture("forecast_madrid_es_cnt16.json")->Root(), FForecast, code, message, {}));
    QVERIFY(ReadCityList(ParseFixture("find_several.json")->Root(), FSeveral, code, message));
}

void TestReaders::currentWeatherReadsTheAnswer()
{
    QCOMPARE(DescribedLines(FMadrid), ReferenceRecord("weather_madrid_es.record.txt"));
}

void TestReaders::currentWeatherReadsAnOlderAnswer()
{
    TTiempoStruct record;
    int32_t code = 0;
    // The preset text shows that a successful read leaves the caller's message alone, while code
    // is replaced by the answer's 200.
    QString message = QStringLiteral("kept");
    QVERIFY(ReadCurrentWeather(ParseFixture("weather_old_sys_message.json")->Root(), record, code, message));
    QCOMPARE(code, 200);
    QCOMPARE(message, QStringLiteral("kept"));
    QCOMPARE(DescribedLines(record), ReferenceRecord("weather_old_sys_message.record.txt"));
}

// Each row breaks one member of the Madrid answer and names the last step of StoredThrough that
// was still carried out. "no lon" expects 1, because the latitude is stored before the longitude
// is looked up; "no coord" expects 0, because nothing but Cod comes before it.
void TestReaders::currentWeatherStopsAtTheFailingStep_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("storedThrough");

    const QString madrid = QStringLiteral("weather_madrid_es.json");
    const auto row = [&](const char *name, const std::function<void(QJsonObject &)> &change, int storedThrough) {
        QTest::newRow(name) << ChangedText(madrid, change) << storedThrough;
    };
    row("no coord: only Cod", Remove("coord"), 0);
    row("coord a list", Set("coord", QJsonArray{40.4, -3.7}), 0);
    row("lat a word", Inner("coord", Set("lat", "norte")), 0);
    row("no lon", Inner("coord", Remove("lon")), 1);
    row("no sys", Remove("sys"), 2);
    row("no country", Inner("sys", Remove("country")), 3);
    row("no sunrise", Inner("sys", Remove("sunrise")), 4);
    // 1743301800 is 02:30 UTC on 30 March 2025. As an instant that is 04:30 in Madrid and exists,
    // but 02:30 is a reading that Madrid's clocks skip when they go from 02:00 to 03:00. The
    // expected failure thus shows that the UTC reading itself is looked up in the local zone.
    row("sunrise in the hour skipped in spring", Inner("sys", Set("sunrise", 1743301800)), 4);
    // 4102444800 lies above 2147483647 but below 4294967296, so the row fails because the limit is
    // that of a signed 32-bit number; an unsigned one would accept it.
    row("sunrise beyond 32 bits", Inner("sys", Set("sunrise", 4102444800.0)), 4);
    row("sunset a word", Inner("sys", Set("sunset", "tarde")), 5);
    row("no weather", Remove("weather"), 6);
    row("no main", Remove("main"), 7);
    row("no temp_max", Inner("main", Remove("temp_max")), 9);
    row("no humidity", Inner("main", Remove("humidity")), 13);
    // 3e9 likewise exceeds the signed 32-bit range. The pressure and level values are stored
    // before humidity, hence 13 although the broken member belongs to the same object.
    row("humidity out of range", Inner("main", Set("humidity", 3e9)), 13);
    row("no wind", Remove("wind"), 14);
    row("wind a number", Set("wind", 3), 14);
    row("no clouds", Remove("clouds"), 17);
    // A null here ends the read after the clouds were stored, in contrast to a null name, which
    // currentWeatherOptionalMembers_data expects to be read as empty text.
    row("rain null", Set("rain", QJsonValue::Null), 18);
    row("snow a number", Set("snow", 2), 19);
    row("dt beyond 32 bits", Set("dt", 4102444800.0), 20);
    row("no id", Remove("id"), 21);
    row("no name", Remove("name"), 22);
    row("no base", Remove("base"), 23);
}

void TestReaders::currentWeatherStopsAtTheFailingStep()
{
    QFETCH(QString, json);
    QFETCH(int, storedThrough);
    const auto document = TJsonDocument::Parse(json);
    QVERIFY(document);
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    // A false result does not mean an empty record: the comparison below demands that the fields
    // stored before the failure are still there and that the later ones are fresh.
    QVERIFY(!ReadCurrentWeather(document->Root(), record, code, message));
    QCOMPARE(Describe(record), Describe(StoredThrough(FMadrid, storedThrough)));
}

void TestReaders::currentWeatherEndsQuietlyAtValuesItCannotUse_data()
{
    QTest::addColumn<QString>("json");

    const QString madrid = QStringLiteral("weather_madrid_es.json");
    const auto row = [&](const char *name, const std::function<void(QJsonObject &)> &change) {
        QTest::newRow(name) << ChangedText(madrid, change);
    };
    row("sunrise in the hour skipped in spring", Inner("sys", Set("sunrise", 1743301800)));
    row("sunset in the hour skipped in spring", Inner("sys", Set("sunset", 1743301800)));
    row("no sunrise", Inner("sys", Remove("sunrise")));
    row("sunrise beyond 32 bits", Inner("sys", Set("sunrise", 4102444800.0)));
    row("sunset a word", Inner("sys", Set("sunset", "tarde")));
}

// A value that cannot be converted, a member that is missing and an hour that the computer's zone
// skips all end the read with false, and nothing is raised out of the reader.
void TestReaders::currentWeatherEndsQuietlyAtValuesItCannotUse()
{
    QFETCH(QString, json);
    const auto document = TJsonDocument::Parse(json);
    QVERIFY(document);
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    // Starts as true so that the check for false passes only if the reader really returned false.
    bool read = true;
    try {
        read = ReadCurrentWeather(document->Root(), record, code, message);
    } catch (...) {
        QFAIL("the reader raised");
    }
    QVERIFY(!read);
    // The code is already 200 although the read failed, because cod is evaluated before the other
    // members. A caller must go by the return value and not by the code alone.
    QCOMPARE(code, 200);
}

void TestReaders::currentWeatherOptionalMembers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    const QString madrid = QStringLiteral("weather_madrid_es.json");
    const auto row = [&](const char *name, const std::function<void(QJsonObject &)> &change,
                         const std::function<void(TTiempoStruct &)> &effect) {
        // The expected record is a copy of the full Madrid record with the row's effect applied,
        // so each row also proves that the change touched no other field. An empty effect means
        // that the changed member must make no difference.
        TTiempoStruct expected = FMadrid;
        effect(expected);
        QTest::newRow(name) << ChangedText(madrid, change) << Describe(expected);
    };
    row("wind an empty object", Set("wind", QJsonObject()), [](TTiempoStruct &r) { r.Wind = {}; });
    row("wind with gust", Inner("wind", Set("gust", 7.25)), [](TTiempoStruct &r) { r.Wind.gust = 7.25; });
    row("rain for 1h only", Set("rain", QJsonObject{{"1h", 0.25}}), [](TTiempoStruct &) {});
    // Amounts of rain and snow become whole numbers, with halves going to the even neighbour: 0.5
    // gives 0, 1.5 gives 2 and 2.5 gives 2. Rounding halves up would give 1, 2 and 3, so the first
    // and third of these rows tell the two rules apart.
    row("rain 3h 0.5 to 0", Set("rain", QJsonObject{{"3h", 0.5}}), [](TTiempoStruct &) {});
    row("rain 3h 1.5 to 2", Set("rain", QJsonObject{{"3h", 1.5}}), [](TTiempoStruct &r) { r.Rain.Last3h = 2; });
    row("snow 3h 2.5 to 2", Set("snow", QJsonObject{{"3h", 2.5}}), [](TTiempoStruct &r) { r.Snow.Last3h = 2; });
    row("sys message number", Inner("sys", Set("message", 0.0139)), [](TTiempoStruct &r) { r.Sys.msg = 0.0139; });
    row("no sea and ground level", Inner("main", [](QJsonObject &m) {
            m.remove("sea_level");
            m.remove("grnd_level");
        }),
        [](TTiempoStruct &r) { r.Main.sealevel = r.Main.grnlevel = 0; });
    row("empty weather list", Set("weather", QJsonArray()), [](TTiempoStruct &r) { r.Weather.clear(); });
    // A weather member that is not a list counts as a list without entries and the read goes on.
    // ReadNextHours is stricter and fails on both this and an empty list.
    row("weather a single value", Set("weather", 802), [](TTiempoStruct &r) { r.Weather.clear(); });
    row("null name", Set("name", QJsonValue::Null), [](TTiempoStruct &r) { r.name.clear(); });
    // Second 0 is midnight UTC, and Madrid was one hour ahead on that day, so 01:00 is expected.
    row("sunrise 0", Inner("sys", Set("sunrise", 0)), [](TTiempoStruct &r) { r.Sys.sunrise = EncodeDateTime(1970, 1, 1, 1); });
    // 1761445800 is 02:30 UTC on 26 October 2025, and 02:30 is a reading that occurs twice in
    // Madrid that night. The expected 03:30 is one hour later, so the offset of winter time is the
    // one applied.
    row("sunrise in the hour repeated in autumn", Inner("sys", Set("sunrise", 1761445800)),
        [](TTiempoStruct &r) { r.Sys.sunrise = EncodeDateTime(2025, 10, 26, 3, 30); });
}

void TestReaders::currentWeatherOptionalMembers()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const auto document = TJsonDocument::Parse(json);
    QVERIFY(document);
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    QVERIFY(ReadCurrentWeather(document->Root(), record, code, message));
    QCOMPARE(Describe(record), expected);
}

void TestReaders::currentWeatherConditionListIsSizedFirst()
{
    const QString json = ChangedText("weather_madrid_es.json", [](QJsonObject &root) {
        const QJsonObject good{{"id", 500}, {"main", "Rain"}, {"description", "lluvia ligera"}, {"icon", "10d"}};
        // The entry without an icon stands between two complete ones, so that one read shows a
        // finished entry, a partly filled one and one never reached.
        const QJsonObject noIcon{{"id", 701}, {"main", "Mist"}, {"description", "niebla"}};
        root.insert("weather", QJsonArray{good, noIcon, good});
    });
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    QVERIFY(!ReadCurrentWeather(TJsonDocument::Parse(json)->Root(), record, code, message));
    // The list is step 7, so everything through step 6 is expected. The list has its full length
    // of three before the first entry is read: the second keeps the fields stored ahead of the
    // missing icon, and the third stays fresh although its JSON is complete.
    TTiempoStruct expected = StoredThrough(FMadrid, 6);
    expected.Weather = {{500, "Rain", "lluvia ligera", "10d"}, {701, "Mist", "niebla", ""}, {}};
    QCOMPARE(Describe(record), Describe(expected));

    const QString notAnObject = ChangedText("weather_madrid_es.json", Set("weather", QJsonArray{1}));
    TTiempoStruct second;
    QVERIFY(!ReadCurrentWeather(TJsonDocument::Parse(notAnObject)->Root(), second, code, message));
    // An entry that is no object fails before any of its fields is stored, but the list already
    // has room for it and so holds one fresh condition.
    QCOMPARE(second.Weather.size(), 1);
    QCOMPARE(Describe(second.Weather.at(0)), Describe(TWeather()));
}

void TestReaders::withoutCodTheEarlierCodeIsKept()
{
    const QString json = ChangedText("weather_madrid_es.json", Remove("cod"));
    TTiempoStruct record;
    // The value left from an earlier call is neither cleared nor treated as an error when the
    // answer has no cod: the read succeeds and copies 404 into the record. A caller that reuses
    // the variable carries the old code along.
    int32_t code = 404;
    QString message = QStringLiteral("city not found");
    QVERIFY(ReadCurrentWeather(TJsonDocument::Parse(json)->Root(), record, code, message));
    QCOMPARE(record.Cod, 404);
    QCOMPARE(code, 404);
    QCOMPARE(record.name, QStringLiteral("Madrid"));
}

void TestReaders::cityWeatherReadsTheFirstCity()
{
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    TWarnings warnings;
    QVERIFY(ReadCityWeather(ParseFixture("find_valencia_es.json")->Root(), record, code, message, warnings.Box()));
    QVERIFY(warnings.texts.isEmpty());
    QCOMPARE(DescribedLines(record), ReferenceRecord("find_valencia_es.record.txt"));
}

void TestReaders::cityWeatherWarnsOnCountZero()
{
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    TWarnings warnings;
    QVERIFY(!ReadCityWeather(ParseFixture("find_count0.json")->Root(), record, code, message, warnings.Box()));
    // The text is part of the expected behaviour down to its square brackets; ReadNextHours warns
    // with the same sentence but with angle brackets. The read fails after the warning, with only
    // Cod stored.
    QCOMPARE(warnings.texts, QStringList{"No hay ninguna ciudad que coincida con ese código [nombre,pais]."});
    TTiempoStruct expected;
    expected.Cod = 200;
    QCOMPARE(Describe(record), Describe(expected));
}

void TestReaders::cityWeatherFailures_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    const QString valencia = QStringLiteral("find_valencia_es.json");
    TTiempoStruct onlyCod;
    onlyCod.Cod = 200;
    // An empty list by itself gives no warning; that belongs to a stated count of 0. The quoted
    // "200" is converted to the number 200.
    QTest::newRow("empty list without count")
        << QStringLiteral(R"({"message":"accurate","cod":"200","list":[]})") << Describe(onlyCod);
    QTest::newRow("no list") << ChangedText(valencia, Remove("list")) << Describe(onlyCod);
    QTest::newRow("first entry a number") << ChangedText(valencia, Set("list", QJsonArray{1})) << Describe(onlyCod);
    QTest::newRow("count a word") << ChangedText(valencia, Set("count", "dos")) << Describe(onlyCod);

    // These fields are stored before the wind is looked up. The records below add one stage each,
    // first the speed and then the direction, and so spell out the order of storing: wind speed,
    // wind direction, conditions.
    TTiempoStruct beforeWind;
    beforeWind.Cod = 200;
    beforeWind.id = 2509954;
    beforeWind.name = QStringLiteral("Valencia");
    beforeWind.Coord = {39.4698, -0.3774};
    // The braces fill TMain by position, so changing the order of its fields would shift these
    // numbers without a compile error.
    beforeWind.Main = {19.86, 64, 1017, 19.05, 20.71, 0, 0};
    TTiempoStruct withSpeed = beforeWind;
    withSpeed.Wind.speed = 2.57;
    // Here speed and deg are both required, whereas ReadCurrentWeather accepts an empty wind
    // object. The speed is already stored when deg turns out to be missing.
    QTest::newRow("wind without deg")
        << ChangedText(valencia, Element("list", 0, Inner("wind", Remove("deg")))) << Describe(withSpeed);
    QTest::newRow("wind without speed")
        << ChangedText(valencia, Element("list", 0, Inner("wind", Remove("speed")))) << Describe(beforeWind);
    QTest::newRow("entry without wind") << ChangedText(valencia, Element("list", 0, Remove("wind"))) << Describe(beforeWind);
    TTiempoStruct withWind = withSpeed;
    withWind.Wind.deg = 90;
    QTest::newRow("entry without weather")
        << ChangedText(valencia, Element("list", 0, Remove("weather"))) << Describe(withWind);
}

void TestReaders::cityWeatherFailures()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const auto document = TJsonDocument::Parse(json);
    QVERIFY(document);
    TTiempoStruct record;
    int32_t code = 0;
    QString message;
    TWarnings warnings;
    QVERIFY(!ReadCityWeather(document->Root(), record, code, message, warnings.Box()));
    // None of these failures may reach the user as a warning; only the return value reports them.
    QVERIFY(warnings.texts.isEmpty());
    QCOMPARE(Describe(record), expected);
}

void TestReaders::cityListReadsEveryCity()
{
    QCOMPARE(FSeveral.cod, 200);
    QCOMPARE(FSeveral.cont, 4);
    QStringList cities;
    for (const TCiudad &city : FSeveral.ciudades)
        cities << Describe(city);
    // The third city has no country and is still accepted, as long as its sys object is present;
    // cityListFailureMidListLeavesLaterCitiesEmpty shows the failure when sys itself is missing.
    QCOMPARE(cities, QStringList({"San Sebastián/ES at 43.3128,-1.975", "San Sebastián/SV at 13.7167,-88.1",
                                  "San Sebastián de los Reyes/ at 40.5474,-3.6261", "San Sebastian/US at 29,-81"}));
}

void TestReaders::cityListCountIsTakenAsStated_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cities");
    QTest::newRow("no match") << FixtureText("find_count0.json") << 0 << 0;
    QTest::newRow("two found") << FixtureText("find_valencia_es.json") << 2 << 2;
    // cont repeats the stated number and is not checked against the list, while the number of
    // cities comes from the list: a count of 7 with two entries gives cont 7 and two cities. Code
    // that walks the cities must use the size of ciudades and not cont.
    QTest::newRow("count above the list") << ChangedText("find_valencia_es.json", Set("count", 7)) << 7 << 2;
    QTest::newRow("count 0 with cities, no warning") << ChangedText("find_valencia_es.json", Set("count", 0)) << 0 << 2;
    QTest::newRow("count as text") << ChangedText("find_valencia_es.json", Set("count", "2")) << 2 << 2;
    // As with the weather member of ReadCurrentWeather, a list that is a single value counts as
    // empty and the read succeeds.
    QTest::newRow("list a single value") << ChangedText("find_valencia_es.json", Set("list", 5)) << 2 << 0;
}

void TestReaders::cityListCountIsTakenAsStated()
{
    QFETCH(QString, json);
    QFETCH(int, count);
    QFETCH(int, cities);
    TListaCiudades record;
    int32_t code = 0;
    QString message;
    QVERIFY(ReadCityList(TJsonDocument::Parse(json)->Root(), record, code, message));
    QCOMPARE(record.cod, 200);
    QCOMPARE(record.cont, count);
    QCOMPARE(record.ciudades.size(), cities);
}

void TestReaders::cityListFailures()
{
    int32_t code = 0;
    QString message;
    TListaCiudades withoutCount;
    QVERIFY(!ReadCityList(TJsonDocument::Parse(ChangedText("find_valencia_es.json", Remove("count")))->Root(),
                          withoutCount, code, message));
    // The count is read between cod and the list. Without it cod is stored but the two listed
    // cities are not; without the list, below, the count of 2 has already been stored.
    QCOMPARE(withoutCount.cod, 200);
    QCOMPARE(withoutCount.cont, 0);
    QVERIFY(withoutCount.ciudades.isEmpty());

    TListaCiudades withoutList;
    QVERIFY(!ReadCityList(TJsonDocument::Parse(ChangedText("find_valencia_es.json", Remove("list")))->Root(),
                          withoutList, code, message));
    QCOMPARE(withoutList.cont, 2);
    QVERIFY(withoutList.ciudades.isEmpty());
}

void TestReaders::cityListFailureMidListLeavesLaterCitiesEmpty()
{
    // Entry 2 is the third city. Its name is stored before sys is looked up and its coordinates
    // would come after, so only the name remains, while the fourth city keeps its place in the
    // list but stays fresh.
    const QString json = ChangedText("find_several.json", Element("list", 2, Remove("sys")));
    TListaCiudades record;
    int32_t code = 0;
    QString message;
    QVERIFY(!ReadCityList(TJsonDocument::Parse(json)->Root(), record, code, message));
    QCOMPARE(record.cont, 4);
    QCOMPARE(record.ciudades.size(), 4);
    QCOMPARE(Describe(record.ciudades[0]), Describe(FSeveral.ciudades[0]));
    QCOMPARE(Describe(record.ciudades[1]), Describe(FSeveral.ciudades[1]));
    TCiudad nameOnly;
    nameOnly.nombre = QStringLiteral("San Sebastián de los Reyes");
    QCOMPARE(Describe(record.ciudades[2]), Describe(nameOnly));
    QCOMPARE(Describe(record.ciudades[3]), Describe(TCiudad()));
}

void TestReaders::nextHoursReadsEveryStep_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("lastDtText");
    // The last text follows from the first step at 2025-10-25 12:00: 15 further steps of 3 hours
    // are 45 hours, which leads to 27 October 09:00. For 40 steps it is 117 hours, or 30 October
    // 09:00.
    QTest::newRow("16 steps") << "forecast_madrid_es_cnt16.json" << 16 << "2025-10-27 09:00:00";
    QTest::newRow("40 steps") << "forecast_madrid_es_40.json" << 40 << "2025-10-30 09:00:00";
}

void TestReaders::nextHoursReadsEveryStep()
{
    QFETCH(QString, fixture);
    QFETCH(int, steps);
    QFETCH(QString, lastDtText);
    TTiempoProxHoras record;
    int32_t code = 0;
    QString message;
    TWarnings warnings;
    QVERIFY(ReadNextHours(ParseFixture(fixture)->Root(), record, code, message, warnings.Box()));
    QVERIFY(warnings.texts.isEmpty());
    QCOMPARE(record.Cod, 200);
    QCOMPARE(record.TiempoHora.size(), steps);
    QCOMPARE(record.TiempoHora.last().dt_text, lastDtText);
    // Steps are 3 hours apart and were written as the service's own clock readings.
    for (int i = 1; i < steps; ++i)
        QCOMPARE(record.TiempoHora[i].dt - record.TiempoHora[i - 1].dt, 0.125);

    TTiempoProxHora first;
    first.dt = EncodeDateTime(2025, 10, 25, 12);
    first.dt_text = QStringLiteral("2025-10-25 12:00:00");
    // The document is kept in a variable because the pointer `main` leads into it and is used over
    // several statements. Taking the expected numbers from the JSON lets one test serve both
    // fixtures. The sea and ground levels are left fresh on purpose, so the comparison also
    // requires that ReadNextHours does not fill them.
    const auto document = ParseFixture(fixture);
    const TJsonValue *main = document->Root()->Field(u"list")->Child(0)->Field(u"main");
    first.main.temp = main->Field(u"temp")->Number();
    first.main.tempmin = main->Field(u"temp_min")->Number();
    first.main.tempmax = main->Field(u"temp_max")->Number();
    first.main.pressure = main->Field(u"pressure")->Number();
    first.main.humidity = main->Field(u"humidity")->Number();
    QCOMPARE(Describe(record.TiempoHora[0].main), Describe(first.main));
    QCOMPARE(record.TiempoHora[0].dt, first.dt);
    QCOMPARE(record.TiempoHora[0].dt_text, first.dt_text);
}

void TestReaders::nextHoursKeepsTheClockReadingOfDtTxt()
{
    // The local zone is Madrid, whose summer time ends during these steps; dt follows dt_txt.
    const QList<TTiempoProxHora> &steps = FForecast.TiempoHora;
    // Step 4 is 12 hours after 12:00, hence midnight, and step 5 is 03:00, with the change of
    // clocks between them. Converted from UTC to Madrid time they would become 02:00 and 04:00,
    // only two hours apart; the stored values must keep the readings of the text.
    QCOMPARE(steps[4].dt_text, QStringLiteral("2025-10-26 00:00:00"));
    QCOMPARE(steps[4].dt, EncodeDateTime(2025, 10, 26, 0));
    QCOMPARE(steps[5].dt_text, QStringLiteral("2025-10-26 03:00:00"));
    QCOMPARE(steps[5].dt, EncodeDateTime(2025, 10, 26, 3));
    TTiempoProxHora expected;
    expected.dt = EncodeDateTime(2025, 10, 25, 18);
    expected.dt_text = QStringLiteral("2025-10-25 18:00:00");
    expected.main = {15.37, 78, 1015, 15.37, 15.71, 0, 0};
    expected.weather = {500, "Rain", "lluvia ligera", "10n"};
    QCOMPARE(Describe(steps[2]), Describe(expected));
}

void TestReaders::nextHoursWarnsOnCountZero()
{
    // Only the count is changed and the 16 steps stay in the JSON. The stated 0 decides: a
    // warning, a false result and no steps stored.
    const QString json = ChangedText("forecast_madrid_es_cnt16.json", Set("count", 0));
    TTiempoProxHoras record;
    int32_t code = 0;
    QString message;
    TWarnings warnings;
    QVERIFY(!ReadNextHours(TJsonDocument::Parse(json)->Root(), record, code, message, warnings.Box()));
    QCOMPARE(warnings.texts, QStringList{"No hay ninguna ciudad que coincida con ese código <nombre,pais>."});
    QCOMPARE(record.Cod, 200);
    QVERIFY(record.TiempoHora.isEmpty());
}

void TestReaders::nextHoursFailureMidListKeepsTheSizedList_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("failingStep"); // what step 2 holds after the failure

    const QString forecast = QStringLiteral("forecast_madrid_es_cnt16.json");
    // What step 2 holds once its time, text and main values are stored and the conditions fail.
    // The list needs a usable first condition, so an empty list and a single value both end the
    // read here.
    TTiempoProxHora partial;
    partial.dt = EncodeDateTime(2025, 10, 25, 18);
    partial.dt_text = QStringLiteral("2025-10-25 18:00:00");
    partial.main = {15.37, 78, 1015, 15.37, 15.71, 0, 0};
    QTest::newRow("empty weather list")
        << ChangedText(forecast, Element("list", 2, Set("weather", QJsonArray()))) << Describe(partial);
    QTest::newRow("weather a single value")
        << ChangedText(forecast, Element("list", 2, Set("weather", "lluvia"))) << Describe(partial);

    TTiempoProxHora textOnly;
    QTest::newRow("empty dt_txt") << ChangedText(forecast, Element("list", 2, Set("dt_txt", ""))) << Describe(textOnly);
    // The text is stored before it is converted: 2025 is no leap year, so 29 February fails and dt
    // stays fresh, but the text remains. Reusing textOnly does not alter the row above, whose text
    // was built when the row was added.
    textOnly.dt_text = QStringLiteral("2025-02-29 18:00:00");
    QTest::newRow("dt_txt no valid date")
        << ChangedText(forecast, Element("list", 2, Set("dt_txt", "2025-02-29 18:00:00"))) << Describe(textOnly);

    TTiempoProxHora withoutHumidity = partial;
    // Humidity is the last of the main values to be read, so the temperatures and the pressure are
    // already stored when it turns out to be missing.
    withoutHumidity.main.humidity = 0;
    QTest::newRow("no humidity")
        << ChangedText(forecast, Element("list", 2, Inner("main", Remove("humidity")))) << Describe(withoutHumidity);
    TTiempoProxHora withoutIcon = partial;
    withoutIcon.weather = {500, "Rain", "lluvia ligera", ""};
    QTest::newRow("first condition without icon")
        << ChangedText(forecast, Element("list", 2, [](QJsonObject &step) {
                           // toArray and toObject return copies, so a change has to be put back
                           // level by level: the condition into the array and the array into the
                           // step. Without both writes the row would parse the unchanged fixture.
                           QJsonArray weather = step.value("weather").toArray();
                           QJsonObject condition = weather.at(0).toObject();
                           condition.remove("icon");
                           weather.replace(0, condition);
                           step.insert("weather", weather);
                       }))
        << Describe(withoutIcon);
}

void TestReaders::nextHoursFailureMidListKeepsTheSizedList()
{
    QFETCH(QString, json);
    QFETCH(QString, failingStep);
    TTiempoProxHoras record;
    int32_t code = 0;
    QString message;
    QVERIFY(!ReadNextHours(TJsonDocument::Parse(json)->Root(), record, code, message, {}));
    QCOMPARE(record.Cod, 200);
    // The list gets its full length of 16 before any step is read and keeps it after the failure.
    // Steps 0 and 1 are complete, step 2 is partial and the rest are fresh, so the length says
    // nothing about how many steps were read.
    QCOMPARE(record.TiempoHora.size(), 16);
    QCOMPARE(Describe(record.TiempoHora[0]), Describe(FForecast.TiempoHora[0]));
    QCOMPARE(Describe(record.TiempoHora[1]), Describe(FForecast.TiempoHora[1]));
    QCOMPARE(Describe(record.TiempoHora[2]), failingStep);
    for (int i = 3; i < 16; ++i)
        QCOMPARE(Describe(record.TiempoHora[i]), Describe(TTiempoProxHora()));
}

void TestReaders::errorAnswersLeaveTheRecordUntouched_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("401") << "error_401.json" << 401
                         << "Invalid API key. Please see https://openweathermap.org/faq#error401 for more info.";
    QTest::newRow("404") << "error_404.json" << 404 << "city not found";
    QTest::newRow("400") << "error_400.json" << 400 << "Nothing to geocode";
    // The expected message is cut from the fixture itself. Splitting {"cod":429, "message":"text"}
    // at the quotes gives the pieces {, cod, :429, message, : and text, of which the last has
    // index 5. This depends on cod coming first and being an unquoted number.
    QTest::newRow("429") << "error_429.json" << 429 << FixtureText("error_429.json").section('"', 5, 5);
}

void TestReaders::errorAnswersLeaveTheRecordUntouched()
{
    QFETCH(QString, fixture);
    QFETCH(int, code);
    QFETCH(QString, message);
    const auto document = ParseFixture(fixture);
    const TJsonValue *root = document->Root();
    TWarnings warnings;

    // Each reader gets its own code, message and record, so a reader that failed to report the
    // error could not pass on what another had written.
    int32_t currentCode = 0, cityCode = 0, listCode = 0, hoursCode = 0;
    QString currentMessage, cityMessage, listMessage, hoursMessage;
    TTiempoStruct current, city;
    TListaCiudades cities;
    TTiempoProxHoras hours;
    QVERIFY(!ReadCurrentWeather(root, current, currentCode, currentMessage));
    QVERIFY(!ReadCityWeather(root, city, cityCode, cityMessage, warnings.Box()));
    QVERIFY(!ReadCityList(root, cities, listCode, listMessage));
    QVERIFY(!ReadNextHours(root, hours, hoursCode, hoursMessage, warnings.Box()));

    for (const int32_t actual : {currentCode, cityCode, listCode, hoursCode})
        QCOMPARE(actual, code);
    for (const QString &actual : {currentMessage, cityMessage, listMessage, hoursMessage})
        QCOMPARE(actual, message);
    // The error code goes to the caller's variable only and not into Cod or cod of the record,
    // which must still equal a fresh one.
    QCOMPARE(Describe(current), Describe(TTiempoStruct()));
    QCOMPARE(Describe(city), Describe(TTiempoStruct()));
    QCOMPARE(cities.cod, 0);
    QVERIFY(cities.ciudades.isEmpty());
    QCOMPARE(hours.Cod, 0);
    QVERIFY(hours.TiempoHora.isEmpty());
    QVERIFY(warnings.texts.isEmpty());
}

void TestReaders::codThatIsNoNumberReachesTheCaller()
{
    const auto current = TJsonDocument::Parse(ChangedText("weather_madrid_es.json", Set("cod", "OK")));
    const auto forecast = TJsonDocument::Parse(ChangedText("forecast_madrid_es_cnt16.json", Set("cod", "2OO")));
    const auto find = TJsonDocument::Parse(ChangedText("find_valencia_es.json", Set("cod", "")));
    TTiempoStruct record;
    TTiempoProxHoras hours;
    TListaCiudades cities;
    int32_t code = 0;
    QString message;
    // A cod that cannot be converted is raised as EConvertError, unlike other unusable values,
    // which end a read with false. Callers of all four readers must be ready for both outcomes.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReadCurrentWeather(current->Root(), record, code, message));
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReadCityWeather(find->Root(), record, code, message, {}));
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReadCityList(find->Root(), cities, code, message));
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReadNextHours(forecast->Root(), hours, code, message, {}));
    // Nothing may have been stored before the exception: the record passed to two of the readers
    // is still fresh and code keeps its 0.
    QCOMPARE(Describe(record), Describe(TTiempoStruct()));
    QCOMPARE(code, 0);
}

void TestReaders::noDocumentGivesFalse()
{
    int32_t code = 404;
    QString message = QStringLiteral("city not found");
    TTiempoStruct record;
    TTiempoProxHoras hours;
    TListaCiudades cities;
    TWarnings warnings;
    // A null root is a valid argument that means there is no document. The readers return false
    // without touching the code, the message or the record, so the 404 of an earlier call survives
    // and only the return value tells of the failure.
    QVERIFY(!ReadCurrentWeather(nullptr, record, code, message));
    QVERIFY(!ReadCityWeather(nullptr, record, code, message, warnings.Box()));
    QVERIFY(!ReadCityList(nullptr, cities, code, message));
    QVERIFY(!ReadNextHours(nullptr, hours, code, message, warnings.Box()));
    QCOMPARE(code, 404);
    QCOMPARE(message, QStringLiteral("city not found"));
    QCOMPARE(Describe(record), Describe(TTiempoStruct()));
    QCOMPARE(cities.cod, 0);
    QCOMPARE(hours.Cod, 0);
    QVERIFY(warnings.texts.isEmpty());
}

// Starts the tests with a QCoreApplication and no GUI. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReaders)
#include "tst_readers.moc"
