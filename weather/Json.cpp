#include "weather/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// ---- Values ------------------------------------------------------------------------------------

namespace {

uint32_t TextLength(const char16_t *chars)
{
    uint32_t length;
    std::memcpy(&length, chars - 2, sizeof length);
    return length;
}

bool SameText(const char16_t *chars, uint32_t length, QStringView name)
{
    return qsizetype(length) == name.size()
           && std::memcmp(chars, name.utf16(), size_t(length) * sizeof(char16_t)) == 0;
}

} // namespace

const TJsonValue *TJsonValue::Field(QStringView name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : &FMembers[index].value;
}

int TJsonValue::IndexOfName(QStringView name) const
{
    if (FKind != Kind::Object)
        return -1;
    for (uint32_t i = 0; i < FSize; ++i) {
        const char16_t *member = FMembers[i].name;
        if (SameText(member, TextLength(member), name))
            return int(i);
    }
    return -1;
}

int TJsonValue::Count() const
{
    return FKind == Kind::List ? int(FSize) : 0;
}

const TJsonValue *TJsonValue::Child(int index) const
{
    if (FKind != Kind::List || index < 0 || uint32_t(index) >= FSize)
        return nullptr;
    return &FElements[index];
}

int TJsonValue::MemberCount() const
{
    return FKind == Kind::Object ? int(FSize) : 0;
}

QStringView TJsonValue::MemberName(int index) const
{
    if (FKind != Kind::Object || index < 0 || uint32_t(index) >= FSize)
        return {};
    const char16_t *name = FMembers[index].name;
    return QStringView(name, qsizetype(TextLength(name)));
}

const TJsonValue *TJsonValue::MemberValue(int index) const
{
    if (FKind != Kind::Object || index < 0 || uint32_t(index) >= FSize)
        return nullptr;
    return &FMembers[index].value;
}

QStringView TJsonValue::Text() const
{
    return FKind == Kind::String ? QStringView(FChars, qsizetype(FSize)) : QStringView();
}

TJsonContent TJsonValue::Content() const
{
    TJsonContent content;
    switch (FKind) {
    case Kind::Number:
        content.type = TJsonContent::Type::Number;
        content.number = FNumber;
        break;
    case Kind::String:
        content.type = TJsonContent::Type::Text;
        content.text = Text().toString();
        break;
    case Kind::Boolean:
        content.type = TJsonContent::Type::Boolean;
        content.boolean = FBoolean;
        break;
    case Kind::Null:
    case Kind::Object:
    case Kind::List:
        break;
    }
    return content;
}

// ---- Document storage --------------------------------------------------------------------------

static_assert(sizeof(TJsonValue) == 16, "a value takes 16 bytes");
static_assert(sizeof(TJsonMember) == 24, "a member takes 24 bytes");

// Values, members and texts live in blocks owned by the document that never move; no value owns
// another, so destroying a document of any depth frees the blocks one after the other.
struct TJsonDocument::TStorage {
    static constexpr size_t FirstBlock = 4096;
    static constexpr size_t LargestBlock = 1024 * 1024;

    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::byte *next = nullptr;
    size_t left = 0;
    size_t lastSize = 0;
    const TJsonValue *root = nullptr;

    // Room for `size` bytes aligned to 8; a request that a block would hardly hold gets one of
    // its own, so a block's unused end stays small.
    std::byte *Allocate(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if (size > left) {
            if (size > LargestBlock / 4) {
                blocks.emplace_back(new std::byte[size]);
                return blocks.back().get();
            }
            lastSize = std::max(size, lastSize == 0 ? FirstBlock : std::min(lastSize * 2, LargestBlock));
            blocks.emplace_back(new std::byte[lastSize]);
            next = blocks.back().get();
            left = lastSize;
        }
        std::byte *at = next;
        next += size;
        left -= size;
        return at;
    }

    // Gives back the end of the latest allocation when it came from the current block.
    void Shrink(std::byte *allocation, size_t allocated, size_t used)
    {
        allocated = (allocated + 7) & ~size_t(7);
        used = (used + 7) & ~size_t(7);
        if (allocation + allocated == next) {
            next -= allocated - used;
            left += allocated - used;
        }
    }

