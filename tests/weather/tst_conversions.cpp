/*
 * Checks how JSON content turns into integers, doubles and text, how a member of an object is
 * looked up, and how a service reply is told from a service error. Most tests are tables: Qt calls
 * the slot ending in _data first, then runs the slot of the same name once for each row, which
 * fetches its columns by name. Values go through the real parser, so the rows hold JSON as it
 * would be written. A conversion that fails is expected to throw EConvertError.
 */
#include "tests/weather/WeatherTestSupport.h"
#include "weather/Json.h"
#include "weather/UTWeatherClass.h"

#include <QTest>

namespace {

// Content of the single element of a one-element list written in JSON.
TJsonContent ContentOf(const QString &elementJson)
{
    // The brackets make the element the only child of a root list: 0.5 is parsed as [0.5]. The
    // content is returned by value, as the document ends with this function.
    const auto document = TJsonDocument::Parse(QLatin1Char('[') + elementJson + QLatin1Char(']'));
    // A row that does not parse is a mistake in the table, so the whole program stops rather than
    // one check failing.
    if (!document || !document->Root()->Child(0))
        qFatal("bad test value %s", qPrintable(elementJson));
    return document->Root()->Child(0)->Content();
}

} // namespace

// Qt Test finds the tests through the private slots. A table belongs to its test by name alone, so
// the two must be renamed together.
class TestConversions : public QObject {
    Q_OBJECT

private slots:
    void valueToInteger_data();
    void valueToInteger();
    void valueToInt64_data();
    void valueToInt64();
    void valueToDouble_data();
    void valueToDouble();
    void valueToString_data();
    void valueToString();
    void getOptionalValue();
    void getOptionalValueNeedsAnObject_data();
    void getOptionalValueNeedsAnObject();
    void hasServiceError_data();
    void hasServiceError();
    void hasServiceErrorPassesConversionFailures_data();
    void hasServiceErrorPassesConversionFailures();
};

void TestConversions::valueToInteger_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("expected");
    // An empty message means that the text of the failure is not compared, only that there is one.
    QTest::addColumn<QString>("message");

    // Null, objects and lists count as 0 and do not fail, even where the list holds a single
    // number.
    QTest::newRow("null") << "null" << false << 0 << QString();
    QTest::newRow("object") << R"({"a":5})" << false << 0 << QString();
    QTest::newRow("list") << "[5]" << false << 0 << QString();
    // True is -1, not 1.
    QTest::newRow("true") << "true" << false << -1 << QString();
    QTest::newRow("false") << "false" << false << 0 << QString();
    // Halves go to the even neighbour, so 0.5 and 2.5 go down while 1.5 and 3.5 go up. Both
    // directions are needed here: rounding halves up would pass 1.5 and 3.5 alone.
    QTest::newRow("0.5 to even 0") << "0.5" << false << 0 << QString();
    QTest::newRow("1.5 to even 2") << "1.5" << false << 2 << QString();
    QTest::newRow("2.5 to even 2") << "2.5" << false << 2 << QString();
    QTest::newRow("3.5 to even 4") << "3.5" << false << 4 << QString();
    QTest::newRow("-2.5 to even -2") << "-2.5" << false << -2 << QString();
    QTest::newRow("-3.5 to even -4") << "-3.5" << false << -4 << QString();
    QTest::newRow("2.4999 down") << "2.4999" << false << 2 << QString();
    QTest::newRow("2.5001 up") << "2.5001" << false << 3 << QString();
    QTest::newRow("-0.6 to -1") << "-0.6" << false << -1 << QString();
    QTest::newRow("largest") << "2147483647" << false << 2147483647 << QString();
    // The digits 2147483648 do not fit an int before the minus sign is applied, hence the long
    // long literal and the cast.
    QTest::newRow("smallest") << "-2147483648" << false << int(-2147483648LL) << QString();
    // Rounding comes before the range check: this value is above the largest integer, yet it
    // rounds to 2147483647 and passes.
    QTest::newRow("largest plus 0.4") << "2147483647.4" << false << 2147483647 << QString();
    QTest::newRow("smallest minus a half rounds to even inside")
        << "-2147483648.5" << false << int(-2147483648LL) << QString();
    // The even neighbour is 2147483648 here, one too many. The message shows the value as it was
    // before rounding.
    QTest::newRow("largest plus a half rounds to even outside")
        << "2147483647.5" << true << 0 << "2147483647.5 is out of the 32-bit integer range";
    QTest::newRow("2^31") << "2147483648" << true << 0 << "2147483648 is out of the 32-bit integer range";
    QTest::newRow("below range") << "-2147483649" << true << 0 << "-2147483649 is out of the 32-bit integer range";
    // The message writes the exponent with a capital E, whatever the JSON used.
    QTest::newRow("huge") << "1e300" << true << 0 << "1E300 is out of the 32-bit integer range";
    // Text is held to a stricter form than numbers: the rows accept a sign and leading zeros, but
    // no fraction, blank or separator. So 2.5 gives 2 while "2.5" fails.
    QTest::newRow("text 200") << R"("200")" << false << 200 << QString();
    QTest::newRow("text -5") << R"("-5")" << false << -5 << QString();
    QTest::newRow("text with leading zeros") << R"("007")" << false << 7 << QString();
    QTest::newRow("text smallest") << R"("-2147483648")" << false << int(-2147483648LL) << QString();
    QTest::newRow("text a name") << R"("abc")" << true << 0 << "'abc' is not a valid integer value";
    QTest::newRow("text empty") << R"("")" << true << 0 << "'' is not a valid integer value";
    QTest::newRow("text sign only") << R"("-")" << true << 0 << "'-' is not a valid integer value";
    QTest::newRow("text fraction") << R"("2.5")" << true << 0 << "'2.5' is not a valid integer value";
    QTest::newRow("text leading blank") << R"(" 200")" << true << 0 << QString();
    QTest::newRow("text trailing blank") << R"("200 ")" << true << 0 << QString();
    QTest::newRow("text thousands separator") << R"("1.000")" << true << 0 << QString();
    // Text that is a whole number but too large gets the range message, not the one for invalid
    // text.
    QTest::newRow("text 2^31") << R"("2147483648")" << true << 0 << "2147483648 is out of the 32-bit integer range";
    // Twenty nines exceed even an unsigned 64-bit integer, so this text cannot be read into one
    // and checked afterwards.
    QTest::newRow("text of 20 digits") << R"("99999999999999999999")" << true << 0 << QString();
}

