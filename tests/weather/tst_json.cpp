/*
 * Checks how JSON text is read into a TJsonDocument, how its values are reached, and how they are
 * laid out as indented readable text. That text has two sources, JsonReadableText from a parsed
 * document and JsonReadableTextOf straight from the input, and the tests hold the two to the same
 * result, also when a length limit cuts it. Further tests pin down what the parser accepts, its
 * limits on depth and number of values, and that running out of memory is reported by an
 * exception, not as a missing document. Values are reached through pointers taken from the
 * document, so the tests keep the document alive while they use them.
 */
#include "tests/support/FailingAllocations.h"
#include "tests/weather/WeatherTestSupport.h"
#include "weather/Json.h"

#include <QTest>

class TestJson : public QObject {
    Q_OBJECT

private slots:
    void readableText_data();
    void readableText();
    void readableTextOfNothingIsEmpty();
    void readableTextOfServiceAnswer();
    void readableTextReparsesToSameText_data();
    void readableTextReparsesToSameText();

    void parseSkipsLeadingAndIgnoresTrailing_data();
    void parseSkipsLeadingAndIgnoresTrailing();
    void parseRejects_data();
    void parseRejects();
    void nestingLimit_data();
    void nestingLimit();
    void deepestDocumentHasReadableText();
    void readableTextCutAtAnyLength_data();
    void readableTextCutAtAnyLength();
    void valueLimit_data();
    void valueLimit();
    void largeAnswersHaveTheirDocument();
    void outOfMemoryIsNoMissingDocument_data();
    void outOfMemoryIsNoMissingDocument();

    void content_data();
    void content();
    void membersKeepTextOrderAndFirstDuplicateWins();
    void listAccessStaysInBounds();
};

void TestJson::readableText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Numbers show at most 15 significant digits, so 0.30000000000000004 becomes 0.3. The rows
    // also mark where the exponent form begins: 0.0001 stays plain but 0.00009999 does not, and
    // 123456789012345 stays plain but 1e15 does not. A number too small for a double, 1e-400, ends
    // as 0, and -0 loses its sign.
    QTest::newRow("numbers in plain and exponent form")
        << QStringLiteral("[1E-5,1.5E20,0.0001,123456789012345,1e15,-0,-2.5E-7,0.00009999,"
                          "1234567890123456789,0.30000000000000004,100,-3.7026,1.0,1e-400]")
        << CrLfLines({"[", "  1E-5,", "  1.5E20,", "  0.0001,", "  123456789012345,", "  1E15,", "  0,",
                      "  -2.5E-7,", "  9.999E-5,", "  1.23456789012346E18,", "  0.3,", "  100,", "  -3.7026,",
                      "  1,", "  0", "]"});
    QTest::newRow("string escapes")
        << QString::fromUtf8(R"(["q\"s/b\\ \b\t\n\f\r\u0001\u001f\u007f é€\ud83d\ude00"])")
        << CrLfLines({"[", QString::fromUtf8(R"(  "q\"s\/b\\ \b\t\n\f\r\u0001\u001F)") + QChar(0x7f) + QString::fromUtf8(" é€😀\""),
                      "]"});
    QTest::newRow("member names are escaped like strings")
        << QStringLiteral(R"({"a\"b/c":1})") << CrLfLines({"{", R"(  "a\"b\/c":1)", "}"});
    QTest::newRow("nested objects and lists")
        << QStringLiteral(R"({"a":{"b":[1,{"c":null}],"d":true},"e":false,"f":"x"})")
        << CrLfLines({"{", R"(  "a":{)", R"(    "b":[)", "      1,", "      {", R"(        "c":null)", "      }",
                      "    ],", R"(    "d":true)", "  },", R"(  "e":false,)", R"(  "f":"x")", "}"});
    // An empty container stays on one line as {} or []. The list around an empty list has an
    // element, so it is opened over several lines.
    QTest::newRow("empty containers")
        << QStringLiteral(R"({"o":{},"l":[],"n":[[]]})")
        << CrLfLines({"{", R"(  "o":{},)", R"(  "l":[],)", R"(  "n":[)", "    []", "  ]", "}"});
    QTest::newRow("empty object root") << QStringLiteral("{ }") << QStringLiteral("{}");
    QTest::newRow("empty list root") << QStringLiteral("[\n]") << QStringLiteral("[]");
    QTest::newRow("string root") << QStringLiteral(R"("Año")") << QStringLiteral(R"("Año")");
    QTest::newRow("number root") << QStringLiteral("-12.50") << QStringLiteral("-12.5");
    QTest::newRow("null root") << QStringLiteral("null") << QStringLiteral("null");
}