    // A text of UTF-8 bytes as UTF-16 code units after their length.
    const char16_t *Text(const char *bytes, size_t size, uint32_t &length);
};

namespace {

// UTF-8 that the parser has checked (well-formed, no surrogates, nothing beyond U+10FFFF) as
// UTF-16; never more code units than bytes. Byte order marks are characters like any other.
size_t DecodeUtf8(const unsigned char *in, size_t size, char16_t *out)
{
    char16_t *start = out;
    size_t i = 0;
    while (i < size) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            *out++ = c;
            ++i;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t point = (char32_t(c & 0x07) << 18) | (char32_t(in[i + 1] & 0x3F) << 12)
                                   | (char32_t(in[i + 2] & 0x3F) << 6) | char32_t(in[i + 3] & 0x3F);
            *out++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return size_t(out - start);
}

} // namespace

const char16_t *TJsonDocument::TStorage::Text(const char *bytes, size_t size, uint32_t &length)
{
    const size_t allocated = sizeof(uint32_t) + size * sizeof(char16_t);
    std::byte *at = Allocate(allocated);
    auto *chars = reinterpret_cast<char16_t *>(at + sizeof(uint32_t));
    length = uint32_t(DecodeUtf8(reinterpret_cast<const unsigned char *>(bytes), size, chars));
    std::memcpy(at, &length, sizeof length);
    Shrink(at, allocated, sizeof(uint32_t) + size_t(length) * sizeof(char16_t));
    return chars;
}

TJsonDocument::TJsonDocument() : FStorage(std::make_unique<TStorage>()) {}

TJsonDocument::~TJsonDocument() = default;

const TJsonValue *TJsonDocument::Root() const
{
    return FStorage->root;
}

// ---- Building a document from parser events ----------------------------------------------------

namespace {

// The text of a string's UTF-8 bytes. QString::fromUtf8 drops byte order marks at the start of
// what it decodes; inside a document they are characters of the string and stay.
QString TextFromUtf8(const char *data, size_t size)
{
    size_t marks = 0;
    while (size - marks * 3 >= 3 && std::memcmp(data + marks * 3, "\xEF\xBB\xBF", 3) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(data, qsizetype(size));
    return QString(qsizetype(marks), QChar(0xFEFF)) + QString::fromUtf8(data + marks * 3, qsizetype(size - marks * 3));
}

// Member names (and short texts) repeat across the elements of a list; one text in the document
// per distinct byte sequence spares the room and the decoding of each occurrence. It holds a
// bounded number of them: a text of many distinct names costs no more than one without the pool.
template <class TStore>
class TTextPool {
public:
    static constexpr size_t MaxPooledSize = 32;
    static constexpr size_t MaxEntries = 4096;

    explicit TTextPool(TStore &storage) : FStorage(storage), FSlots(64) {}

    const char16_t *Get(const std::string &bytes, uint32_t &length)
    {
        if (bytes.size() > MaxPooledSize)
            return FStorage.Text(bytes.data(), bytes.size(), length);
        const uint64_t hash = Hash(bytes);
        size_t mask = FSlots.size() - 1;
        size_t index = size_t(hash) & mask;
        while (FSlots[index].text) {
            const TSlot &slot = FSlots[index];
            if (slot.hash == hash && slot.bytes == bytes) {
                length = slot.length;
                return slot.text;
            }
            index = (index + 1) & mask;
        }
        const char16_t *text = FStorage.Text(bytes.data(), bytes.size(), length);
        if (FCount == MaxEntries)
            return text;
        if ((FCount + 1) * 4 > FSlots.size() * 3) {
            Grow();
            mask = FSlots.size() - 1;
            index = size_t(hash) & mask;
            while (FSlots[index].text)
                index = (index + 1) & mask;
        }
        TSlot &slot = FSlots[index];
        slot.hash = hash;
        slot.bytes = bytes;
        slot.text = text;
        slot.length = length;
        ++FCount;
        return text;
    }

private:
    struct TSlot {
        uint64_t hash = 0;
        std::string bytes;
        const char16_t *text = nullptr; // null: the slot is free
        uint32_t length = 0;
    };

    // Eight bytes at a time; names are short, so this is a handful of multiplications.
    static uint64_t Hash(const std::string &bytes)
    {
        const char *p = bytes.data();
        size_t left = bytes.size();
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
        while (left > 0) {
            uint64_t chunk = 0;
            const size_t take = std::min<size_t>(left, 8);
            std::memcpy(&chunk, p, take);
            hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
            p += take;
            left -= take;
        }
        return hash;
    }

    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        const size_t mask = FSlots.size() - 1;
        for (TSlot &slot : old) {
            if (!slot.text)
                continue;
            size_t index = size_t(slot.hash) & mask;
            while (FSlots[index].text)
                index = (index + 1) & mask;
            FSlots[index] = std::move(slot);
        }
    }

    TStore &FStorage;
    std::vector<TSlot> FSlots;
    size_t FCount = 0;
};

// The types a handler of nlohmann's SAX interface names.
struct TSaxTypes {
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;
};

} // namespace

