/*
 * Picks recorded weather answers by city name or by coordinates and hands them out as JSON text.
 * The Add methods parse a recording once, take out name, country and coordinates, and store these
 * beside the text in one of three lists. Answer later chooses the list by path and searches those
 * fields without parsing again. Recordings have to be added before they can be found, and the
 * order of adding counts: it orders the search results and decides which of several equal names is
 * returned.
 */
#include "tools/sample-service/SampleWeather.h"

#include <QList>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Keys in the order they came, as the live service sends them.
using TJson = nlohmann::ordered_json;

const QByteArray CityNotFound = R"({"cod":"404","message":"city not found"})";
const QByteArray NothingToGeocode = R"({"cod":"400","message":"Nothing to geocode"})";

// The value of the first parameter of that name, decoded ("+" and "%20" are blanks), or nothing.
std::optional<QString> Parameter(const QByteArray &query, const QByteArray &name)
{
    // The query is split before anything is decoded, so an encoded "%26" inside a value does not
    // end it.
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        if (QByteArray::fromPercentEncoding(key) != name)
            continue;
        // A parameter without "=" counts as present with an empty value, which callers tell apart
        // from a missing one.
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // This has to come before the percent decoding, or an encoded plus would turn into a blank
        // too: "a+b%2Bc" becomes "a b+c".
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return std::nullopt;
}

// A city name as the service compares it: case, accents, repeated blanks and an elided article
// ("L'Hospitalet") do not count.
QString Folded(const QString &name)
{
    // Decomposition splits an accented letter into its base letter and a combining mark. The loop
    // drops the mark, so "Málaga" becomes "malaga".
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString folded;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // The typographic apostrophe becomes the plain one, so that the article test below needs
        // only one spelling: "L’Hospitalet" ends as "hospitalet".
        folded += c == QChar(0x2019) ? QChar(u'\'') : c.toCaseFolded();
    }
    folded = folded.simplified();
    if (folded.startsWith(QStringLiteral("l'")))
        folded = folded.mid(2).trimmed();
    return folded;
}

struct TCityQuery {
    QString name;    // folded
    QString country; // empty: any
};

// "Name", "Name,CC" or "Name,State,CC".
TCityQuery CityQuery(const QString &q)
{
    // Only the first and last parts count: "Valencia,Carabobo,VE" gives "valencia" and "VE", and
    // the state is ignored. "Valencia," leaves the country empty, which matches any. Splitting an
    // empty text still yields one part, so first() has something to return.
    const QStringList parts = q.split(u',');
    return {Folded(parts.first()), parts.size() > 1 ? parts.last().trimmed() : QString()};
}

// Haversine formula on a sphere, with arguments in degrees. One degree of latitude along a
// meridian gives about 111.2 km. The squared sines also handle the date line: longitudes 179.9 and
// -179.9 count as 0.2 degrees apart.
double DistanceKilometres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double earthRadius = 6371.0;
    constexpr double radians = M_PI / 180.0;
    const double dLatitude = (latitude2 - latitude1) * radians;
    const double dLongitude = (longitude2 - longitude1) * radians;
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
                     + std::cos(latitude1 * radians) * std::cos(latitude2 * radians) * std::sin(dLongitude / 2)
                           * std::sin(dLongitude / 2);
    return 2 * earthRadius * std::asin(std::sqrt(a));
}