void TestConversions::valueToInteger()
{
    QFETCH(QString, json);
    QFETCH(bool, fails);
    QFETCH(int, expected);
    QFETCH(QString, message);
    const TJsonContent content = ContentOf(json);
    if (!fails) {
        QCOMPARE(ValueToInteger(content), expected);
        return;
    }
    try {
        ValueToInteger(content);
        // QFAIL records the failure and leaves the test, so a value returned in place of an
        // exception cannot pass.
        QFAIL("no conversion failure");
    } catch (const EConvertError &error) {
        if (!message.isEmpty())
            QCOMPARE(error.Message(), message);
    }
}

void TestConversions::valueToInt64_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<qint64>("expected");
    // The type of each streamed value must be that of its column; a bare -5 would be an int, hence
    // the casts.
    QTest::newRow("negative keeps its sign") << "-5" << false << qint64(-5);
    QTest::newRow("identifier") << "3117735" << false << qint64(3117735);
    QTest::newRow("text") << R"("-2147483648")" << false << qint64(-2147483648LL);
    // The result type is wider, but the accepted range is still that of 32 bits: 2147483647 is the
    // last value that fits. The 0 in failing rows only fills the column and is not compared.
    QTest::newRow("2^31 is outside") << "2147483648" << true << qint64(0);
    QTest::newRow("a 64-bit time stamp is outside") << "4102444800" << true << qint64(0);
    QTest::newRow("null") << "null" << false << qint64(0);
}

void TestConversions::valueToInt64()
{
    QFETCH(QString, json);
    QFETCH(bool, fails);
    QFETCH(qint64, expected);
    const TJsonContent content = ContentOf(json);
    // The macro fails the test when nothing is thrown and also when the exception is of another
    // type.
    if (fails)
        QVERIFY_THROWS_EXCEPTION(EConvertError, ValueToInt64(content));
    else
        QCOMPARE(ValueToInt64(content), expected);
}

