#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <limits>
#include <memory>

// What a value holds for the readers: every number is a float64; objects and lists hold Null.
struct TJsonContent {
    enum class Type {
        Null,
        Number,
        Text,
        Boolean
    };
    Type type = Type::Null;
    double number = 0;
    QString text;
    bool boolean = false;
};

struct TJsonMember;

// One value of a parsed document: 16 bytes, its texts and children kept by the document. Values
// are owned by their TJsonDocument and live as long as it.
class TJsonValue {
public:
    enum class Kind : uint8_t {
        Null,
        Boolean,
        Number,
        String,
        Object,
        List
    };

    Kind kind() const { return FKind; }
    bool IsObject() const { return FKind == Kind::Object; }
    bool IsList() const { return FKind == Kind::List; }

    // Member of an object by exact, case-sensitive name; the first of equal names wins.
    // nullptr when absent or when this is not an object.
    const TJsonValue *Field(QStringView name) const;
    // Position of a member name from 0, or -1.
    int IndexOfName(QStringView name) const;
    // Number of elements of a list; 0 for any other value.
    int Count() const;
    // Element of a list by position; nullptr outside 0..Count()-1 or when this is not a list.
    const TJsonValue *Child(int index) const;
    // Number of members of an object (0 for other values), and each member in text order.
    int MemberCount() const;
    QStringView MemberName(int index) const;
    const TJsonValue *MemberValue(int index) const;

    TJsonContent Content() const;
    double Number() const { return FKind == Kind::Number ? FNumber : 0; }
    bool Boolean() const { return FKind == Kind::Boolean && FBoolean; }
    // A string's text (empty for other values).
    QStringView Text() const;

private:
    friend class TJsonBuilder;
    Kind FKind = Kind::Null;
    bool FBoolean = false;
    // A list's elements, an object's members or a string's UTF-16 code units.
    uint32_t FSize = 0;
    union {
        double FNumber = 0;
        const char16_t *FChars;
        const TJsonValue *FElements;
        const TJsonMember *FMembers;
    };
};

// A member of an object: its name (UTF-16, its length in the two code units before it) and value.
struct TJsonMember {
    const char16_t *name;
    TJsonValue value;
};

// A parsed answer. Destruction is flat (no recursion), whatever the nesting.
class TJsonDocument {
public:
    // Nesting deeper than this gives no document.
    static constexpr int MaxDepth = 512;
    // Nor does a text of more values than this (members' names aside): values take 16 bytes
    // each, 24 as members, so a document holds at most 96 MiB of them. Real answers have a value
    // for every 13 to 25 bytes: this lets all of them through up to the answer size limit.
    static constexpr size_t MaxValues = 4 * 1024 * 1024;

    // nullptr for an empty text, a text that does not begin with a JSON value (after characters
    // up to code 32 and a leading "ï»¿"), or any failure inside it. Text after the first value
    // is ignored. Running out of memory is no such failure: std::bad_alloc reaches the caller.
    static std::unique_ptr<TJsonDocument> Parse(const QString &text);

    const TJsonValue *Root() const;
    ~TJsonDocument();

private:
    TJsonDocument();
    friend class TJsonBuilder;
    struct TStorage;
    std::unique_ptr<TStorage> FStorage;
};

// Readable text of a value (two-blank indents, CR LF line breaks, no line break at the end);
// an empty text for nullptr. At most maxLength characters of it; `complete` (when given) tells
// whether all of it fit.
QString JsonReadableText(const TJsonValue *value, qsizetype maxLength = std::numeric_limits<qsizetype>::max(),
                         bool *complete = nullptr);
// The readable text of the first JSON value of a text, at most maxLength characters of it: the
// text is read as TJsonDocument::Parse reads it, however many values it holds, and no document
// is built. `complete` (when given) tells whether all of it fit. Empty when the text holds no
// value that Parse would take (MaxValues aside).
QString JsonReadableTextOf(const QString &text, qsizetype maxLength, bool *complete = nullptr);
// A number as the readable text writes it: at most 15 significant digits, "." as decimal point,
// plain form for 0 and 0.0001 <= |value| < 1E15, else mantissa "E" exponent (1E-5, 1.5E20).
QString JsonNumberText(double value);