// The limit passed is exactly the length of the expected text, which must still count as complete.
// One character less would be a cut.
void TestJson::readableText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto document = TJsonDocument::Parse(input);
    QVERIFY(document);
    QCOMPARE(JsonReadableText(document->Root()), expected);
    bool complete = false;
    QCOMPARE(JsonReadableTextOf(input, expected.size(), &complete), expected);
    QVERIFY(complete);
}

// Field and Child return null for what is not there, so a lookup that found nothing can be passed
// on and gives an empty text.
void TestJson::readableTextOfNothingIsEmpty()
{
    const QString text = JsonReadableText(nullptr);
    QVERIFY(text.isEmpty());
}

// The sample answer is laid out with two-blank indents already; only ": " and the line breaks
// differ from the readable text.
void TestJson::readableTextOfServiceAnswer()
{
    // Readable text ends at its last bracket, so blanks and line breaks around the fixture's text
    // have to go first. The fixture must come in with bare line feeds, because a carriage return
    // already there would be doubled by the replacement below.
    QString expected = FixtureText(QStringLiteral("weather_madrid_es.json")).trimmed();
    expected.replace(QStringLiteral("\": "), QStringLiteral("\":"));
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const auto document = ParseFixture(QStringLiteral("weather_madrid_es.json"));
    QCOMPARE(JsonReadableText(document->Root()), expected);
}

void TestJson::readableTextReparsesToSameText_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("forecast") << QStringLiteral("forecast_madrid_es_40.json");
    QTest::newRow("find with accents and empty country") << QStringLiteral("find_several.json");
}

// Readable text must be valid JSON and a fixed point: numbers already shortened to 15 digits and
// strings already escaped must come out unchanged from a second pass.
void TestJson::readableTextReparsesToSameText()
{
    QFETCH(QString, fixture);
    const auto document = ParseFixture(fixture);
    const QString text = JsonReadableText(document->Root());
    const auto again = TJsonDocument::Parse(text);
    QVERIFY(again);
    QCOMPARE(JsonReadableText(again->Root()), text);
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    // This looks at the contents of strings as well, so a fixture with a colon and a blank inside
    // one of its texts would fail here.
    QVERIFY(!text.contains(QStringLiteral(": ")));
}

void TestJson::parseSkipsLeadingAndIgnoresTrailing_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // These are three characters, one for each byte of the UTF-8 byte order mark EF BB BF, as they
    // appear when the bytes are decoded as Latin-1.
    const QString bom = QString::fromUtf8("\u00EF\u00BB\u00BF");
    QTest::newRow("BOM read as Latin-1") << bom + QStringLiteral("[1]") << CrLfLines({"[", "  1", "]"});
    QTest::newRow("BOM then blanks") << bom + QStringLiteral(" \r\n\t[1]") << CrLfLines({"[", "  1", "]"});
    // Characters below the blank are skipped before the value like white space, not only the tab
    // and line breaks that JSON allows.
    QTest::newRow("control characters before the value")
        << QStringLiteral("\x01\x02\x1f \x0b\x0c[2]") << CrLfLines({"[", "  2", "]"});
    QTest::newRow("text after an object") << QStringLiteral(R"({"a":1} and more)") << CrLfLines({"{", R"(  "a":1)", "}"});
    // Reading stops at the end of the first complete value, so the stray brackets are never
    // judged.
    QTest::newRow("second value ignored") << QStringLiteral("[1]]{") << CrLfLines({"[", "  1", "]"});
    QTest::newRow("letters after a number") << QStringLiteral("12abc") << QStringLiteral("12");
}

