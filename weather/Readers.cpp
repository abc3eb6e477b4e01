/*
 * Copies parsed weather answers into the records of the application, one reader for each kind of
 * answer. Each reader hands its steps as a lambda to ReadFramed, which first deals with a missing
 * document or a service error, then stores the status and runs the steps. The steps walk down the
 * document through the Required helpers, which throw when something is absent, and through
 * GetOptionalValue, which lets a member be absent. Values are stored one by one as they are read,
 * so the order of the steps decides what a record holds after a failure.
 */
#include "weather/Readers.h"

#include "weather/Json.h"

namespace {

// A member whose value is null counts as present: {"temp": null} gets through here and converts to
// 0 later. The reference points into the document, so it must not outlive it.
const TJsonValue &Required(const TJsonValue &object, QStringView name)
{
    // Asking for a member of something that is not an object ends in the same exception as an
    // absent name.
    const TJsonValue *member = object.IsObject() ? object.Field(name) : nullptr;
    if (!member)
        throw EMissingValue(QStringLiteral("The answer has no member \"%1\"").arg(name));
    return *member;
}

// A member that a path goes through: it must be there and be an object.
const TJsonValue &RequiredObject(const TJsonValue &object, QStringView name)
{
    const TJsonValue &member = Required(object, name);
    if (!member.IsObject())
        throw EMissingValue(QStringLiteral("The member \"%1\" of the answer is not an object").arg(name));
    return member;
}

// A position past the end, a value that is not a list and an element that is not an object all
// throw here, so callers need no check of Count() before asking for element 0.
const TJsonValue &ListElement(const TJsonValue &list, int index)
{
    const TJsonValue *element = list.Child(index);
    if (!element || !element->IsObject())
        throw EMissingValue(QStringLiteral("Element %1 of a list of the answer is not an object").arg(index));
    return *element;
}

// Converts by the rules of ValueToDouble, so a number sent as text, such as "21.5", is accepted
// too.
double RequiredDouble(const TJsonValue &object, QStringView name)
{
    return ValueToDouble(Required(object, name).Content());
}

// A fraction is rounded to the nearest integer, and a half to the even one: 64.5 gives 64.
int32_t RequiredInteger(const TJsonValue &object, QStringView name)
{
    return ValueToInteger(Required(object, name).Content());
}

// A value that is not a string does not fail: the number 800 gives "800", null gives an empty
// text.
QString RequiredString(const TJsonValue &object, QStringView name)
{
    const TJsonValue &member = Required(object, name);
    // A string's text straight from the document; the general route through the content gives
    // the same value.
    return member.kind() == TJsonValue::Kind::String ? member.Text().toString() : ValueToString(member.Content());
}

// The fields are stored in this order, so a missing "main" leaves the id already written.
void ReadCondition(const TJsonValue &element, TWeather &weather)
{
    weather.id = RequiredInteger(element, u"id");
    weather.main = RequiredString(element, u"main");
    weather.desc = RequiredString(element, u"description");
    weather.icon = RequiredString(element, u"icon");
}

// The list is sized before any element is read, so a failure leaves the later elements zero.
void ReadConditions(const TJsonValue &weather, QList<TWeather> &conditions)
{
    // Count() is 0 for a value that is not a list, so such a "weather" gives an empty list of
    // conditions and no failure.
    const int count = weather.Count();
    conditions = QList<TWeather>(count);
    for (int i = 0; i < count; ++i)
        ReadCondition(ListElement(weather, i), conditions[i]);
}

// The forecast and city-data answers carry "count" only on a search; 0 means nothing matched.
bool CountIsZero(const TJsonValue &root)
{
    // An absent count is not zero and lets the read go on. A count of null converts to 0 and does
    // count as zero; text that is no integer throws.
    const TJsonValue *count = root.Field(u"count");
    return count && ValueToInteger(count->Content()) == 0;
}

// The frame every reader shares: no document or a service error reads nothing; otherwise the
// status goes into the record and the reader's own steps run, any failure of theirs giving false.
// A failure of the status check itself reaches the caller, as does running out of memory.
template <class TSteps>
bool ReadFramed(const TJsonValue *root, int32_t &status, int32_t &errCode, QString &errMsg, const TSteps &steps)
{
    if (!root)
        return false;
    // Stays outside the try block: inside it, a "cod" that cannot be converted would end as a
    // plain false and not reach the caller.
    if (HasServiceError(root, errCode, errMsg))
        return false;
    try {
        // Holds the converted "cod", normally 200. Without a "cod", HasServiceError leaves errCode
        // alone and the caller's own value is stored here. A code other than 200 that comes
        // without a "message" also gets this far.
        status = errCode;
        return steps(*root);
    } catch (const EBrisoraError &) {
        return false;
    }
}

// A "count" of 0 shows the warning once; the read then ends.
bool WarnedOfNoCity(const TJsonValue &root, const TWarningBox &warning, const QString &text)
{
    // Must run inside the steps of ReadFramed, whose catch turns a count that cannot be converted
    // into false.
    if (!CountIsZero(root))
        return false;
    // An empty std::function would throw std::bad_function_call when called, so without a warning
    // box the read ends silently.
    if (warning)
        warning(text);
    return true;
}

} // namespace