// Receives the parser's events (nlohmann's SAX interface) and builds the document's values. The
// children of the containers still open wait on two stacks; when a container closes, they move
// together into the document, and the container, a value like any other, joins its parent's.
class TJsonBuilder : public TSaxTypes {
public:
    // Strings of up to this many bytes share their text; longer ones are rarely repeated.
    static constexpr size_t MaxPooledStringSize = 16;

    explicit TJsonBuilder(TJsonDocument::TStorage &storage) : FStorage(storage), FPool(storage) {}

    bool null() { return Attach(TJsonValue()); }

    bool boolean(bool value)
    {
        TJsonValue v;
        v.FKind = TJsonValue::Kind::Boolean;
        v.FBoolean = value;
        return Attach(v);
    }

    bool number_integer(number_integer_t value) { return Number(double(value)); }
    bool number_unsigned(number_unsigned_t value) { return Number(double(value)); }
    bool number_float(number_float_t value, const string_t &) { return Number(value); }

    bool string(string_t &value)
    {
        TJsonValue v;
        v.FKind = TJsonValue::Kind::String;
        v.FChars = value.size() <= MaxPooledStringSize ? FPool.Get(value, v.FSize)
                                                       : FStorage.Text(value.data(), value.size(), v.FSize);
        return Attach(v);
    }

    bool binary(binary_t &) { return false; }

    bool start_object(std::size_t) { return Open(TJsonValue::Kind::Object); }

    bool key(string_t &name)
    {
        uint32_t length;
        FPendingName = FPool.Get(name, length);
        return true;
    }

    // The closed container's entries, from `start` of the scratch on, moved into the storage;
    // nullptr when there are none. `size` is set to their number.
    template <class T>
    T *Keep(std::vector<T> &scratch, size_t start, uint32_t &size)
    {
        size = uint32_t(scratch.size() - start);
        T *kept = nullptr;
        if (size > 0) {
            kept = reinterpret_cast<T *>(FStorage.Allocate(size * sizeof(T)));
            std::memcpy(static_cast<void *>(kept), scratch.data() + start, size * sizeof(T));
        }
        scratch.resize(start);
        return kept;
    }

    bool end_object()
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        TJsonValue v;
        v.FKind = TJsonValue::Kind::Object;
        v.FMembers = Keep(FMemberScratch, open.scratchStart, v.FSize);
        FPendingName = open.name;
        return Attach(v);
    }

    bool start_array(std::size_t) { return Open(TJsonValue::Kind::List); }

    bool end_array()
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        TJsonValue v;
        v.FKind = TJsonValue::Kind::List;
        v.FElements = Keep(FElementScratch, open.scratchStart, v.FSize);
        FPendingName = open.name;
        return Attach(v);
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

    bool Finished() const { return FStorage.root != nullptr && FOpen.empty(); }

