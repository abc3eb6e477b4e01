#include "Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// ---- Values ------------------------------------------------------------------------------------

const TJsonValue *TJsonValue::Field(QStringView name) const
{
    for (const auto &member : FMembers)
        if (member.first.size() == name.size() && QStringView(member.first) == name)
            return member.second;
    return nullptr;
}

int TJsonValue::IndexOfName(QStringView name) const
{
    for (size_t i = 0; i < FMembers.size(); ++i)
        if (QStringView(FMembers[i].first) == name)
            return int(i);
    return -1;
}

int TJsonValue::Count() const
{
    return FKind == Kind::List ? int(FElements.size()) : 0;
}

const TJsonValue *TJsonValue::Child(int index) const
{
    if (FKind != Kind::List || index < 0 || size_t(index) >= FElements.size())
        return nullptr;
    return FElements[size_t(index)];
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
        content.text = FText;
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

// Values live in blocks owned by the document; no value owns another, so destroying a document
// of any depth destroys the blocks one after the other.
struct TJsonDocument::TStorage {
    std::vector<std::unique_ptr<TJsonValue[]>> blocks;
    size_t usedInLast = 0;
    size_t lastSize = 0;
    const TJsonValue *root = nullptr;

    TJsonValue *NewValue()
    {
        if (usedInLast == lastSize) {
            lastSize = lastSize == 0 ? 64 : std::min<size_t>(lastSize * 2, 8192);
            blocks.emplace_back(new TJsonValue[lastSize]);
            usedInLast = 0;
        }
        return &blocks.back()[usedInLast++];
    }
};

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

// Member names (and short texts) repeat across the elements of a list; one shared QString per
// distinct byte sequence spares an allocation and a UTF-8 decoding per occurrence.
class TTextPool {
public:
    static constexpr size_t MaxPooledSize = 12;

    TTextPool() : FSlots(64) {}

    QString Get(const std::string &bytes)
    {
        const uint64_t hash = Hash(bytes);
        size_t mask = FSlots.size() - 1;
        size_t index = size_t(hash) & mask;
        while (FSlots[index].used) {
            const TSlot &slot = FSlots[index];
            if (slot.hash == hash && slot.bytes == bytes)
                return slot.text;
            index = (index + 1) & mask;
        }
        if ((FCount + 1) * 4 > FSlots.size() * 3) {
            Grow();
            mask = FSlots.size() - 1;
            index = size_t(hash) & mask;
            while (FSlots[index].used)
                index = (index + 1) & mask;
        }
        TSlot &slot = FSlots[index];
        slot.used = true;
        slot.hash = hash;
        slot.bytes = bytes;
        slot.text = TextFromUtf8(bytes.data(), bytes.size());
        ++FCount;
        return slot.text;
    }

private:
    struct TSlot {
        bool used = false;
        uint64_t hash = 0;
        std::string bytes;
        QString text;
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
            if (!slot.used)
                continue;
            size_t index = size_t(slot.hash) & mask;
            while (FSlots[index].used)
                index = (index + 1) & mask;
            FSlots[index] = std::move(slot);
        }
    }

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

// Receives the parser's events (nlohmann's SAX interface) and builds the document's values.
class TJsonBuilder : public TSaxTypes {
public:

    explicit TJsonBuilder(TJsonDocument::TStorage &storage) : FStorage(storage) {}

    bool null() { return Attach(FStorage.NewValue()); }

    bool boolean(bool value)
    {
        TJsonValue *v = FStorage.NewValue();
        v->FKind = TJsonValue::Kind::Boolean;
        v->FBoolean = value;
        return Attach(v);
    }

    bool number_integer(number_integer_t value) { return Number(double(value)); }
    bool number_unsigned(number_unsigned_t value) { return Number(double(value)); }
    bool number_float(number_float_t value, const string_t &) { return Number(value); }

    bool string(string_t &value)
    {
        TJsonValue *v = FStorage.NewValue();
        v->FKind = TJsonValue::Kind::String;
        v->FText = value.size() <= TTextPool::MaxPooledSize
                       ? FPool.Get(value)
                       : TextFromUtf8(value.data(), value.size());
        return Attach(v);
    }

    bool binary(binary_t &) { return false; }

    bool start_object(std::size_t) { return Open(TJsonValue::Kind::Object); }

    bool key(string_t &name)
    {
        FPendingName = FPool.Get(name);
        return true;
    }

    bool end_object()
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        auto first = FMemberScratch.begin() + std::ptrdiff_t(open.scratchStart);
        open.value->FMembers.assign(std::make_move_iterator(first), std::make_move_iterator(FMemberScratch.end()));
        FMemberScratch.erase(first, FMemberScratch.end());
        return true;
    }

    bool start_array(std::size_t) { return Open(TJsonValue::Kind::List); }

    bool end_array()
    {
        const TOpen open = FOpen.back();
        FOpen.pop_back();
        auto first = FElementScratch.begin() + std::ptrdiff_t(open.scratchStart);
        open.value->FElements.assign(first, FElementScratch.end());
        FElementScratch.erase(first, FElementScratch.end());
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

    bool Finished() const { return FStorage.root != nullptr && FOpen.empty(); }

private:
    struct TOpen {
        TJsonValue *value;
        size_t scratchStart;
    };

    bool Number(double value)
    {
        TJsonValue *v = FStorage.NewValue();
        v->FKind = TJsonValue::Kind::Number;
        v->FNumber = value;
        return Attach(v);
    }

    bool Open(TJsonValue::Kind kind)
    {
        if (FOpen.size() >= size_t(TJsonDocument::MaxDepth))
            return false;
        TJsonValue *v = FStorage.NewValue();
        v->FKind = kind;
        if (!Attach(v))
            return false;
        // The container's own children start after whatever its parent has collected so far.
        FOpen.push_back({v, kind == TJsonValue::Kind::Object ? FMemberScratch.size() : FElementScratch.size()});
        return true;
    }

    bool Attach(TJsonValue *v)
    {
        if (++FValues > TJsonDocument::MaxValues)
            return false;
        if (FOpen.empty()) {
            if (FStorage.root)
                return false;
            FStorage.root = v;
        } else if (FOpen.back().value->FKind == TJsonValue::Kind::Object) {
            FMemberScratch.emplace_back(std::move(FPendingName), v);
        } else {
            FElementScratch.push_back(v);
        }
        return true;
    }

    TJsonDocument::TStorage &FStorage;
    size_t FValues = 0;
    TTextPool FPool;
    QString FPendingName;
    std::vector<TOpen> FOpen;
    std::vector<std::pair<QString, const TJsonValue *>> FMemberScratch;
    std::vector<const TJsonValue *> FElementScratch;
};

namespace {

// Feeds the first JSON value of a text to a SAX handler, as Parse reads a text; true when the
// value is complete and the handler took all of it.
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

    const QByteArray utf8 = rest.toUtf8();
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &handler,
                                       nlohmann::json::input_format_t::json, /*strict=*/false);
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

    void PutString(const QString &text)
    {
        const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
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
    void String(const QString &text)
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
    void Name(const QString &name)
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
    return value.IsObject() ? value.Members().size() : value.IsList() ? value.Elements().size() : 0;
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

QString JsonReadableText(const TJsonValue *value)
{
    if (!value)
        return QString();

    struct TFrame {
        const TJsonValue *container;
        size_t next;
    };
    std::vector<TFrame> open;
    TTextSink sink;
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
    while (!open.empty()) {
        TFrame &frame = open.back();
        const TJsonValue &container = *frame.container;
        if (frame.next == ChildCount(container)) {
            writer.Close();
            open.pop_back();
            continue;
        }
        const TJsonValue *child;
        if (container.IsObject()) {
            const auto &member = container.Members()[frame.next];
            writer.Name(member.first);
            child = member.second;
        } else {
            child = container.Elements()[frame.next];
        }
        ++frame.next;
        begin(*child); // may grow `open`; `frame` is not used after this
    }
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