// Reads the answer for a single city, whose members lie directly under the root.
bool ReadCurrentWeather(const TJsonValue *rootValue, TTiempoStruct &record, int32_t &errCode, QString &errMsg)
{
    return ReadFramed(rootValue, record.Cod, errCode, errMsg, [&](const TJsonValue &root) {
        const TJsonValue &coord = RequiredObject(root, u"coord");
        record.Coord.Lat = RequiredDouble(coord, u"lat");
        record.Coord.Lon = RequiredDouble(coord, u"lon");

        const TJsonValue &sys = RequiredObject(root, u"sys");
        // Today's service no longer sends "sys"."message"; older answers did.
        record.Sys.msg = ValueToDouble(GetOptionalValue(&sys, QStringLiteral("message")));
        // Comes after the optional "message", so a "message" that cannot be converted ends the
        // read before the country is stored.
        record.Sys.country = RequiredString(sys, u"country");
        record.Sys.sunrise = UnixToLocalDateTime(ValueToInt64(Required(sys, u"sunrise").Content()));
        record.Sys.sunset = UnixToLocalDateTime(ValueToInt64(Required(sys, u"sunset").Content()));

        ReadConditions(Required(root, u"weather"), record.Weather);

        const TJsonValue &main = RequiredObject(root, u"main");
        record.Main.temp = RequiredDouble(main, u"temp");
        record.Main.tempmin = RequiredDouble(main, u"temp_min");
        record.Main.tempmax = RequiredDouble(main, u"temp_max");
        record.Main.pressure = RequiredDouble(main, u"pressure");
        // The two level members may be absent and then give 0, unlike the pressure above, which
        // ends the read.
        record.Main.sealevel = ValueToDouble(GetOptionalValue(&main, QStringLiteral("sea_level")));
        record.Main.grnlevel = ValueToDouble(GetOptionalValue(&main, QStringLiteral("grnd_level")));
        record.Main.humidity = RequiredInteger(main, u"humidity");

        // The "wind" object itself has to be there, since GetOptionalValue throws on nullptr; only
        // its members may be absent, each then giving 0.
        const TJsonValue *wind = root.Field(u"wind");
        record.Wind.speed = ValueToDouble(GetOptionalValue(wind, QStringLiteral("speed")));
        record.Wind.deg = ValueToInteger(GetOptionalValue(wind, QStringLiteral("deg")));
        record.Wind.gust = ValueToDouble(GetOptionalValue(wind, QStringLiteral("gust")));

        record.Clouds.All = RequiredInteger(RequiredObject(root, u"clouds"), u"all");

        // Set before the test, so an answer without "rain" clears the value of an earlier read.
        // When "rain" is there it must be an object, and its "3h" is rounded to an integer: 0.4 is
        // stored as 0.
        record.Rain.Last3h = 0;
        if (const TJsonValue *rain = root.Field(u"rain"))
            record.Rain.Last3h = ValueToInteger(GetOptionalValue(rain, QStringLiteral("3h")));
        record.Snow.Last3h = 0;
        if (const TJsonValue *snow = root.Field(u"snow"))
            record.Snow.Last3h = ValueToInteger(GetOptionalValue(snow, QStringLiteral("3h")));

        record.dt = ValueToInt64(Required(root, u"dt").Content());
        record.id = ValueToInt64(Required(root, u"id").Content());
        record.name = RequiredString(root, u"name");
        record.Base = RequiredString(root, u"base");
        // Set after the last step that can throw, so a read cut short does not set it.
        record.complete = true;
        return true;
    });
}