void TestJson::parseSkipsLeadingAndIgnoresTrailing()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto document = TJsonDocument::Parse(input);
    QVERIFY(document);
    QCOMPARE(JsonReadableText(document->Root()), expected);
    QCOMPARE(JsonReadableTextOf(input, expected.size()), expected);
}

void TestJson::parseRejects_data()
{
    QTest::addColumn<QString>("input");
    const QString bom = QString::fromUtf8("\u00EF\u00BB\u00BF");
    QTest::newRow("empty") << QString();
    QTest::newRow("only blanks") << QStringLiteral(" \t\r\n ");
    QTest::newRow("only a BOM") << bom;
    // The three characters are skipped only at index 0. After a blank they are ordinary characters
    // that cannot begin a value.
    QTest::newRow("BOM not at the very start") << QStringLiteral(" ") + bom + QStringLiteral("[1]");
    // The single character U+FEFF is not skipped anywhere before the value, unlike its
    // three-character Latin-1 form.
    QTest::newRow("byte order mark character before the value") << QString(QChar(0xFEFF)) + QStringLiteral("[1]");
    QTest::newRow("byte order mark character after blanks") << QStringLiteral(" \r\n") + QChar(0xFEFF) + QStringLiteral("{}");
    QTest::newRow("byte order mark character after the Latin-1 BOM") << bom + QChar(0xFEFF) + QStringLiteral("[1]");
    QTest::newRow("word") << QStringLiteral("hola");
    QTest::newRow("cut-off object") << QStringLiteral(R"({"a":1)");
    QTest::newRow("missing value") << QStringLiteral(R"({"a":})");
    QTest::newRow("trailing comma in list") << QStringLiteral("[1,]");
    QTest::newRow("single-quoted name") << QStringLiteral("{'a':1}");
    QTest::newRow("broken literal") << QStringLiteral("[tru]");
    QTest::newRow("raw line feed in string") << QStringLiteral("[\"a\nb\"]");
    QTest::newRow("bad escape") << QStringLiteral(R"(["\x"])");
    // A number too large for a double is an error, whereas one too small, such as 1e-400, is read
    // as 0.
    QTest::newRow("number overflow") << QStringLiteral("[1e400]");
    // The valid entries before the fault are not kept: a failure at any depth gives no document at
    // all.
    QTest::newRow("failure deep inside a valid start")
        << QStringLiteral(R"({"list":[{"a":1},{"b":2},{"c":}]})");
}

// For rejected input the direct reader gives an empty text and still reports it as complete. The
// flag tells whether the limit cut something off, not whether the input was valid, so callers must
// look at the text to notice a failure.
void TestJson::parseRejects()
{
    QFETCH(QString, input);
    QVERIFY(!TJsonDocument::Parse(input));
    bool complete = false;
    QCOMPARE(JsonReadableTextOf(input, 1 << 20, &complete), QString());
    QVERIFY(complete);
}

// The limit is tested on both sides for lists and objects. The rows with 100000 levels check that
// such input is refused in an orderly way, where reading it with one nested call per level could
// exhaust the stack.
void TestJson::nestingLimit_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("objects");
    QTest::addColumn<bool>("parses");
    QTest::newRow("512 lists") << 512 << false << true;
    QTest::newRow("513 lists") << 513 << false << false;
    QTest::newRow("512 objects") << 512 << true << true;
    QTest::newRow("513 objects") << 513 << true << false;
    QTest::newRow("100000 lists") << 100000 << false << false;
    QTest::newRow("100000 objects") << 100000 << true << false;
}

