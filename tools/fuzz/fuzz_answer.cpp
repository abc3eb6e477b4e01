// Fuzz driver for everything an answer of the service goes through: the body bytes are decoded by
// a content type, parsed into a document, written as readable text and read by the four readers.
// The first input byte picks the content type; the rest is the body.
//
// Expected: a "cod" that is no number makes the status check throw EConvertError out of the
// readers. Anything else that escapes, every sanitizer report and every broken invariant below is
// a finding.

#include "tools/fuzz/FuzzCheck.h"

#include "service/HttpClient.h"
#include "service/WeatherRequests.h"
#include "weather/Json.h"
#include "weather/Readers.h"
#include "weather/UTWeatherClass.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Picks one of four cases from the selector and, in the last one, takes the body's first line away
// as the content type. The remainder makes every byte value a valid selector: 7 % 4 is 3, so a
// body of "text/plain\n{}" gives the type "text/plain" and leaves "{}". The body must not be
// decoded before this call, or that line would be read as part of the answer.
QByteArray ContentTypeOf(uint8_t selector, QByteArray &body)
{
    switch (selector % 4) {
    case 0:
        return QByteArray();
    case 1:
        return QByteArrayLiteral("application/json; charset=utf-8");
    case 2:
        return QByteArrayLiteral("text/html; charset=iso-8859-1");
    default: {
        // The content type itself comes from the input, up to the first line feed.
        const qsizetype end = body.indexOf('\n');
        // Without a line feed the body stays whole and goes on as an answer with no content type.
        if (end < 0)
            return QByteArray();
        // The type is copied out before the removal, which also drops the line feed itself.
        QByteArray type = body.left(end);
        body.remove(0, end + 1);
        return type;
    }
    }
}