private:
    struct TOpen {
        bool object;
        size_t scratchStart;
        const char16_t *name; // the container's own name in its parent, when that is an object
    };

    bool Number(double value)
    {
        TJsonValue v;
        v.FKind = TJsonValue::Kind::Number;
        v.FNumber = value;
        return Attach(v);
    }

    // A container counts as a value when it opens; it joins its parent when it closes.
    bool Open(TJsonValue::Kind kind)
    {
        if (FOpen.size() >= size_t(TJsonDocument::MaxDepth) || !Count())
            return false;
        if (FOpen.empty() && FStorage.root)
            return false;
        const bool object = kind == TJsonValue::Kind::Object;
        FOpen.push_back({object, object ? FMemberScratch.size() : FElementScratch.size(), FPendingName});
        return true;
    }

    bool Count() { return ++FValues <= TJsonDocument::MaxValues; }

    bool Attach(const TJsonValue &v)
    {
        const bool container = v.FKind == TJsonValue::Kind::Object || v.FKind == TJsonValue::Kind::List;
        if (!container && !Count())
            return false;
        if (FOpen.empty()) {
            if (FStorage.root)
                return false;
            auto *root = reinterpret_cast<TJsonValue *>(FStorage.Allocate(sizeof(TJsonValue)));
            std::memcpy(static_cast<void *>(root), &v, sizeof v);
            FStorage.root = root;
        } else if (FOpen.back().object) {
            FMemberScratch.push_back({FPendingName, v});
        } else {
            FElementScratch.push_back(v);
        }
        return true;
    }

    TJsonDocument::TStorage &FStorage;
    size_t FValues = 0;
    TTextPool<TJsonDocument::TStorage> FPool;
    const char16_t *FPendingName = nullptr;
    std::vector<TOpen> FOpen;
    std::vector<TJsonMember> FMemberScratch;
    std::vector<TJsonValue> FElementScratch;
};

namespace {

// Feeds the first JSON value of a text to a SAX handler, as Parse reads a text; true when the
// value is complete and the handler took all of it. Running out of memory on the way is not a
// text that holds no value: std::bad_alloc goes on to the caller.
template <class THandler>
bool ParseFirstValue(const QString &text, THandler &handler)
{
    QStringView rest(text);
    if (rest.startsWith(QStringView(u"\u00EF\u00BB\u00BF")))
        rest = rest.mid(3);
    qsizetype start = 0;
    while (start < rest.size() && rest[start].unicode() <= 32)
        ++start;
    rest = rest.mid(start);
    // U+FEFF begins no value; the parser would skip its UTF-8 form at the start of its input.
    if (rest.isEmpty() || rest.front() == QChar(0xFEFF))
        return false;

    bool ok = false;
    try {
        const QByteArray utf8 = rest.toUtf8();
        ok = nlohmann::json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &handler,
                                       nlohmann::json::input_format_t::json, /*strict=*/false);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        ok = false;
    }
    return ok && handler.Finished();
}

} // namespace

std::unique_ptr<TJsonDocument> TJsonDocument::Parse(const QString &text)
{
    std::unique_ptr<TJsonDocument> document(new TJsonDocument);
    TJsonBuilder builder(*document->FStorage);
    if (!ParseFirstValue(text, builder))
        return nullptr;
    return document;
}

// ---- Readable text -----------------------------------------------------------------------------

namespace {

// Appends UTF-16 code units into a QString that grows geometrically, without per-append checks
// beyond one capacity test. It takes at most `limit` code units: the text written is cut there.
class TTextSink {
public:
    explicit TTextSink(qsizetype limit = std::numeric_limits<qsizetype>::max()) : FLimit(limit) {}

    // Whether something written was cut off (or dropped) at the limit.
    bool Full() const { return FFull; }
    // Code units the limit still leaves.
    qsizetype Room() const { return FLimit - FLength; }

    void Put(char16_t c)
    {
        if (Take(1) == 1)
            FData[FLength++] = QChar(c);
    }

    void PutAscii(const char *text, qsizetype size)
    {
        size = Take(size);
        for (qsizetype i = 0; i < size; ++i)
            FData[FLength + i] = QChar(char16_t(text[i]));
        FLength += size;
    }

    void PutLineAndIndent(int depth)
    {
        const qsizetype size = Take(2 + 2 * qsizetype(depth));
        QChar *p = FData + FLength;
        if (size >= 2) {
            p[0] = u'\r';
            p[1] = u'\n';
            std::fill(p + 2, p + size, QChar(u' '));
        } else if (size == 1) {
            p[0] = u'\r';
        }
        FLength += size;
    }