void TestJson::nestingLimit()
{
    QFETCH(int, depth);
    QFETCH(bool, objects);
    QFETCH(bool, parses);
    const QString open = objects ? QStringLiteral(R"({"a":)") : QStringLiteral("[");
    const QString close = objects ? QStringLiteral("}") : QStringLiteral("]");
    // The innermost container is written empty and counts as a level, so it is wrapped depth - 1
    // times: depth 3 gives [[[]]] or {"a":{"a":{}}}.
    const QString text = open.repeated(depth - 1) + (objects ? QStringLiteral("{}") : QStringLiteral("[]"))
                         + close.repeated(depth - 1);
    const auto document = TJsonDocument::Parse(text);
    QCOMPARE(bool(document), parses);
    // The limit is far beyond the text of 512 levels, so an empty result can only mean that the
    // input was refused.
    QCOMPARE(!JsonReadableTextOf(text, 1 << 30).isEmpty(), parses);
}

void TestJson::deepestDocumentHasReadableText()
{
    const int depth = TJsonDocument::MaxDepth;
    const auto document = TJsonDocument::Parse(QStringLiteral("[").repeated(depth) + QStringLiteral("]").repeated(depth));
    QVERIFY(document);
    // Each level indents by two blanks, so with a depth of 512 the innermost list stands behind 2
    // * 511 = 1022 blanks.
    const QString text = JsonReadableText(document->Root());
    QCOMPARE(text.count(QLatin1Char('[')), depth);
    QCOMPARE(text.count(QLatin1Char(']')), depth);
    // The innermost list is empty and sits at depth 511.
    QVERIFY(text.contains(QStringLiteral("\r\n") + QString(2 * (depth - 1), QLatin1Char(' ')) + QStringLiteral("[]\r\n")));
    QVERIFY(text.startsWith(QStringLiteral("[\r\n  [\r\n    [")));
    QVERIFY(text.endsWith(QStringLiteral("]\r\n  ]\r\n]")));
}

void TestJson::readableTextCutAtAnyLength_data()
{
    QTest::addColumn<QString>("input");
    // These inputs make cuts fall inside indents, between the \r and \n of a line break, inside
    // literals and around empty containers.
    QTest::newRow("nested objects and lists") << QStringLiteral(R"({"a":{"b":[1,{"c":null}],"d":true},"e":[],"f":"x"})");
    QTest::newRow("escapes and a character outside the BMP")
        << QString::fromUtf8(R"(["q\"s/\u0001 é\ud83d\ude00z",{"\ud83d\ude00":-2.5E-7}])");
}

// Cut anywhere, the text is the start of the whole readable text; never half a surrogate pair.
void TestJson::readableTextCutAtAnyLength()
{
    QFETCH(QString, input);
    const auto document = TJsonDocument::Parse(input);
    QVERIFY(document);
    const QString whole = JsonReadableText(document->Root());
    // The range runs from no room at all, through the exact length, where the text first counts as
    // complete, to one character to spare.
    for (qsizetype limit = 0; limit <= whole.size() + 1; ++limit) {
        bool complete = false;
        const QString cut = JsonReadableTextOf(input, limit, &complete);
        QString expected = whole.left(limit);
        // If the limit falls between the two halves of a surrogate pair, the first half is dropped
        // too and the result is one character shorter than the limit allows.
        if (limit < whole.size() && expected.size() > 0 && expected.back().isHighSurrogate())
            expected.chop(1);
        QCOMPARE(cut, expected);
        QCOMPARE(complete, limit >= whole.size());
        // The document's own readable text is cut the same way.
        bool documentComplete = false;
        QCOMPARE(JsonReadableText(document->Root(), limit, &documentComplete), expected);
        QCOMPARE(documentComplete, complete);
    }
}

void TestJson::valueLimit_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("close");
    QTest::newRow("list of numbers") << QStringLiteral("[") << QStringLiteral("0") << QStringLiteral("]");
    // The members share one name. Duplicates are stored and counted one by one, so they use up the
    // limit like distinct ones.
    QTest::newRow("object of empty lists") << QStringLiteral("{") << QStringLiteral(R"("a":[])") << QStringLiteral("}");
}