// Reads the answer of a search, where the weather lies in the elements of "list"; only the first
// one is used.
bool ReadCityWeather(const TJsonValue *rootValue, TTiempoStruct &record, int32_t &errCode, QString &errMsg,
                     const TWarningBox &warning)
{
    return ReadFramed(rootValue, record.Cod, errCode, errMsg, [&](const TJsonValue &root) {
        // Comes before the list is touched, so that a search without a match shows the warning and
        // does not end as a quiet failure on element 0.
        if (WarnedOfNoCity(root, warning,
                           QStringLiteral("No hay ninguna ciudad que coincida con ese código [nombre,pais].")))
            return false;
        const TJsonValue &entry = ListElement(Required(root, u"list"), 0);
        record.id = RequiredInteger(entry, u"id");
        record.name = RequiredString(entry, u"name");

        const TJsonValue &coord = RequiredObject(entry, u"coord");
        record.Coord.Lat = RequiredDouble(coord, u"lat");
        record.Coord.Lon = RequiredDouble(coord, u"lon");

        const TJsonValue &main = RequiredObject(entry, u"main");
        record.Main.temp = RequiredDouble(main, u"temp");
        record.Main.tempmin = RequiredDouble(main, u"temp_min");
        record.Main.tempmax = RequiredDouble(main, u"temp_max");
        record.Main.pressure = RequiredDouble(main, u"pressure");
        record.Main.humidity = RequiredInteger(main, u"humidity");

        // Here speed and direction are required, whereas ReadCurrentWeather takes 0 for them when
        // they are absent.
        const TJsonValue &wind = RequiredObject(entry, u"wind");
        record.Wind.speed = RequiredDouble(wind, u"speed");
        record.Wind.deg = RequiredInteger(wind, u"deg");

        ReadConditions(Required(entry, u"weather"), record.Weather);
        record.complete = true;
        return true;
    });
}

// A search that matched nothing is a success here: a count of 0 with an empty "list" gives no
// cities and true, without a warning.
bool ReadCityList(const TJsonValue *rootValue, TListaCiudades &record, int32_t &errCode, QString &errMsg)
{
    return ReadFramed(rootValue, record.cod, errCode, errMsg, [&](const TJsonValue &root) {
        record.cont = RequiredInteger(root, u"count");

        const TJsonValue &list = Required(root, u"list");
        // The loop follows the real length of the list, not the "count" stored above, so the two
        // may differ without harm to the indexing.
        const int count = list.Count();
        // Sized at once, so after a failure at element 2 the cities 0 and 1 are filled, city 2 may
        // be filled in part and the later ones keep their defaults.
        record.ciudades = QList<TCiudad>(count);
        for (int i = 0; i < count; ++i) {
            const TJsonValue &element = ListElement(list, i);
            TCiudad &city = record.ciudades[i];
            city.nombre = RequiredString(element, u"name");
            city.pais = RequiredString(RequiredObject(element, u"sys"), u"country");
            const TJsonValue &coord = RequiredObject(element, u"coord");
            city.coord.Lat = RequiredDouble(coord, u"lat");
            city.coord.Lon = RequiredDouble(coord, u"lon");
        }
        return true;
    });
}

bool ReadNextHours(const TJsonValue *rootValue, TTiempoProxHoras &record, int32_t &errCode, QString &errMsg,
                   const TWarningBox &warning)
{
    return ReadFramed(rootValue, record.Cod, errCode, errMsg, [&](const TJsonValue &root) {
        if (WarnedOfNoCity(root, warning,
                           QStringLiteral("No hay ninguna ciudad que coincida con ese código <nombre,pais>.")))
            return false;
        const TJsonValue &list = Required(root, u"list");
        const int count = list.Count();
        record.TiempoHora = QList<TTiempoProxHora>(count);
        // data() detaches the list once; the pointer stays valid because the list is not resized
        // in the loop.
        TTiempoProxHora *steps = record.TiempoHora.data();
        for (int i = 0; i < count; ++i) {
            const TJsonValue &element = ListElement(list, i);
            TTiempoProxHora &step = steps[i];
            // The text is kept beside the date and time derived from it.
            step.dt_text = RequiredString(element, u"dt_txt");
            step.dt = ForecastTextToDateTime(step.dt_text);

            const TJsonValue &main = RequiredObject(element, u"main");
            step.main.temp = RequiredDouble(main, u"temp");
            step.main.tempmin = RequiredDouble(main, u"temp_min");
            step.main.tempmax = RequiredDouble(main, u"temp_max");
            step.main.pressure = RequiredDouble(main, u"pressure");
            step.main.humidity = RequiredInteger(main, u"humidity");

            // Takes only the first condition of the step. An empty "weather" list throws here,
            // while ReadConditions accepts one.
            ReadCondition(ListElement(Required(element, u"weather"), 0), step.weather);
            // Counts whole steps, so it must stay last in the loop: if the third element fails, it
            // holds 2 and the first two steps are usable.
            record.complete = i + 1;
        }
        return true;
    });
}