    void PutString(QStringView text)
    {
        const char16_t *in = text.utf16();
        const qsizetype size = text.size();
        Put(u'"');
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = in[i];
            if (c >= 32 && c != u'"' && c != u'\\' && c != u'/')
                continue;
            PutRun(in + runStart, i - runStart);
            runStart = i + 1;
            PutEscape(c);
        }
        PutRun(in + runStart, size - runStart);
        Put(u'"');
    }

    QString TakeText()
    {
        // A cut between the halves of a surrogate pair drops the lone half.
        if (FFull && FLength > 0 && FData[FLength - 1].isHighSurrogate())
            --FLength;
        FText.truncate(FLength);
        FData = nullptr;
        FLength = 0;
        return std::move(FText);
    }

private:
    // Room for `size` more code units, or for as many as the limit leaves; returns that number.
    qsizetype Take(qsizetype size)
    {
        if (size > FLimit - FLength) {
            size = FLimit - FLength;
            FFull = true;
        }
        if (FLength + size > FText.size()) {
            const qsizetype grown = std::max<qsizetype>(FText.size() * 2, FLength + size + 256);
            FText.resize(std::min(grown, FLimit));
            FData = FText.data();
        }
        return size;
    }

    void PutRun(const char16_t *run, qsizetype size)
    {
        size = Take(size);
        std::memcpy(static_cast<void *>(FData + FLength), run, size_t(size) * sizeof(char16_t));
        FLength += size;
    }

    void PutEscape(char16_t c)
    {
        char buffer[6] = {'\\', 0, 0, 0, 0, 0};
        qsizetype size = 2;
        switch (c) {
        case u'"': buffer[1] = '"'; break;
        case u'\\': buffer[1] = '\\'; break;
        case u'/': buffer[1] = '/'; break;
        case u'\b': buffer[1] = 'b'; break;
        case u'\t': buffer[1] = 't'; break;
        case u'\n': buffer[1] = 'n'; break;
        case u'\f': buffer[1] = 'f'; break;
        case u'\r': buffer[1] = 'r'; break;
        default: {
            static constexpr char hex[] = "0123456789ABCDEF";
            buffer[1] = 'u';
            buffer[2] = hex[(c >> 12) & 0xF];
            buffer[3] = hex[(c >> 8) & 0xF];
            buffer[4] = hex[(c >> 4) & 0xF];
            buffer[5] = hex[c & 0xF];
            size = 6;
        }
        }
        PutAscii(buffer, size);
    }

    QString FText;
    QChar *FData = nullptr;
    qsizetype FLength = 0;
    qsizetype FLimit;
    bool FFull = false;
};

// General form with 15 significant digits as printf's "%.15g" makes it (plain when the decimal
// exponent after rounding lies in -4..14, trailing zeros dropped), with "E" and a bare exponent.
qsizetype FormatRoundedTo15Digits(double value, char *buffer)
{
    char raw[40];
    const auto result = std::to_chars(raw, raw + sizeof raw, value, std::chars_format::general, 15);
    const char *end = result.ptr;
    const char *e = std::find(static_cast<const char *>(raw), end, 'e');
    qsizetype length = e - raw;
    std::memcpy(buffer, raw, size_t(length));
    if (e != end) {
        buffer[length++] = 'E';
        const char *p = e + 1;
        if (*p == '-')
            buffer[length++] = *p++;
        else if (*p == '+')
            ++p;
        while (p + 1 < end && *p == '0')
            ++p;
        while (p < end)
            buffer[length++] = *p++;
    }
    return length;
}

qsizetype FormatInteger(int64_t value, char *buffer)
{
    char digits[24];
    qsizetype count = 0;
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    qsizetype length = 0;
    if (value < 0)
        buffer[length++] = '-';
    while (count)
        buffer[length++] = digits[--count];
    return length;
}