void TestConversions::valueToDouble_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<double>("expected");
    QTest::newRow("number") << "-3.7026" << false << -3.7026;
    QTest::newRow("integer") << "1019" << false << 1019.0;
    QTest::newRow("null") << "null" << false << 0.0;
    QTest::newRow("object") << "{}" << false << 0.0;
    // The same -1 for true as in the integer conversion.
    QTest::newRow("true") << "true" << false << -1.0;
    QTest::newRow("false") << "false" << false << 0.0;
    // Text may hold a fraction here, unlike for integers, but only with a point as its decimal
    // sign.
    QTest::newRow("text with a point") << R"("12.5")" << false << 12.5;
    QTest::newRow("text with a comma") << R"("12,5")" << true << 0.0;
    QTest::newRow("text a name") << R"("abc")" << true << 0.0;
    QTest::newRow("text empty") << R"("")" << true << 0.0;
}

void TestConversions::valueToDouble()
{
    QFETCH(QString, json);
    QFETCH(bool, fails);
    QFETCH(double, expected);
    const TJsonContent content = ContentOf(json);
    // QCOMPARE allows doubles a tiny relative difference, so -3.7026 need not match to the last
    // bit; an expected 0 has to be exactly 0.
    if (fails)
        QVERIFY_THROWS_EXCEPTION(EConvertError, ValueToDouble(content));
    else
        QCOMPARE(ValueToDouble(content), expected);
}

void TestConversions::valueToString_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << R"("nubes dispersas")" << QStringLiteral("nubes dispersas");
    QTest::newRow("text with accents") << R"("San Sebastián")" << QStringLiteral("San Sebastián");
    // A null QString equals an empty one, so these rows do not tell the two apart.
    QTest::newRow("empty text") << R"("")" << QString();
    // Null, objects and lists give empty text rather than their JSON form.
    QTest::newRow("null") << "null" << QString();
    QTest::newRow("object") << R"({"a":"b"})" << QString();
    QTest::newRow("list") << R"(["b"])" << QString();
    QTest::newRow("number") << "12.5" << QStringLiteral("12.5");
    // A boolean keeps its JSON word here, while the numeric conversions make it -1 or 0.
    QTest::newRow("boolean") << "true" << QStringLiteral("true");
}

void TestConversions::valueToString()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(ValueToString(ContentOf(json)), expected);
}

void TestConversions::getOptionalValue()
{
    const auto document = TJsonDocument::Parse(QStringLiteral(R"({"speed":3.6,"gust":null,"deg":"230"})"));
    QVERIFY(document);
    // This pointer leads into the document, which must live as long as it is used.
    const TJsonValue *wind = document->Root();
    const TJsonContent speed = GetOptionalValue(wind, QStringLiteral("speed"));
    // The enumerators are compared as ints, so that a failed comparison can print them.
    QCOMPARE(int(speed.type), int(TJsonContent::Type::Number));
    QCOMPARE(speed.number, 3.6);
    // A member that is null and one that is absent give the same Null content, so a caller cannot
    // tell them apart.
    QCOMPARE(int(GetOptionalValue(wind, QStringLiteral("gust")).type), int(TJsonContent::Type::Null));
    QCOMPARE(int(GetOptionalValue(wind, QStringLiteral("absent")).type), int(TJsonContent::Type::Null));
    // Names are matched with their case: "Speed" does not find "speed".
    QCOMPARE(int(GetOptionalValue(wind, QStringLiteral("Speed")).type), int(TJsonContent::Type::Null));
    // The lookup does not convert: "230" stays text until a ValueTo function is called on it.
    QCOMPARE(GetOptionalValue(wind, QStringLiteral("deg")).text, QStringLiteral("230"));
}

void TestConversions::getOptionalValueNeedsAnObject_data()
{
    QTest::addColumn<QString>("json");
    // The empty row stands for having no value at all: the test then passes a null pointer.
    QTest::newRow("nothing") << QString();
    // The object inside the list is not searched, though it has the member.
    QTest::newRow("list") << R"([{"speed":1}])";
    // A null member reads as Null, but a null in place of the object itself is a failure.
    QTest::newRow("null") << "null";
    QTest::newRow("number") << "1";
}

void TestConversions::getOptionalValueNeedsAnObject()
{
    QFETCH(QString, json);
    const auto document = json.isEmpty() ? nullptr : TJsonDocument::Parse(json);
    const TJsonValue *value = document ? document->Root() : nullptr;
    QVERIFY_THROWS_EXCEPTION(EConvertError, GetOptionalValue(value, QStringLiteral("speed")));
}

