// Fuzz driver for what the user types on its way to the request line: the input is read as the
// typed text twice (as UTF-8 and as raw UTF-16 code units, so lone surrogates and every code unit
// occur), built into the five request addresses and encoded for the wire. Icon codes are checked
// on the same texts.

#include "tools/fuzz/FuzzCheck.h"

#include "service/HttpClient.h"
#include "service/IconCache.h"
#include "service/Settings.h"
#include "service/WeatherRequests.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const QString BaseAddress = QStringLiteral("http://127.0.0.1:1");
const QString KeyOne = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString KeyTwo = QStringLiteral("fedcba9876543210fedcba9876543210");

TServiceSettings SettingsWithKey(const QString &key)
{
    TServiceSettings settings;
    settings.serviceBaseAddress = BaseAddress;
    settings.serviceKey = key;
    settings.iconBaseAddress = QStringLiteral("http://127.0.0.1:2");
    return settings;
}

struct TKind {
    TWeatherRequest kind;
    const char *before; // path and query up to the typed text
    const char *after;  // what follows the typed text; the key follows
};

const TKind Kinds[] = {
    {TWeatherRequest::CitySearch, "/data/2.5/find?&q=", "&type=like&APPID="},
    {TWeatherRequest::CityData, "/data/2.5/find?&q=", "&units=metric&lang=es&APPID="},
    {TWeatherRequest::CurrentByCoords, "/data/2.5/weather?lat=", "&units=metric&lang=es&APPID="},
    {TWeatherRequest::CurrentByCity, "/data/2.5/weather?q=", "&units=metric&lang=es&APPID="},
    {TWeatherRequest::NextHours, "/data/2.5/forecast?&q=", "&units=metric&lang=es&APPID="},
};

bool IsWireByte(char c)
{
    return uchar(c) >= 0x21 && uchar(c) <= 0x7E;
}

// Printable, non-blank 7-bit ASCII other than "#": goes on the wire as it is.
bool IsPlainText(const QString &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E && c != u'#'; });
}

QByteArray CheckedWire(const QString &address)
{
    QByteArray wire = EncodeAddressForWire(address);
    FUZZ_CHECK(std::all_of(wire.begin(), wire.end(), IsWireByte),
               "the wire carries printable 7-bit ASCII only (no blank, no control character)");
    if (!wire.contains('#'))
        FUZZ_CHECK(EncodeAddressForWire(QString::fromLatin1(wire)) == wire, "encoding an encoded address changes nothing");
    if (IsPlainText(address))
        FUZZ_CHECK(wire == address.toLatin1(), "plain ASCII goes out unchanged");
    return wire;
}

void CheckRequest(const TKind &kind, const QString &text, const QString &lon)
{
    const TServiceSettings one = SettingsWithKey(KeyOne), two = SettingsWithKey(KeyTwo);
    const TRequestAddress request = BuildRequestAddress(kind.kind, text, lon, one);
    const QString &address = request.address;

    // The address as built: base, template with the typed text, appended parameters.
    const bool coords = kind.kind == TWeatherRequest::CurrentByCoords;
    QString typed = coords ? text + QStringLiteral("&lon=") + lon : QString(text).replace(u' ', QStringLiteral("%20"));
    const QString expected = BaseAddress + QLatin1String(kind.before) + typed + QLatin1String(kind.after) + KeyOne;
    FUZZ_CHECK(address == expected, "the address is base, template with the typed text, and parameters");

    const QByteArray wire = CheckedWire(address);
    FUZZ_CHECK(!wire.contains('#'), "no \"#\" reaches the wire");
    FUZZ_CHECK(wire.startsWith((BaseAddress + QLatin1String(kind.before)).toLatin1()), "the wire starts as the template");
    const qsizetype hash = address.indexOf(u'#');
    if (hash >= 0)
        FUZZ_CHECK(wire == EncodeAddressForWire(address.left(hash)), "a \"#\" cuts the query there");

    // The key goes out only at the end, and only when nothing typed cut the query before it.
    const QByteArray wireTwo = EncodeAddressForWire(BuildRequestAddress(kind.kind, text, lon, two).address);
    if (hash < 0) {
        FUZZ_CHECK(wire.endsWith(QByteArray(kind.after) + KeyOne.toLatin1())
                       && wireTwo.endsWith(QByteArray(kind.after) + KeyTwo.toLatin1())
                       && wire.chopped(KeyOne.size()) == wireTwo.chopped(KeyTwo.size()),
                   "a request ends with the key");
    } else {
        FUZZ_CHECK(wire == wireTwo, "the key is not sent");
    }
    // The key went with the request when another key makes another request line (a typed text that
    // ends like the key is not the key).
    FUZZ_CHECK(request.carriesKey == (wire != wireTwo), "the request says whether the key went with it");
}

void CheckIconCode(const QString &code)
{
    const bool alnum = !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    FUZZ_CHECK(TIconCache::IsValidIconCode(code) == alnum, "an icon code is one or more ASCII letters and digits");
}

void CheckText(const QString &text)
{
    for (const TKind &kind : Kinds) {
        if (kind.kind == TWeatherRequest::CurrentByCoords) {
            const qsizetype half = text.size() / 2;
            CheckRequest(kind, text.left(half), text.mid(half));
        } else {
            CheckRequest(kind, text, text);
        }
    }
    CheckedWire(text);
    CheckIconCode(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));

    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    CheckText(QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size())));
    return 0;
}