QString Text(const TJson &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

struct TWhere {
    QString name;
    QString country;
    double latitude = 0;
    double longitude = 0;
};

// Name, country and coordinates of a recorded place, or nothing when one of them is missing.
std::optional<TWhere> Where(const TJson &name, const TJson &country, const TJson &coord)
{
    if (!name.is_string() || !country.is_string() || !coord.is_object())
        return std::nullopt;
    const auto latitude = coord.find("lat");
    const auto longitude = coord.find("lon");
    if (latitude == coord.end() || longitude == coord.end() || !latitude->is_number() || !longitude->is_number())
        return std::nullopt;
    return TWhere{Text(name), Text(country), latitude->get<double>(), longitude->get<double>()};
}

// A missing member, or an object that is none, gives a shared null value, so calls can be nested
// without checks in between. The result otherwise refers into the object passed in, which must
// outlive it.
const TJson &Member(const TJson &object, const char *name)
{
    static const TJson none;
    if (!object.is_object())
        return none;
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

// With exceptions turned off, broken JSON gives a discarded value instead of a throw. That is no
// object, so Member finds nothing in it and the Add methods refuse the answer.
TJson Parsed(const QByteArray &text)
{
    return TJson::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

} // namespace

bool TSampleWeather::AddFind(const QByteArray &answer, QString *why)
{
    const TJson root = Parsed(answer);
    const TJson &list = Member(root, "list");
    if (!list.is_array() || list.empty()) {
        *why = QStringLiteral("not a city search answer with cities in its list");
        return false;
    }
    for (const TJson &city : list) {
        const auto where = Where(Member(city, "name"), Member(Member(city, "sys"), "country"), Member(city, "coord"));
        if (!where) {
            *why = QStringLiteral("a city of the list lacks its name, country or coordinates");
            return false;
        }
        // Each city is written out as its own JSON text, so that Find can join any selection of
        // them into a new list. Cities ahead of a refused one stay in FFound.
        FFound.push_back({where->name, where->country, where->latitude, where->longitude,
                          QByteArray::fromStdString(city.dump())});
    }
    return true;
}

bool TSampleWeather::AddWeather(const QByteArray &answer, QString *why)
{
    const TJson root = Parsed(answer);
    const auto where = Where(Member(root, "name"), Member(Member(root, "sys"), "country"), Member(root, "coord"));
    if (!where) {
        *why = QStringLiteral("not a current weather answer with name, country and coordinates");
        return false;
    }
    FWeather.push_back({where->name, where->country, where->latitude, where->longitude, answer});
    return true;
}

bool TSampleWeather::AddForecast(const QByteArray &answer, QString *why)
{
    const TJson root = Parsed(answer);
    const TJson &city = Member(root, "city");
    // A forecast carries the country directly in its "city", whereas the other two kinds keep it
    // under "sys".
    const auto where = Where(Member(city, "name"), Member(city, "country"), Member(city, "coord"));
    if (!where || !Member(root, "list").is_array()) {
        *why = QStringLiteral("not a forecast answer with its list and its city");
        return false;
    }
    FForecasts.push_back({where->name, where->country, where->latitude, where->longitude, answer});
    return true;
}

QStringList TSampleWeather::Cities() const
{
    QStringList cities;
    for (const TPlace &place : FWeather)
        cities << place.name + QStringLiteral(", ") + place.country;
    return cities;
}

std::optional<TSampleWeather::TReply> TSampleWeather::Answer(const QByteArray &path, const QByteArray &query) const
{
    if (path == "/data/2.5/find")
        return Find(query);
    if (path == "/data/2.5/weather")
        return OfOnePlace(FWeather, query);
    if (path == "/data/2.5/forecast")
        return OfOnePlace(FForecasts, query);
    // Nothing, as opposed to a 404 reply, lets TSampleServer look the path up in its own table.
    return std::nullopt;
}

// Every recorded city of that name (and country); with type=like every city whose name begins so.
TSampleWeather::TReply TSampleWeather::Find(const QByteArray &query) const
{
    const std::optional<QString> q = Parameter(query, "q");
    if (!q || q->trimmed().isEmpty())
        return {400, NothingToGeocode};
    // A missing type compares unequal and so means an exact search.
    const bool like = Parameter(query, "type") == QStringLiteral("like");
    const TCityQuery asked = CityQuery(*q);
    QList<QByteArray> found;
    for (const TPlace &place : FFound) {
        const QString name = Folded(place.name);
        // Both sides are folded. With type=like, "val" matches "Valencia" and "Vallclara"; without
        // it, neither.
        const bool nameMatches = like ? name.startsWith(asked.name) : name == asked.name;
        if (nameMatches && (asked.country.isEmpty() || asked.country.compare(place.country, Qt::CaseInsensitive) == 0))
            found << place.text;
    }
    // The found texts are JSON already and are joined as they are. No match is still a 200, with
    // "count":0 and an empty list, unlike the 404 of OfOnePlace.
    return {200, QByteArray(R"({"message":")") + (like ? "like" : "accurate") + R"(","cod":"200","count":)"
                     + QByteArray::number(found.size()) + R"(,"list":[)" + found.join(',') + "]}"};
}

// The recorded answer of the city named by q, or of the city nearest to lat and lon.
TSampleWeather::TReply TSampleWeather::OfOnePlace(const std::vector<TPlace> &places, const QByteArray &query) const
{
    // A q parameter takes precedence: once it is there, lat and lon are not looked at, even if no
    // city matches.
    if (const std::optional<QString> q = Parameter(query, "q")) {
        if (q->trimmed().isEmpty())
            return {400, NothingToGeocode};
        const TCityQuery asked = CityQuery(*q);
        // The first match wins, so a name without a country gets the recording that was added
        // earliest.
        for (const TPlace &place : places) {
            if (Folded(place.name) == asked.name
                && (asked.country.isEmpty() || asked.country.compare(place.country, Qt::CaseInsensitive) == 0))
                return {200, place.text};
        }
        return {404, CityNotFound};
    }
    const std::optional<QString> latitudeText = Parameter(query, "lat");
    const std::optional<QString> longitudeText = Parameter(query, "lon");
    if (!latitudeText || !longitudeText)
        return {400, NothingToGeocode};
    bool ok = false;
    const double latitude = latitudeText->toDouble(&ok); // "41,4" is no number here either
    if (!ok || !std::isfinite(latitude) || std::abs(latitude) > 90)
        return {400, R"({"cod":"400","message":"wrong latitude"})"};
    const double longitude = longitudeText->toDouble(&ok);
    if (!ok || !std::isfinite(longitude) || std::abs(longitude) > 180)
        return {400, R"({"cod":"400","message":"wrong longitude"})"};
    const TPlace *nearest = nullptr;
    // Starting at the limit makes one comparison do both jobs. With places at 30, 12 and 7 km, the
    // first is passed over, the second taken and the third replaces it. A place at exactly 25 km
    // still counts, and of two equally near the later one is kept.
    double nearestKilometres = NearKilometres;
    for (const TPlace &place : places) {
        const double kilometres = DistanceKilometres(latitude, longitude, place.latitude, place.longitude);
        if (kilometres <= nearestKilometres) {
            nearest = &place;
            nearestKilometres = kilometres;
        }
    }
    if (!nearest)
        return {404, CityNotFound};
    return {200, nearest->text};
}