// Writes the number into buffer (at least 40 bytes) and returns its length.
qsizetype FormatNumber(double value, char *buffer)
{
    if (value == 0 || !std::isfinite(value)) {
        // Zero is "0" whatever its sign; a parsed document holds no infinities or NaN.
        buffer[0] = '0';
        return 1;
    }
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return FormatInteger(int64_t(value), buffer);

    // The shortest digits that read back as the value are, when there are at most 15 of them,
    // the digits of the value rounded to 15 places without the trailing zeros; this is much
    // faster than a fixed-precision conversion. Subnormal numbers carry fewer digits than that.
    if (std::fabs(value) < std::numeric_limits<double>::min())
        return FormatRoundedTo15Digits(value, buffer);
    char sci[40];
    const char *end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char *p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int digitCount = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.' && digitCount < 20)
            digits[digitCount++] = *p;
    if (digitCount > 15 || p == end)
        return FormatRoundedTo15Digits(value, buffer);
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);

    qsizetype length = 0;
    if (negative)
        buffer[length++] = '-';
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            buffer[length++] = '0';
            buffer[length++] = '.';
            for (int i = -1; i > exponent; --i)
                buffer[length++] = '0';
            for (int i = 0; i < digitCount; ++i)
                buffer[length++] = digits[i];
        } else {
            for (int i = 0; i <= exponent || i < digitCount; ++i) {
                if (i == exponent + 1)
                    buffer[length++] = '.';
                buffer[length++] = i < digitCount ? digits[i] : '0';
            }
        }
        return length;
    }
    buffer[length++] = digits[0];
    if (digitCount > 1) {
        buffer[length++] = '.';
        for (int i = 1; i < digitCount; ++i)
            buffer[length++] = digits[i];
    }
    buffer[length++] = 'E';
    return length + FormatInteger(exponent, buffer + length);
}

// Lays out the readable text from the parts of a value in text order, as a document walk or the
// parser gives them: members and elements on lines of their own, indented by their depth.
class TReadableWriter {
public:
    explicit TReadableWriter(TTextSink &sink) : FSink(sink) {}

    void Null()
    {
        BeginValue();
        FSink.PutAscii("null", 4);
    }
    void Boolean(bool value)
    {
        BeginValue();
        if (value)
            FSink.PutAscii("true", 4);
        else
            FSink.PutAscii("false", 5);
    }
    void Number(double value)
    {
        BeginValue();
        char buffer[40];
        FSink.PutAscii(buffer, FormatNumber(value, buffer));
    }
    void String(QStringView text)
    {
        BeginValue();
        FSink.PutString(text);
    }

    void Open(bool object)
    {
        BeginValue();
        FSink.Put(object ? u'{' : u'[');
        FOpen.push_back({object, 0});
    }
    // A member's name; its value follows.
    void Name(QStringView name)
    {
        BeginChild();
        FSink.PutString(name);
        FSink.Put(u':');
    }
    void Close()
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        if (open.children > 0)
            FSink.PutLineAndIndent(int(FOpen.size()));
        FSink.Put(open.object ? u'}' : u']');
    }

    int Depth() const { return int(FOpen.size()); }

private:
    struct TOpen {
        bool object;
        size_t children;
    };

    // An element of a list starts a line of its own; a member's value follows its name.
    void BeginValue()
    {
        if (!FOpen.empty() && !FOpen.back().object)
            BeginChild();
    }
    void BeginChild()
    {
        if (FOpen.back().children++ > 0)
            FSink.Put(u',');
        FSink.PutLineAndIndent(int(FOpen.size()));
    }

    TTextSink &FSink;
    std::vector<TOpen> FOpen;
};

void WriteScalar(TReadableWriter &writer, const TJsonValue &value)
{
    switch (value.kind()) {
    case TJsonValue::Kind::Null:
        writer.Null();
        break;
    case TJsonValue::Kind::Boolean:
        writer.Boolean(value.Boolean());
        break;
    case TJsonValue::Kind::Number:
        writer.Number(value.Number());
        break;
    case TJsonValue::Kind::String:
        writer.String(value.Text());
        break;
    case TJsonValue::Kind::Object:
    case TJsonValue::Kind::List:
        break;
    }
}

size_t ChildCount(const TJsonValue &value)
{
    return size_t(value.IsObject() ? value.MemberCount() : value.Count());
}

