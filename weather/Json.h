#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <utility>
#include <vector>

// What a value holds for the readers: every number is a float64; objects and lists hold Null.
struct TJsonContent {
    enum class Type { Null, Number, Text, Boolean };
    Type type = Type::Null;
    double number = 0;
    QString text;
    bool boolean = false;
};

// One value of a parsed document. Values are owned by their TJsonDocument and live as long as it.
class TJsonValue {
public:
    enum class Kind { Null, Boolean, Number, String, Object, List };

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
    // Members of an object in text order (empty for other values).
    const std::vector<std::pair<QString, const TJsonValue *>> &Members() const { return FMembers; }
    // Elements of a list (empty for other values).
    const std::vector<const TJsonValue *> &Elements() const { return FElements; }

    TJsonContent Content() const;
    double Number() const { return FNumber; }
    bool Boolean() const { return FBoolean; }
    const QString &Text() const { return FText; }

private:
    friend class TJsonDocument;
    friend class TJsonBuilder;
    Kind FKind = Kind::Null;
    bool FBoolean = false;
    double FNumber = 0;
    QString FText;
    std::vector<std::pair<QString, const TJsonValue *>> FMembers;
    std::vector<const TJsonValue *> FElements;
};

// A parsed answer. Destruction is flat (no recursion), whatever the nesting.
class TJsonDocument {
public:
    // Nesting deeper than this gives no document.
    static constexpr int MaxDepth = 512;
    // Nor does a text of more values than this (their cost in memory is some hundred bytes each).
    static constexpr size_t MaxValues = 256 * 1024;

    // nullptr for an empty text, a text that does not begin with a JSON value (after characters
    // up to code 32 and a leading "ï»¿"), or any failure inside it. Text after the first value
    // is ignored.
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
// an empty text for nullptr.
QString JsonReadableText(const TJsonValue *value);
// The readable text of the first JSON value of a text, at most maxLength characters of it: the
// text is read as TJsonDocument::Parse reads it, however many values it holds, and no document
// is built. `complete` (when given) tells whether all of it fit. Empty when the text holds no
// value that Parse would take (MaxValues aside).
QString JsonReadableTextOf(const QString &text, qsizetype maxLength, bool *complete = nullptr);
// A number as the readable text writes it: at most 15 significant digits, "." as decimal point,
// plain form for 0 and 0.0001 <= |value| < 1E15, else mantissa "E" exponent (1E-5, 1.5E20).
QString JsonNumberText(double value);