// The root and its elements count, members' names do not; one value more than the limit gives no
// document, while the start of the readable text is still there.
void TestJson::valueLimit()
{
    QFETCH(QString, open);
    QFETCH(QString, element);
    QFETCH(QString, close);
    // The last element is added without a comma: three elements of the first row give [0,0,0].
    const auto text = [&](size_t elements) {
        return open + (element + u',').repeated(qsizetype(elements) - 1) + element + close;
    };
    // The root takes one place, so MaxValues - 1 elements fill the limit exactly.
    const QString atTheLimit = text(TJsonDocument::MaxValues - 1);
    const auto document = TJsonDocument::Parse(atTheLimit);
    QVERIFY(document);
    // A list has no members and an object has no elements, so one of the two counts is 0 and the
    // sum serves both rows.
    QCOMPARE(size_t(document->Root()->Count() + document->Root()->MemberCount()), TJsonDocument::MaxValues - 1);
    QCOMPARE(JsonReadableText(document->Root(), 100), JsonReadableTextOf(atTheLimit, 100));

    const QString beyond = text(TJsonDocument::MaxValues);
    QVERIFY(!TJsonDocument::Parse(beyond));
    // The longer text differs only far behind the first 100 characters, so the document at the
    // limit can supply the expected start.
    QCOMPARE(JsonReadableTextOf(beyond, 100), JsonReadableText(document->Root(), 100));
}

// Answers far larger than the service's usual ones have their document: 14 000 forecast steps
// of 35 values each, and a member name of its own for each of 10 000 entries, more than the
// names the parser shares.
void TestJson::outOfMemoryIsNoMissingDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readableText"); // the readable text read straight from the text, else the document

    // The texts are built here, before allocations are made to fail, so that only the reading
    // meets the shortage.
    QString numbers = QStringLiteral("[0");
    numbers += QStringLiteral(",0").repeated(200000);
    numbers += u']';
    QString members = QStringLiteral("{\"m0\":1");
    for (int i = 1; i < 100000; ++i)
        members += QStringLiteral(",\"m%1\":1").arg(i);
    members += u'}';
    const QString longString = u'"' + QString(2 * 1024 * 1024, u'x') + u'"';
    QTest::newRow("document of a list of 200000 numbers") << numbers << false;
    QTest::newRow("document of an object of 100000 members") << members << false;
    QTest::newRow("document of a string of 2 Mi characters") << longString << false;
    // Only 64 characters of output are requested for this row, yet the string has to be read
    // first, so the shortage must still surface.
    QTest::newRow("readable text of a string of 2 Mi characters") << longString << true;
}

// Memory that runs out while a text is read is not a text that holds no JSON: the failure reaches
// the caller, which can say why there is nothing to show.
void TestJson::outOfMemoryIsNoMissingDocument()
{
    QFETCH(QString, text);
    QFETCH(bool, readableText);
    // The result is true only if something was read. That lets the same call serve twice, first
    // when memory is refused and then when it is not.
    const auto read = [&] {
        if (readableText)
            return !JsonReadableTextOf(text, 64).isEmpty();
        return TJsonDocument::Parse(text) != nullptr;
    };
    {
        // The refusals last as long as this object, so the inner block ends them before the final
        // read.
        const TFailingAllocations failing(1024 * 1024);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, read());
        // A refusal must really have happened, which ties the exception to the shortage and not to
        // some other cause.
        QVERIFY(TFailingAllocations::Refused() > 0);
    }
    // The same text now reads well, which proves that the input was valid and only memory was
    // lacking.
    QVERIFY(read());
}