bool IsAscii(const QByteArray &bytes)
{
    // Where char is signed, a byte such as 0xE9 is negative and would pass "< 0x80"; the cast to
    // uchar compares it as 233.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// ---- Document -----------------------------------------------------------------------------------

struct TWalk {
    // The root counts as 1 and scalars do not count: [[1]] gives 2, a bare number leaves 0.
    int maxDepth = 0;         // deepest nesting of objects and lists
    // Decides later whether the readable text is expected to parse again.
    double largestNumber = 0; // largest magnitude of a number
};

// Compares each converter with a result worked out here from the content's type. It is called for
// objects and lists too, whose content is Null and must therefore convert to zero and to an empty
// text.
void CheckConversions(const TJsonValue &value)
{
    const TJsonContent content = value.Content();
    switch (content.type) {
    case TJsonContent::Type::Null:
        FUZZ_CHECK(ValueToInteger(content) == 0, "ValueToInteger of Null");
        FUZZ_CHECK(ValueToInt64(content) == 0, "ValueToInt64 of Null");
        FUZZ_CHECK(ValueToDouble(content) == 0, "ValueToDouble of Null");
        FUZZ_CHECK(ValueToString(content).isEmpty(), "ValueToString of Null");
        break;
    case TJsonContent::Type::Boolean:
        // True converts to -1, not 1, in all three numeric converters.
        FUZZ_CHECK(ValueToInteger(content) == (content.boolean ? -1 : 0), "ValueToInteger of a boolean");
        FUZZ_CHECK(ValueToInt64(content) == (content.boolean ? -1 : 0), "ValueToInt64 of a boolean");
        FUZZ_CHECK(ValueToDouble(content) == (content.boolean ? -1 : 0), "ValueToDouble of a boolean");
        break;
    case TJsonContent::Type::Number: {
        FUZZ_CHECK(ValueToDouble(content) == content.number, "ValueToDouble of a number");
        // Nearest integer, halves to even; outside the 32-bit range a conversion failure.
        const double nearest = std::nearbyint(content.number);
        // The range is tested after rounding, so the limits shift by up to half: 2147483647.4
        // becomes 2147483647 and is accepted, 2147483647.5 becomes 2147483648 and must fail, while
        // -2147483648.5 goes to the even -2147483648 and is accepted.
        const bool inRange = nearest >= -2147483648.0 && nearest <= 2147483647.0;
        bool failed = false;
        int32_t integer = 0;
        try {
            integer = ValueToInteger(content);
        } catch (const EConvertError &) {
            failed = true;
        }
        FUZZ_CHECK(failed == !inRange, "ValueToInteger fails exactly outside the 32-bit range");
        // After a failure the integer is still the initial 0, so the value is compared only when
        // nothing was thrown. 2.5 must give 2 and 3.5 must give 4.
        FUZZ_CHECK(failed || double(integer) == nearest, "ValueToInteger rounds halves to even");
        failed = false;
        int64_t wide = 0;
        try {
            wide = ValueToInt64(content);
        } catch (const EConvertError &) {
            failed = true;
        }
        // A number such as 3000000000 would fit into 64 bits but must fail here just as it does in
        // ValueToInteger.
        FUZZ_CHECK(failed == !inRange, "ValueToInt64 accepts the 32-bit range only");
        FUZZ_CHECK(failed || double(wide) == nearest, "ValueToInt64 is ValueToInteger widened");
        break;
    }
    case TJsonContent::Type::Text: {
        FUZZ_CHECK(ValueToString(content) == content.text, "ValueToString of a text");
        const QString &text = content.text;
        // Nine digits reach at most 999999999, below the 32-bit limit, so toInt() cannot overflow
        // and is a sound value to compare with. Longer texts, signs, blanks and the empty text
        // take the other branch.
        const bool digitsOnly = !text.isEmpty() && text.size() <= 9
                                && std::all_of(text.begin(), text.end(),
                                               [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (digitsOnly) {
            FUZZ_CHECK(ValueToInteger(content) == text.toInt(), "ValueToInteger of a text of digits");
            FUZZ_CHECK(ValueToInt64(content) == text.toInt(), "ValueToInt64 of a text of digits");
        } else {
            // These texts may convert or fail, so no value is compared; an exception of another
            // type is not caught here and ends the run.
            try {
                (void)ValueToInteger(content);
            } catch (const EConvertError &) {
            }
        }
        break;
    }
    }
}

// Visits every value without recursion; the accessors must agree with each other.
TWalk CheckDocument(const TJsonValue *root)
{
    TWalk walk;
    // The pending values live on the heap, so a deeply nested document costs memory rather than
    // call frames. Each entry carries its own depth because the order of visits does not follow
    // the nesting.
    std::vector<std::pair<const TJsonValue *, int>> pending{{root, 1}};
    while (!pending.empty()) {
        // The entry is copied, not bound by reference: pop_back() destroys it and the later
        // emplace_back() calls may move the storage.
        const auto [value, depth] = pending.back();
        pending.pop_back();
        FUZZ_CHECK(value != nullptr, "a document holds no missing value");
        const TJsonContent content = value->Content();
        switch (value->kind()) {
        case TJsonValue::Kind::Object: {
            walk.maxDepth = std::max(walk.maxDepth, depth);
            FUZZ_CHECK(value->IsObject() && !value->IsList(), "object kind");
            FUZZ_CHECK(content.type == TJsonContent::Type::Null, "an object's content is Null");
            FUZZ_CHECK(value->Count() == 0 && value->Child(0) == nullptr, "an object is no list");
            // The number of members doubles as the first index past the end, which the next check
            // uses; for an empty object that is index 0.
            const int members = value->MemberCount();
            FUZZ_CHECK(value->MemberName(members).isNull() && value->MemberValue(members) == nullptr
                           && value->MemberValue(-1) == nullptr,
                       "members outside the object");
            for (int i = 0; i < members; ++i) {
                // The member is queued before the skip below, so every value is visited even when
                // its name is not looked up. With 1000 members the look-ups run for 0 to 63 and
                // 992 to 999; with 72 or fewer they run for all.
                pending.emplace_back(value->MemberValue(i), depth + 1);
                // Look-ups by name are linear in the number of members: checking them for every
                // member of a huge object would make this driver, not the program, quadratic.
                if (i >= 64 && i + 8 < members)
                    continue;
                const QString name = value->MemberName(i).toString();
                // Names may repeat: in {"a":1,"a":2} the look-up from the second member gives
                // index 0. That is why the checks below compare with the member at this index and
                // not with the one at i.
                const int index = value->IndexOfName(name);
                FUZZ_CHECK(index >= 0 && index <= i, "IndexOfName finds the first of equal names");
                FUZZ_CHECK(value->MemberName(index) == name, "IndexOfName points at the name");
                FUZZ_CHECK(value->Field(name) == value->MemberValue(index), "Field is the first of equal names");
                const TJsonContent optional = GetOptionalValue(value, name);
                const TJsonContent expected = value->MemberValue(index)->Content();
                // Only the types are compared here, not the values.
                FUZZ_CHECK(optional.type == expected.type, "GetOptionalValue gives the member's content");
            }
            // No member of the service's answers has this name, and a text of the document
            // cannot hold it unescaped either: a lone surrogate never survives parsing.
            const QString absent(QChar(0xDC00));
            FUZZ_CHECK(value->Field(absent) == nullptr && value->IndexOfName(absent) == -1, "absent name");
            FUZZ_CHECK(GetOptionalValue(value, absent).type == TJsonContent::Type::Null,
                       "GetOptionalValue of an absent member is Null");
            break;
        }
        case TJsonValue::Kind::List: {
            walk.maxDepth = std::max(walk.maxDepth, depth);
            FUZZ_CHECK(value->IsList() && !value->IsObject(), "list kind");
            FUZZ_CHECK(content.type == TJsonContent::Type::Null, "a list's content is Null");
            FUZZ_CHECK(value->MemberCount() == 0 && value->Field(u"list") == nullptr
                           && value->IndexOfName(u"list") == -1 && value->MemberValue(0) == nullptr,
                       "a list has no members");
            const int count = value->Count();
            // For an empty list the count is 0, so this also checks that Child(0) gives nothing.
            FUZZ_CHECK(value->Child(-1) == nullptr && value->Child(count) == nullptr, "Child outside the list");
            for (int i = 0; i < count; ++i) {
                FUZZ_CHECK(value->Child(i) != nullptr, "Child inside the list");
                pending.emplace_back(value->Child(i), depth + 1);
            }
            break;
        }
        case TJsonValue::Kind::Number:
            FUZZ_CHECK(content.type == TJsonContent::Type::Number && content.number == value->Number(),
                       "a number's content");
            FUZZ_CHECK(std::isfinite(value->Number()), "a parsed number is finite");
            // The magnitude is taken so that a large negative number counts as well.
            walk.largestNumber = std::max(walk.largestNumber, std::fabs(value->Number()));
            break;
        case TJsonValue::Kind::String:
            FUZZ_CHECK(content.type == TJsonContent::Type::Text && content.text == value->Text(),
                       "a string's content");
            break;
        case TJsonValue::Kind::Boolean:
            FUZZ_CHECK(content.type == TJsonContent::Type::Boolean && content.boolean == value->Boolean(),
                       "a boolean's content");
            break;
        case TJsonValue::Kind::Null:
            FUZZ_CHECK(content.type == TJsonContent::Type::Null, "null's content");
            break;
        }
        // StatusOf and ListCount call Field and Count on values of whatever kind, so a scalar has
        // to answer with nothing there.
        if (!value->IsObject() && !value->IsList())
            FUZZ_CHECK(value->Count() == 0 && value->Field(u"cod") == nullptr, "a scalar has no children");
        CheckConversions(*value);
    }
    return walk;
}

// ---- Readers ------------------------------------------------------------------------------------

// What the status check gives for the root, once.
struct TStatus {
    // When this is set, the code and message are not compared: CheckReader returns before it
    // reaches them.
    bool throws = false;
    bool error = false;
    int32_t code = 0;
    QString message;
};

// Runs HasServiceError twice. The first run starts from marker values, which shows what the check
// leaves alone, and is compared with the same rule worked out here. The second starts from zero
// and an empty text, which gives the status that CheckReader expects from every reader. A null
// root is allowed: it must not throw, report an error or change a field.
TStatus StatusOf(const TJsonValue *root)
{
    TStatus status;
    // If 77 is still there afterwards, the code was not written. {"cod":"404","message":"x"} must
    // give 404, "x" and an error; {"message":"x"} must leave 77 and "earlier" and give no error.
    status.code = 77; // an earlier answer's code
    status.message = QStringLiteral("earlier");
    try {
        status.error = HasServiceError(root, status.code, status.message);
    } catch (const EConvertError &) {
        status.throws = true;
    }

    // The same check written out: "cod" sets the code; a code other than 200 with a "message"
    // is the error form; an absent member leaves its field as it was.
    const TJsonValue *cod = root ? root->Field(u"cod") : nullptr;
    const TJsonValue *message = root ? root->Field(u"message") : nullptr;
    bool convertFails = false;
    int32_t code = 77;
    if (cod) {
        try {
            code = ValueToInteger(cod->Content());
        } catch (const EConvertError &) {
            convertFails = true;
        }
    }
    FUZZ_CHECK(status.throws == convertFails, "HasServiceError fails exactly when \"cod\" does not convert");
    if (!status.throws) {
        // The test for "cod" is needed because the untouched 77 also differs from 200, so a lone
        // "message" would otherwise look like an error.
        const bool error = cod && code != 200 && message;
        FUZZ_CHECK(status.error == error, "HasServiceError recognises the error form");
        FUZZ_CHECK(status.code == code, "HasServiceError sets the code from \"cod\" only");
        // The message is dereferenced only in the error case, where it is known to be present.
        FUZZ_CHECK(status.message == (error ? ValueToString(message->Content()) : QStringLiteral("earlier")),
                   "HasServiceError sets the message of an error answer only");
    }

    // The readers start from zero.
    status.code = 0;
    status.message.clear();
    // A failure here repeats the one already noted in throws, so it needs no second record.
    try {
        status.error = HasServiceError(root, status.code, status.message);
    } catch (const EConvertError &) {
    }
    return status;
}

// Whether the reader shows its warning: a "count" that converts to 0.
bool CountIsZero(const TJsonValue *root)
{
    const TJsonValue *count = root ? root->Field(u"count") : nullptr;
    // A missing "count" is not a count of 0: no warning is expected.
    if (!count)
        return false;
    // The test follows the conversion, not the spelling: null, false and 0.5 all convert to 0 and
    // call for the warning, whereas a text that does not convert counts as not zero.
    try {
        return ValueToInteger(count->Content()) == 0;
    } catch (const EConvertError &) {
        return false;
    }
}

// Gives 0 for a missing root, a missing member and a member that is no list, so a reader that
// succeeds on such an answer must deliver an empty list.
int ListCount(const TJsonValue *root, QStringView name)
{
    const TJsonValue *list = root ? root->Field(name) : nullptr;
    return list ? list->Count() : 0;
}

// Compares a selection of fields with zero or empty. This shows that nothing was written only
// because CheckReader hands each reader a newly built record.
bool IsUntouched(const TTiempoStruct &r)
{
    return r.dt == 0 && r.id == 0 && r.name.isEmpty() && r.Base.isEmpty() && r.Cod == 0 && r.Coord.Lat == 0
           && r.Coord.Lon == 0 && r.Sys.country.isEmpty() && r.Sys.sunrise == 0 && r.Weather.isEmpty()
           && r.Main.temp == 0 && r.Main.humidity == 0 && r.Wind.speed == 0 && r.Wind.deg == 0;
}

// Runs one reader on a fresh record and checks what every reader promises.
template <typename TRecord, typename TRead>
void CheckReader(const TJsonValue *root, const TStatus &status, bool hasWarning, TRead read,
                 int32_t TRecord::*statusField, bool (*untouched)(const TRecord &),
                 void (*onSuccess)(const TJsonValue *, const TRecord &))
{
    TRecord record;
    // These starting values must match those of StatusOf's second run; otherwise the comparison of
    // code and message would fail for an answer without "cod", which leaves both as they were.
    int32_t errCode = 0;
    QString errMsg;
    int warnings = 0;
    bool result = false;
    bool threw = false;
    try {
        result = read(root, record, errCode, errMsg, [&warnings](const QString &) { ++warnings; });
    } catch (const EConvertError &) {
        threw = true;
    }
    // Checked ahead of the returns below, so it also holds for a read that threw.
    FUZZ_CHECK(warnings <= 1, "a reader shows at most one warning");
    // This case has to come first, since the checks after it dereference the root.
    if (!root) {
        FUZZ_CHECK(!threw && !result && warnings == 0 && untouched(record), "no root: false, record untouched");
        return;
    }
    // For an object root, a throw must occur exactly when the status check threw. For a list or
    // scalar nothing is asked here, and a throw simply ends the check at the return below.
    if (root->IsObject())
        FUZZ_CHECK(threw == status.throws, "only the status check's failure escapes a reader");
    if (threw)
        return;
    FUZZ_CHECK(errCode == status.code && errMsg == status.message, "a reader sets the status as the check does");
    // The error form takes precedence over the count: {"cod":"404","message":"x","count":0} must
    // show no warning.
    if (status.error) {
        FUZZ_CHECK(!result && warnings == 0 && untouched(record), "an error answer: false, record untouched");
        return;
    }
    // The field comes in as a member pointer because the records name it differently (Cod, cod).
    // It must be set even when the read then returns false, for example after a warning.
    FUZZ_CHECK(record.*statusField == status.code, "the status field holds the code once the check passed");
    if (hasWarning && root->IsObject())
        FUZZ_CHECK((warnings == 1) == CountIsZero(root), "the warning shows exactly for a count of 0");
    if (warnings == 1)
        FUZZ_CHECK(!result, "a warning ends the read with false");
    // The comparison with the lists of the document makes sense only for a completed read.
    if (result)
        onSuccess(root, record);
}

void CheckAllReaders(const TJsonValue *root)
{
    // The status depends on the root alone, so one result serves all four readers.
    const TStatus status = StatusOf(root);

    // The lambdas bring readers with different parameters to one call shape; this reader takes no
    // warning box, so the argument is dropped. The record type is spelled out because a lambda
    // does not convert to a function pointer while that type is still being deduced.
    CheckReader<TTiempoStruct>(
        root, status, false,
        [](const TJsonValue *r, TTiempoStruct &rec, int32_t &code, QString &msg, const TWarningBox &) {
            return ReadCurrentWeather(r, rec, code, msg);
        },
        &TTiempoStruct::Cod, &IsUntouched,
        [](const TJsonValue *r, const TTiempoStruct &rec) {
            FUZZ_CHECK(rec.Weather.size() == ListCount(r, u"weather"), "one condition per element");
            FUZZ_CHECK(std::isfinite(rec.Sys.sunrise) && std::isfinite(rec.Sys.sunset), "sunrise and sunset");
        });

    // This reader can warn, so its warning is checked against "count"; a successful read gets no
    // further check.
    CheckReader<TTiempoStruct>(
        root, status, true,
        [](const TJsonValue *r, TTiempoStruct &rec, int32_t &code, QString &msg, const TWarningBox &box) {
            return ReadCityWeather(r, rec, code, msg, box);
        },
        &TTiempoStruct::Cod, &IsUntouched, [](const TJsonValue *, const TTiempoStruct &) {});

    CheckReader<TListaCiudades>(
        root, status, false,
        [](const TJsonValue *r, TListaCiudades &rec, int32_t &code, QString &msg, const TWarningBox &) {
            return ReadCityList(r, rec, code, msg);
        },
        &TListaCiudades::cod,
        [](const TListaCiudades &rec) { return rec.cod == 0 && rec.cont == 0 && rec.ciudades.isEmpty(); },
        [](const TJsonValue *r, const TListaCiudades &rec) {
            FUZZ_CHECK(rec.ciudades.size() == ListCount(r, u"list"), "one city per element");
        });

    CheckReader<TTiempoProxHoras>(
        root, status, true,
        [](const TJsonValue *r, TTiempoProxHoras &rec, int32_t &code, QString &msg, const TWarningBox &box) {
            return ReadNextHours(r, rec, code, msg, box);
        },
        &TTiempoProxHoras::Cod, [](const TTiempoProxHoras &rec) { return rec.Cod == 0 && rec.TiempoHora.isEmpty(); },
        [](const TJsonValue *r, const TTiempoProxHoras &rec) {
            FUZZ_CHECK(rec.TiempoHora.size() == ListCount(r, u"list"), "one step per element");
            // The date-time is worked out again from the stored text by the same conversion, so
            // the two must be exactly equal, without a tolerance.
            for (const TTiempoProxHora &step : rec.TiempoHora)
                FUZZ_CHECK(step.dt == ForecastTextToDateTime(step.dt_text), "a step's date-time is its dt_txt");
        });
}

// ---- Date-time helpers --------------------------------------------------------------------------

bool IsLeap(int year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// States the valid ranges independently of the encoder, so that the two can be compared.
bool ValidParts(const TDateTimeParts &p)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before the next step, which uses it as an index into the twelve
    // entries.
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1)
        return false;
    // February 2024 gives 28 + 1, so day 29 passes and day 30 does not.
    const int inMonth = days[p.month - 1] + (p.month == 2 && IsLeap(p.year) ? 1 : 0);
    return p.day <= inMonth && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59 && p.second >= 0
           && p.second <= 59 && p.msec >= 0 && p.msec <= 999;
}

// Reads four bytes, highest first, and takes zeros past the end: the bytes 12 34 (hex) give
// 0x12340000. A body of any length, even an empty one, therefore yields usable words.
uint32_t Word(const QByteArray &bytes, qsizetype at)
{
    uint32_t word = 0;
    for (qsizetype i = 0; i < 4; ++i)
        word = word << 8 | (at + i < bytes.size() ? uchar(bytes[at + i]) : 0u);
    return word;
}

void CheckDateTimes(const QByteArray &body, const QString &text)
{
    // Parts near the valid ranges, so that both sides of every limit are reached.
    const uint32_t a = Word(body, 0), b = Word(body, 4);
    TDateTimeParts parts;
    // The remainders reach just past both ends of each range: years -1 to 10001, months 0 to 13,
    // days 0 to 32, hours 0 to 24, minutes and seconds 0 to 60.
    parts.year = int(a % 10003) - 1;
    parts.month = int(a >> 16) % 14;
    parts.day = int(b % 33);
    parts.hour = int(b >> 8) % 25;
    parts.minute = int(b >> 16) % 61;
    parts.second = int(b >> 22) % 61;
    // Joins the top eight bits of one word with the top two of the other, 0 to 1023, then reduces
    // to 0 to 1000: 255 * 4 + 3 = 1023 gives 22. Of these only 1000 is invalid.
    parts.msec = int((a >> 24) * 4 + (b >> 30)) % 1001;
    TDateTime encoded = 0;
    const bool ok = TryEncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second,
                                      parts.msec, encoded);
    FUZZ_CHECK(ok == ValidParts(parts), "TryEncodeDateTime accepts exactly the valid parts");
    if (ok) {
        // The round trip must be exact to the millisecond, although the encoded form is a single
        // number.
        FUZZ_CHECK(DecodeDateTime(encoded) == parts, "DecodeDateTime gives back the encoded parts");
        FUZZ_CHECK(EncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second,
                                  parts.msec)
                       == encoded,
                   "EncodeDateTime agrees with TryEncodeDateTime");
    } else {
        bool threw = false;
        try {
            (void)EncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second,
                                 parts.msec);
        } catch (const EConvertError &) {
            threw = true;
        }
        FUZZ_CHECK(threw, "EncodeDateTime throws on invalid parts");
    }

    // Seconds as the service sends them (32-bit), in the zone set up in LLVMFuzzerInitialize:
    // one hour ahead of UTC, two in summer.
    const int32_t seconds = int32_t(Word(body, 8));
    try {
        const TDateTime local = UnixToLocalDateTime(seconds);
        // Date-times count days, and 25569 is the day number of 1970-01-01. For 0 seconds UTC is
        // 25569.0 and local time one hour later, about 25569.0417, so the difference times 86400
        // is about 3600.
        const double shift = (local - (double(seconds) / 86400.0 + 25569.0)) * 86400.0;
        // Fractions of a day are not exact in floating point, hence the tolerance. Either offset
        // is accepted; whether summer time applies on that date is not checked.
        FUZZ_CHECK(std::fabs(shift - 3600) < 0.01 || std::fabs(shift - 7200) < 0.01,
                   "local time is UTC plus the zone's offset");
    } catch (const EConvertError &) {
    }

    // The result is not compared: the call may only return or throw EConvertError. The text is cut
    // to 40 characters first.
    try {
        (void)ForecastTextToDateTime(text.left(40));
    } catch (const EConvertError &) {
    }
}

} // namespace