// Writes the readable text straight from the parser's events, building no document. Once the
// text is cut, strings are only checked, no longer decoded.
class TReadableTextHandler : public TSaxTypes {
public:
    explicit TReadableTextHandler(TTextSink &sink) : FSink(sink), FWriter(sink) {}

    bool null()
    {
        FHasRoot = true;
        FWriter.Null();
        return true;
    }
    bool boolean(bool value)
    {
        FHasRoot = true;
        FWriter.Boolean(value);
        return true;
    }
    bool number_integer(number_integer_t value) { return Number(double(value)); }
    bool number_unsigned(number_unsigned_t value) { return Number(double(value)); }
    bool number_float(number_float_t value, const string_t &) { return Number(value); }
    bool string(string_t &value)
    {
        FHasRoot = true;
        if (!FSink.Full())
            FWriter.String(TextOfStart(value));
        return true;
    }
    bool binary(binary_t &) { return false; }
    bool key(string_t &name)
    {
        if (!FSink.Full())
            FWriter.Name(TextOfStart(name));
        return true;
    }
    bool start_object(std::size_t) { return Open(true); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

    bool Finished() const { return FHasRoot && FWriter.Depth() == 0; }

private:
    // As much of a string as can still be shown: every code unit takes at least one character of
    // the text, and comes from at most three bytes (a pair of them from four), so that many bytes
    // and one character more suffice, a sequence cut at their end included.
    QString TextOfStart(const string_t &bytes) const
    {
        const size_t needed = 3 * size_t(FSink.Room()) + 4;
        return TextFromUtf8(bytes.data(), std::min(bytes.size(), needed));
    }

    bool Number(double value)
    {
        FHasRoot = true;
        FWriter.Number(value);
        return true;
    }
    bool Open(bool object)
    {
        // Nesting the document refuses gives no readable text either.
        if (FWriter.Depth() >= TJsonDocument::MaxDepth)
            return false;
        FHasRoot = true;
        FWriter.Open(object);
        return true;
    }
    bool Close()
    {
        FWriter.Close();
        return true;
    }

    TTextSink &FSink;
    TReadableWriter FWriter;
    bool FHasRoot = false;
};

} // namespace

QString JsonNumberText(double value)
{
    char buffer[40];
    return QString::fromLatin1(buffer, FormatNumber(value, buffer));
}

QString JsonReadableText(const TJsonValue *value, qsizetype maxLength, bool *complete)
{
    if (complete)
        *complete = true;
    if (!value)
        return QString();

    struct TFrame {
        const TJsonValue *container;
        size_t next;
    };
    std::vector<TFrame> open;
    TTextSink sink(std::max<qsizetype>(0, maxLength));
    TReadableWriter writer(sink);

    // Writes the start of a value: a whole scalar, or the opening bracket of a container whose
    // children follow.
    auto begin = [&](const TJsonValue &v) {
        if (!v.IsObject() && !v.IsList()) {
            WriteScalar(writer, v);
        } else {
            writer.Open(v.IsObject());
            open.push_back({&v, 0});
        }
    };

    begin(*value);
    // Once the text is cut, nothing more of it is written.
    while (!open.empty() && !sink.Full()) {
        TFrame &frame = open.back();
        const TJsonValue &container = *frame.container;
        if (frame.next == ChildCount(container)) {
            writer.Close();
            open.pop_back();
            continue;
        }
        const TJsonValue *child;
        if (container.IsObject()) {
            writer.Name(container.MemberName(int(frame.next)));
            child = container.MemberValue(int(frame.next));
        } else {
            child = container.Child(int(frame.next));
        }
        ++frame.next;
        begin(*child); // may grow `open`; `frame` is not used after this
    }
    if (complete)
        *complete = !sink.Full();
    return sink.TakeText();
}

QString JsonReadableTextOf(const QString &text, qsizetype maxLength, bool *complete)
{
    TTextSink sink(std::max<qsizetype>(0, maxLength));
    TReadableTextHandler handler(sink);
    const bool parsed = ParseFirstValue(text, handler);
    if (complete)
        *complete = !parsed || !sink.Full();
    return parsed ? sink.TakeText() : QString();
}