void TestJson::largeAnswersHaveTheirDocument()
{
    const QString step = QStringLiteral(
        R"({"dt":1485799200,"main":{"temp":16.42,"temp_min":15.1,"temp_max":16.42,"pressure":1019.71,)"
        R"("sea_level":1034.57,"grnd_level":1019.71,"humidity":69,"temp_kf":1.32},"weather":[{"id":800,)"
        R"("main":"Clear","description":"cielo claro","icon":"01d"}],"clouds":{"all":0},"wind":)"
        R"({"speed":2.61,"deg":264.502},"rain":{},"snow":{},"sys":{"pod":"d"},"dt_txt":"2017-01-30 18:00:00"})");
    const int steps = 14000;
    // Only the opening literal goes through arg, so the step text is appended as it stands. The
    // last step is added separately to avoid a trailing comma, which the parser rejects.
    const QString forecast = QStringLiteral(R"({"cod":"200","message":0.0036,"cnt":%1,"list":[)").arg(steps)
                             + (step + u',').repeated(steps - 1) + step + QStringLiteral("]}");
    const auto document = TJsonDocument::Parse(forecast);
    QVERIFY(document);
    const TJsonValue *list = document->Root()->Field(u"list");
    QCOMPARE(list->Count(), steps);
    // Checking the last step shows that the list was read to its end with its nested values in
    // place.
    const TJsonValue *last = list->Child(steps - 1);
    QCOMPARE(last->Field(u"main")->Field(u"temp")->Number(), 16.42);
    QCOMPARE(last->Field(u"weather")->Child(0)->Field(u"description")->Text(), u"cielo claro");
    QCOMPARE(last->Field(u"dt_txt")->Text(), u"2017-01-30 18:00:00");

    QString names = QStringLiteral("{");
    const int entries = 10000;
    // Both %1 in the pattern are replaced by the same number, so entry 7 is "nombre7":"valor
    // número 7". Name and value can then be checked against each other by index.
    for (int i = 0; i < entries; ++i)
        names += QStringLiteral(R"("nombre%1":"valor número %1",)").arg(i);
    // The closing member carries no comma, and it makes the member count one more than entries.
    names += QStringLiteral(R"("fin":true})");
    const auto named = TJsonDocument::Parse(names);
    QVERIFY(named);
    QCOMPARE(named->Root()->MemberCount(), entries + 1);
    for (int i : {0, 4095, 4096, entries - 1}) {
        QCOMPARE(named->Root()->MemberName(i), QStringLiteral("nombre%1").arg(i));
        QCOMPARE(named->Root()->MemberValue(i)->Text(), QStringLiteral("valor número %1").arg(i));
        // The names are distinct, so looking one up must lead back to its own position.
        QCOMPARE(named->Root()->IndexOfName(QStringLiteral("nombre%1").arg(i)), i);
    }
    QVERIFY(named->Root()->Field(u"fin")->Boolean());
    QCOMPARE(JsonReadableText(named->Root()), JsonReadableTextOf(names, 1 << 30));
}

// Each input wraps one value in a list, because the test reads Child(0). Fields of the content
// that do not belong to its type must hold their defaults: 0, an empty text and false.
void TestJson::content_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("boolean");
    using T = TJsonContent::Type;
    QTest::newRow("integer is a float64") << "[200]" << int(T::Number) << 200.0 << QString() << false;
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 9007199254740992.
    QTest::newRow("integer beyond 2^53 rounds")
        << "[9007199254740993]" << int(T::Number) << 9007199254740992.0 << QString() << false;
    QTest::newRow("unsigned 64-bit maximum")
        << "[18446744073709551615]" << int(T::Number) << 18446744073709551615.0 << QString() << false;
    QTest::newRow("integer beyond 64 bits")
        << "[123456789012345678901234567890]" << int(T::Number) << 1.2345678901234568e29 << QString() << false;
    QTest::newRow("fraction") << "[-3.7026]" << int(T::Number) << -3.7026 << QString() << false;
    QTest::newRow("escapes resolved")
        << R"(["a\u00e9\ud83d\ude00\"\/"])" << int(T::Text) << 0.0 << QString::fromUtf8("aé😀\"/") << false;
    QTest::newRow("raw characters of one to four bytes")
        << QString::fromUtf8("[\"a\u00e9\u20ac\U0001F600 largo de más de dieciséis bytes\"]") << int(T::Text) << 0.0
        << QString::fromUtf8("a\u00e9\u20ac\U0001F600 largo de más de dieciséis bytes") << false;
    // Inside a string U+FEFF is ordinary text and both are kept, although the same character
    // before a value makes the parser refuse the input.
    QTest::newRow("byte order marks opening a text")
        << QString::fromUtf8("[\"\uFEFF\uFEFFx\"]") << int(T::Text) << 0.0 << QString(2, QChar(0xFEFF)) + u'x' << false;
    // The expected text is built with an explicit length of 3, since a plain conversion would stop
    // at the NUL.
    QTest::newRow("embedded NUL kept") << R"(["a\u0000b"])" << int(T::Text) << 0.0 << QStringView(u"a\0b", 3).toString() << false;
    QTest::newRow("true") << "[true]" << int(T::Boolean) << 0.0 << QString() << true;
    QTest::newRow("false") << "[false]" << int(T::Boolean) << 0.0 << QString() << false;
    QTest::newRow("null") << "[null]" << int(T::Null) << 0.0 << QString() << false;
    // Objects and lists report the same type as a JSON null, so the content alone cannot tell them
    // apart.
    QTest::newRow("object gives Null") << R"([{"a":1}])" << int(T::Null) << 0.0 << QString() << false;
    QTest::newRow("list gives Null") << "[[1]]" << int(T::Null) << 0.0 << QString() << false;
}