void TestConversions::hasServiceError_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The code and message start as 77 and "earlier" to show what is left as it was.
    const QString earlier = QStringLiteral("earlier");
    // An error needs a root object with a cod other than 200 and a message beside it; the rows
    // below take these conditions away one at a time.
    QTest::newRow("401 number, bad key") << FixtureText("error_401.json") << true << 401
                                         << "Invalid API key. Please see https://openweathermap.org/faq#error401 "
                                            "for more info.";
    QTest::newRow("404 text, unknown city") << FixtureText("error_404.json") << true << 404 << "city not found";
    QTest::newRow("400 text, empty query") << FixtureText("error_400.json") << true << 400 << "Nothing to geocode";
    QTest::newRow("429 number, blocked") << FixtureText("error_429.json") << true << 429
                                         << "Your account is temporary blocked due to exceeding of requests "
                                            "limitation of your subscription type. Please choose the proper "
                                            "subscription https://openweathermap.org/price";
    // The code is written for a good reply as well, so it changes from 77 to 200 while the message
    // stays.
    QTest::newRow("current weather, 200 number, no message")
        << FixtureText("weather_madrid_es.json") << false << 200 << earlier;
    // A message next to code 200 is neither an error nor copied.
    QTest::newRow("forecast, 200 text, message 0")
        << FixtureText("forecast_madrid_es_cnt16.json") << false << 200 << earlier;
    QTest::newRow("find, 200 text, message accurate") << FixtureText("find_count0.json") << false << 200 << earlier;
    // Without a cod the message alone does not count, and neither output is touched.
    QTest::newRow("no cod keeps the earlier code") << R"({"message":"x"})" << false << 77 << earlier;
    // The result is false, yet the code is already 500: callers must go by the result, not by the
    // code.
    QTest::newRow("other code without message is no error") << R"({"cod":500})" << false << 500 << earlier;
    // Only a message at the top level counts; one in a nested object is not looked for.
    QTest::newRow("message only inside sys") << R"({"cod":404,"sys":{"message":"x"}})" << false << 404 << earlier;
    // Reading the second cod instead would give 200 and hide the error.
    QTest::newRow("first cod of two counts") << R"({"cod":404,"cod":200,"message":"m"})" << true << 404 << "m";
    // Null converts to 0 as in the integer table, and 0 is not 200.
    QTest::newRow("null cod is code 0") << R"({"cod":null,"message":"m"})" << true << 0 << "m";
    // The message goes through a conversion to text, so the number 0 becomes "0", and text "500"
    // becomes the code 500.
    QTest::newRow("numeric message") << R"({"cod":"500","message":0})" << true << 500 << "0";
    // A list as the root gives false without an exception, unlike GetOptionalValue, which throws
    // for one.
    QTest::newRow("list root") << R"([{"cod":404,"message":"m"}])" << false << 77 << earlier;
}

void TestConversions::hasServiceError()
{
    QFETCH(QString, json);
    QFETCH(bool, isError);
    QFETCH(int, code);
    QFETCH(QString, message);
    const auto document = TJsonDocument::Parse(json);
    QVERIFY(document);
    // These starting values must stay equal to those the table expects for untouched outputs.
    int32_t actualCode = 77;
    QString actualMessage = QStringLiteral("earlier");
    QCOMPARE(HasServiceError(document->Root(), actualCode, actualMessage), isError);
    QCOMPARE(actualCode, code);
    QCOMPARE(actualMessage, message);
}

void TestConversions::hasServiceErrorPassesConversionFailures_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("cod a word") << R"({"cod":"abc","message":"m"})";
    // There is no message here, and the failure still comes: the cod is converted whether or not a
    // message follows.
    QTest::newRow("cod a fraction text") << R"({"cod":"2.5"})";
    // 3e10 is 30000000000, a valid JSON number but far above 2147483647.
    QTest::newRow("cod out of range") << R"({"cod":3e10,"message":"m"})";
}

void TestConversions::hasServiceErrorPassesConversionFailures()
{
    QFETCH(QString, json);
    const auto document = TJsonDocument::Parse(json);
    QVERIFY(document);
    int32_t code = 77;
    QString message = QStringLiteral("earlier");
    QVERIFY_THROWS_EXCEPTION(EConvertError, HasServiceError(document->Root(), code, message));
    // Both outputs must keep their starting values when the conversion throws, so a caller that
    // catches the failure sees no half-written result.
    QCOMPARE(code, 77);
    QCOMPARE(message, QStringLiteral("earlier"));
}

// This main makes a QCoreApplication, so the tests need no display. The moc file is included below
// because a Q_OBJECT class defined in a source file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