// Has to run before the first input, because CheckDateTimes accepts only the offsets of this zone.
// The -1 in the zone text means one hour ahead of UTC, as POSIX counts westwards.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Central European rules written out, so no zone database is needed: the skipped and the
    // repeated hour both occur in the answers' range of seconds.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take over the variable just set, which replaced any value from the
    // environment.
    tzset();
    return 0;
}

// Takes one input through decoding, parsing, readable text, the readers and the date-time helpers,
// comparing each result with a second way of getting it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no selector, and size - 1 would wrap around to a huge length.
    if (size == 0)
        return 0;
    QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // May shorten the body, so everything below works on what is left after the content type.
    const QByteArray contentType = ContentTypeOf(data[0], body);

    const QString text = DecodeAnswerBody(body, contentType);
    // A UTF-8 body is included only when it is ASCII, where both encodings agree: the bytes C3 A9
    // are one character in UTF-8 but two in ISO-8859-1. A type taken from the input is left out,
    // since it may name another encoding.
    if (data[0] % 4 == 0 || data[0] % 4 == 2 || (data[0] % 4 == 1 && IsAscii(body)))
        FUZZ_CHECK(text == QString::fromLatin1(body), "ISO-8859-1 (and ASCII) bodies: one character per byte");

    // The root below is a plain pointer obtained from this document, which stays in scope until
    // the readers are done. A text that does not parse gives no document, and the null root then
    // goes through the remaining checks.
    const std::unique_ptr<TJsonDocument> document = TJsonDocument::Parse(text);
    const TJsonValue *root = document ? document->Root() : nullptr;
    FUZZ_CHECK(!document || root, "a document has a root");
    FUZZ_CHECK(JsonReadableText(nullptr).isEmpty(), "readable text of nothing");

    const QString readable = JsonReadableText(root);
    FUZZ_CHECK(document ? !readable.isEmpty() : readable.isEmpty(), "readable text exactly of a document");
    const QString memo = GetReadableJSON(text);
    FUZZ_CHECK(ReadableTextOf(text, document.get()) == memo, "the memo's text read from the document is GetReadableJSON's");
    if (!document) {
        // A text of more values than a document takes still shows the start of its readable text.
        FUZZ_CHECK(memo.isEmpty() || memo.endsWith(ReadableTextCutLine()), "no document, no readable text unless cut");
    } else if (readable.size() <= MaxReadableLength) {
        FUZZ_CHECK(memo == readable, "GetReadableJSON is the readable text of the parse");
    } else {
        QString shown = readable.left(MaxReadableLength);
        // If the limit falls inside a surrogate pair, the lone first half is dropped and the shown
        // text is one unit shorter than the limit.
        if (shown.back().isHighSurrogate())
            shown.chop(1);
        FUZZ_CHECK(memo == shown + QStringLiteral("\r\n") + ReadableTextCutLine(),
                   "GetReadableJSON is the readable text of the parse up to its limit, then the cut line");
    }

    if (document) {
        const TWalk walk = CheckDocument(root);
        FUZZ_CHECK(walk.maxDepth <= TJsonDocument::MaxDepth, "no document nests deeper than MaxDepth");
        // The readable text is JSON again and reads back to itself. A number printed with 15
        // digits may round above the largest float64; such a text no longer parses.
        if (walk.largestNumber < 1.79769313486231E308) {
            const std::unique_ptr<TJsonDocument> again = TJsonDocument::Parse(readable);
            // Must come before the next check, which dereferences the result.
            FUZZ_CHECK(again != nullptr, "the readable text parses");
            FUZZ_CHECK(JsonReadableText(again->Root()) == readable, "the readable text reads back to itself");
        }
    }

    // Blanks and control characters in front change nothing (unless the text opens with the
    // three characters of a UTF-8 byte order mark read as ISO-8859-1, skipped at the very start only).
    if (text.size() < 4096 && !text.startsWith(QStringView(u"\u00EF\u00BB\u00BF"))) {
        const std::unique_ptr<TJsonDocument> shifted = TJsonDocument::Parse(QStringLiteral(" \t\r\n\x01") + text);
        // Holds both ways: a text that did not parse must not start to parse with the prefix in
        // front.
        FUZZ_CHECK((shifted != nullptr) == (document != nullptr), "leading characters up to code 32 are skipped");
        if (shifted)
            FUZZ_CHECK(JsonReadableText(shifted->Root()) == readable, "leading blanks leave the document as it is");
    }

    // Called without a document as well, so that the promises for a null root are checked on every
    // text that does not parse.
    CheckAllReaders(root);
    CheckDateTimes(body, text);
    return 0;
}