void TestJson::content()
{
    QFETCH(QString, input);
    QFETCH(int, type);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(bool, boolean);
    const auto document = TJsonDocument::Parse(input);
    QVERIFY(document);
    const TJsonValue *value = document->Root()->Child(0);
    QVERIFY(value);
    const TJsonContent content = value->Content();
    QCOMPARE(int(content.type), type);
    QCOMPARE(content.number, number);
    QCOMPARE(content.text, text);
    QCOMPARE(content.boolean, boolean);
}

// Members stay in text order with duplicates included, so index 2 still holds the second "z".
// Lookup by name returns the first match, tells upper from lower case and does not descend: "z"
// gives 1, never the 3 after it or the 5 inside "m".
void TestJson::membersKeepTextOrderAndFirstDuplicateWins()
{
    const auto document = TJsonDocument::Parse(QStringLiteral(R"({"z":1,"a":2,"z":3,"Z":4,"m":{"z":5}})"));
    QVERIFY(document);
    const TJsonValue *root = document->Root();
    QStringList names;
    for (int i = 0; i < root->MemberCount(); ++i)
        names << root->MemberName(i).toString();
    QCOMPARE(names, QStringList({"z", "a", "z", "Z", "m"}));
    QCOMPARE(root->Field(u"z")->Number(), 1.0);
    QCOMPARE(root->Field(u"Z")->Number(), 4.0);
    QCOMPARE(root->IndexOfName(u"z"), 0);
    QCOMPARE(root->IndexOfName(u"a"), 1);
    QCOMPARE(root->IndexOfName(u"m"), 4);
    QCOMPARE(root->IndexOfName(u"A"), -1);
    QVERIFY(!root->Field(u"zz"));
    QVERIFY(!root->Field(u""));
    QCOMPARE(root->Field(u"m")->Field(u"z")->Number(), 5.0);
    // An object has no list elements: Count and Child see nothing, and its entries are reached
    // through the member functions.
    QCOMPARE(root->Count(), 0);
    QVERIFY(!root->Child(0));
}

// Access that does not fit the value is answered, not forbidden: an index out of range or a name
// asked of a list or text gives null, and Count of a text is 0. Callers must therefore test a
// pointer before following it.
void TestJson::listAccessStaysInBounds()
{
    const auto document = TJsonDocument::Parse(QStringLiteral(R"([10,"x",[],{"k":1}])"));
    QVERIFY(document);
    const TJsonValue *root = document->Root();
    QCOMPARE(root->Count(), 4);
    QCOMPARE(root->Child(0)->Number(), 10.0);
    QCOMPARE(root->Child(3)->Field(u"k")->Number(), 1.0);
    QVERIFY(!root->Child(-1));
    QVERIFY(!root->Child(4));
    // The name "k" exists in the fourth element, but a list does not search its elements.
    QVERIFY(!root->Field(u"k"));
    QCOMPARE(root->Child(1)->Count(), 0);
    QCOMPARE(root->Child(2)->Count(), 0);
    QVERIFY(!root->Child(1)->Field(u"x"));
}

// The generated main needs no display. The moc output is included below because the class with
// Q_OBJECT is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
