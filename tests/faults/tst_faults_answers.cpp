// Answers that arrive whole but are not what the readers expect: broken or hostile JSON, numbers
// the conversions cannot take, members of the wrong kind. A reader that meets one gives up
// without a box and the view shows what it read; only a status code that is no number ends the
// command, in the standard failure box, and the window goes on.

#include "app/hours/FrameHoras.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/FailingAllocations.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace Faults;

namespace {

// Nested(2, "[", "1", "]") gives [[1]].
QByteArray Nested(int depth, const QByteArray &open, const QByteArray &inner, const QByteArray &close)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

// `value` is pasted in as raw text, so it can be something no JSON writer would produce, such as
// NaN or 016.42, or a whole object or list.
QByteArray WithTemperature(const QByteArray &value)
{
    return Replaced(WeatherAnswer(), "\"temp\": 16.42", "\"temp\": " + value);
}

// The forecast with one member of the main values or of the step itself of step `index` changed.
QByteArray ForecastWithStep(int index, const QString &member, const QJsonValue &value, bool inMain)
{
    // With `inMain` the change is wrapped so that it lands in the step's "main" object, where temp
    // and humidity are; without it the step's own members, such as dt_txt, are changed.
    const TJsonChange set = Set(member, value);
    return Changed(ForecastAnswer(), Element(QStringLiteral("list"), index, inMain ? Inner(QStringLiteral("main"), set) : set));
}

const QString Madrid = QStringLiteral("Madrid");
const QString MadridTemp = QStringLiteral("16 \u00BA");
const QString Clouds = QStringLiteral("nubes dispersas");
const QString MadridHumidity = QStringLiteral("Humedad del 63%");
const QString Zero = QStringLiteral("0 \u00BA");
// In the city column: the panel as a reading without data shows it (the other columns unused).
const QString NoDataPanel = QStringLiteral("<no data>");
const QByteArray Json = "application/json; charset=utf-8";

// ---- Answers whose readable text is too long to show -------------------------------------------

// `size` bytes of `open`, then as many `element` as fit, separated by `separator`, then `close`.
QByteArray Filled(const QByteArray &open, const QByteArray &element, const QByteArray &separator,
                  const QByteArray &close, qint64 size)
{
    // n elements need n - 1 separators, so one separator is added to the room before dividing. For
    // a list of numbers in 1048576 bytes this is (1048576 - 1 - 1 + 1) / 2 = 524287 elements and
    // 1048575 bytes in all. The result never exceeds `size`, provided that at least one element
    // fits.
    const qint64 elements = (size - open.size() - close.size() + separator.size()) / (element.size() + separator.size());
    return open + (element + separator).repeated(elements - 1) + element + close;
}

// The shapes of answer that cost the most for their size: lines indented 500 deep, as many
// values as fit, and one string as long as the answer.
QByteArray AnswerOfShape(const QString &shape, qint64 size)
{
    // The depth of 500 is one the parser still takes, unlike the 100000 levels in the tables
    // below, so this shape reaches the code that indents and shows it.
    if (shape == QLatin1String("500 lists deep"))
        return Filled(QByteArray(500, '['), "1", ",", QByteArray(500, ']'), size);
    if (shape == QLatin1String("a list of numbers"))
        return Filled("[", "0", ",", "]", size);
    if (shape == QLatin1String("one long string"))
        return Filled("[\"", "x", "", "\"]", size);
    // Ends the process, so no return is needed after it. A child started with an unknown scenario
    // name stops here, and its parent sees the "child-exit" line.
    qFatal("no answer of shape %s", qPrintable(shape));
}

const QStringList Shapes{QStringLiteral("500 lists deep"), QStringLiteral("a list of numbers"),
                         QStringLiteral("one long string")};

// One answer of the shape, as large as the program's own size limit allows, shown by the current
// weather command, then shown again after a failed request, then a good request; one finding per line.
QStringList LargestAnswerScenario(const QString &shape)
{
    // Default settings carry the program's own limit, which replaces the harness's smaller one for
    // this window.
    const qint64 limit = TServiceSettings().maxAnswerBytes;
    TFaultWindow::TOptions options;
    options.maxAnswerBytes = limit;
    TFaultWindow window(options);
    const QString answer = QString::fromLatin1(AnswerOfShape(shape, limit));
    window.Server().Route("/data/2.5/weather", TScriptedResponse::Json(answer.toLatin1()));
    // Taken once the answer and its copy in the server exist, so that they count as memory in use
    // before the request and not as its cost.
    const qint64 before = ResidentKiB();

    QStringList findings;
    // Adds five findings per call, in a fixed order. The parent compares the first ten lines of
    // the child's output as a block, so a finding added or moved here must be changed there too.
    const auto look = [&](const QString &name) {
        const QString memo = window.View().memo;
        findings << name + QStringLiteral(": boxes=") + window.Boxes().join(QStringLiteral(" // "))
                 << name + QStringLiteral(": memo-cut=")
                        + (memo.endsWith(u'\n' + ReadableTextCutLine()) ? QStringLiteral("yes") : QStringLiteral("no"))
                 << name + QStringLiteral(": memo-length=%1").arg(memo.size())
                 << name + QStringLiteral(": response-whole=")
                        + (window.Form().LastResponse() == answer ? QStringLiteral("yes") : QStringLiteral("no"))
                 << name + QStringLiteral(": document=")
                        + (window.Form().ParsedAnswer() ? QStringLiteral("yes") : QStringLiteral("no"));
    };
    window.Click("Button3");
    look(QStringLiteral("shown"));
    // The 404 serves one request and carries no body. The second look then tells whether the
    // earlier answer is still held whole and shown the same way.
    window.Server().Enqueue(TScriptedResponse::Make(404, "Not Found", {}, {}));
    window.Click("Button3");
    look(QStringLiteral("again"));
    window.Server().Route("/data/2.5/weather", TScriptedResponse::Json(WeatherAnswerFor("Toledo", "21.3")));
    window.Click("Button3");
    // Boxes are never cleared in this scenario, so this line lists those of the whole run. The
    // peak covers the whole life of the process, including the building of the answer, so its
    // distance from `before` can overstate the cost of the request but not understate it.
    findings << QStringLiteral("then: boxes=") + window.Boxes().join(QStringLiteral(" // "))
             << QStringLiteral("then: city=") + window.View().city
             << QStringLiteral("answer-bytes=%1").arg(answer.size())
             << QStringLiteral("before-kib=%1").arg(before) << QStringLiteral("peak-kib=%1").arg(PeakResidentKiB());
    return findings;
}

// The forecast with a description of `length` characters in each step shown, a different one in
// each step and round.
QByteArray ForecastWithLongDescriptions(int round, qsizetype length)
{
    // Sixteen is the number of steps the hour page shows. QJsonArray and QJsonObject hand out
    // copies, so each level that is changed has to be put back into the one above it. The round
    // and step numbers in front make each text different, so that nothing kept for one text can
    // serve another.
    return Changed(ForecastAnswer(), [&](QJsonObject &answer) {
        QJsonArray list = answer.value(QStringLiteral("list")).toArray();
        for (qsizetype i = 0; i < 16; ++i) {
            QJsonObject step = list.at(i).toObject();
            QJsonArray conditions = step.value(QStringLiteral("weather")).toArray();
            QJsonObject condition = conditions.at(0).toObject();
            condition.insert(QStringLiteral("description"),
                             QStringLiteral("%1 %2 ").arg(round).arg(i) + QString(length, u'n'));
            conditions.replace(0, condition);
            step.insert(QStringLiteral("weather"), conditions);
            list.replace(i, step);
        }
        answer.insert(QStringLiteral("list"), list);
    });
}

// Sixteen descriptions of 262144 characters make an answer of a little over 4 MiB, and 8 MiB once
// held as UTF-16 text.
constexpr int LongDescriptionRounds = 5;
constexpr qsizetype LongDescriptionLength = 256 * 1024;

// Hour pages of sixteen descriptions of a quarter of a million characters (each label shows the
// start of its text, its accessible name all of it), each replaced by the usual one, round after
// round: the peak resident memory after each round.
QStringList LongDescriptionsScenario()
{
    TFaultWindow::TOptions options;
    options.maxAnswerBytes = TServiceSettings().maxAnswerBytes;
    TFaultWindow window(options);
    QStringList findings;
    for (int round = 1; round <= LongDescriptionRounds; ++round) {
        window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastWithLongDescriptions(round, LongDescriptionLength)));
        window.Click("btnProxHoras");
        const QList<TfrHoras *> frames = HourFrames(window.Form());
        findings << QStringLiteral("round %1: frames=%2 first=%3").arg(round).arg(frames.size()).arg(frames.isEmpty() ? 0 : frames.first()->lblNuves->accessibleName().size());
        window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastAnswer()));
        window.Click("btnProxHoras");
        findings << QStringLiteral("round %1: peak-kib=%2").arg(round).arg(PeakResidentKiB());
    }
    findings << QStringLiteral("boxes=") + window.Boxes().join(QStringLiteral(" // "));
    return findings;
}

// A forecast of about `bytes`: the recorded steps over and over, in the compact form the service
// sends.
QByteArray LargeForecast(qint64 bytes)
{
    const QJsonObject recorded = QJsonDocument::fromJson(ForecastAnswer()).object();
    const QJsonArray steps = recorded.value(QStringLiteral("list")).toArray();
    QByteArrayList texts;
    for (const auto &step : steps)
        texts.append(QJsonDocument(step.toObject()).toJson(QJsonDocument::Compact));
    QByteArray answer = "{\"cod\":\"200\",\"message\":0,\"cnt\":0,\"list\":[";
    for (qsizetype i = 0; answer.size() < bytes; ++i)
        answer += (i > 0 ? "," : "") + texts.at(i % texts.size());
    answer += "],\"city\":" + QJsonDocument(recorded.value(QStringLiteral("city")).toObject()).toJson(QJsonDocument::Compact) + "}";
    return answer;
}

// The heap settles within the first half of the rounds; a leak shows in the second.
constexpr int LargeForecastRounds = 10;

// The 40-step forecast, then ten forecasts of 10 MB in a row: the resident memory before them,
// after each, and the peak.
QStringList RepeatedLargeForecastsScenario()
{
    TFaultWindow::TOptions options;
    options.maxAnswerBytes = TServiceSettings().maxAnswerBytes;
    TFaultWindow window(options);
    // Made once, before the count starts: the test's own work leaves nothing in the heap after it.
    const TScriptedResponse large = TScriptedResponse::Json(LargeForecast(10 * 1000 * 1000));
    const TScriptedResponse small = TScriptedResponse::Json(ForecastAnswer());
    window.Click("btnProxHoras");
    window.Click("btnProxHoras");
    QStringList findings{QStringLiteral("before-kib=%1").arg(ResidentKiB())};
    for (int round = 1; round <= LargeForecastRounds; ++round) {
        window.Server().Route("/data/2.5/forecast", large);
        window.Click("btnProxHoras");
        window.Server().Route("/data/2.5/forecast", small);
        findings << QStringLiteral("round %1: frames=%2").arg(round).arg(HourFrames(window.Form()).size())
                 << QStringLiteral("round %1: kib=%2").arg(round).arg(ResidentKiB());
    }
    findings << QStringLiteral("peak-kib=%1").arg(PeakResidentKiB())
             << QStringLiteral("boxes=") + window.Boxes().join(QStringLiteral(" // "));
    return findings;
}

// A valid current weather answer of 30 MB, shown while the address space leaves the window
// `headroomMiB` more than it holds (as `ulimit -v` does), then again with the whole address space
// back, then a good request.
QStringList OutOfAddressSpaceScenario(int headroomMiB)
{
    TFaultWindow::TOptions options;
    options.maxAnswerBytes = TServiceSettings().maxAnswerBytes;
    TFaultWindow window(options);
    const QByteArray weather = WeatherAnswer();
    const TScriptedResponse large = TScriptedResponse::Json(
        weather.left(weather.lastIndexOf('}')) + ",\"relleno\":\"" + QByteArray(30 * 1000 * 1000, 'x') + "\"}");
    // The client and its library are made and loaded before the address space is cut short.
    window.Click("Button3");
    window.Server().Route("/data/2.5/weather", large);
    QStringList findings;
    const auto look = [&](const QString &name) {
        const TWindowView view = window.View();
        findings << name + QStringLiteral(": boxes=") + window.Boxes().join(QStringLiteral(" // "))
                 << name + QStringLiteral(": city=") + view.city << name + QStringLiteral(": temp=") + view.temp
                 << name + QStringLiteral(": description=") + view.description;
    };
    rlimit whole{};
    getrlimit(RLIMIT_AS, &whole);
    rlimit tight = whole;
    tight.rlim_cur = rlim_t(AddressSpaceKiB() + qint64(headroomMiB) * 1024) * 1024;
    if (setrlimit(RLIMIT_AS, &tight) != 0)
        return {QStringLiteral("no limit: ") + qt_error_string(errno)};
    window.Click("Button3");
    setrlimit(RLIMIT_AS, &whole);
    look(QStringLiteral("tight"));
    window.Click("Button3");
    look(QStringLiteral("whole"));
    window.Server().Route("/data/2.5/weather", TScriptedResponse::Json(WeatherAnswerFor("Toledo", "21.3")));
    window.Click("Button3");
    look(QStringLiteral("then"));
    return findings;
}

// `text` as the city's name and its description in the current weather (Button3), as every
// step's description in the next hours, and as the first city's name in the city search.
void ShowTextEverywhere(TFaultWindow &window, const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    QByteArray weather = Replaced(WeatherAnswer(), "\"name\": \"Madrid\"", "\"name\": " + json);
    weather = Replaced(weather, "\"description\": \"nubes dispersas\"", "\"description\": " + json);
    window.Server().Enqueue(TScriptedResponse::Json(weather));
    window.Click("Button3");
    window.Server().Enqueue(TScriptedResponse::Json(Changed(ForecastAnswer(), [&](QJsonObject &answer) {
        QJsonArray list = answer.value(QStringLiteral("list")).toArray();
        for (QJsonValueRef step : list) {
            QJsonObject object = step.toObject();
            QJsonArray conditions = object.value(QStringLiteral("weather")).toArray();
            QJsonObject condition = conditions.at(0).toObject();
            condition.insert(QStringLiteral("description"), text);
            conditions.replace(0, condition);
            object.insert(QStringLiteral("weather"), conditions);
            step = object;
        }
        answer.insert(QStringLiteral("list"), list);
    })));
    window.Click("btnProxHoras");
    window.Server().Enqueue(TScriptedResponse::Json(Replaced(CitiesAnswer(), "\"name\": \"Valencia\",\n      \"coord\": {\n        \"lat\": 39",
                                                             "\"name\": " + json + ",\n      \"coord\": {\n        \"lat\": 39")));
    window.Click("btnBuscarCiudad");
}

// Returns what follows "key=" in the first finding that starts with it. An absent key gives
// "<missing>" and not an empty text, because an empty value such as "shown: boxes=" is a proper
// result. Turned into a number, "<missing>" is 0.
QString Finding(const QStringList &findings, const QString &key)
{
    for (const QString &finding : findings)
        if (finding.startsWith(key + u'='))
            return finding.mid(key.size() + 1);
    return QStringLiteral("<missing>");
}

int RunChild()
{
    CapAddressSpace();
    if (ChildScenario().startsWith(QLatin1String("address space ")))
        return RunAsChild([] { return OutOfAddressSpaceScenario(ChildScenario().section(u' ', 2).toInt()); });
    if (ChildScenario() == QLatin1String("long descriptions"))
        return RunAsChild(LongDescriptionsScenario);
    if (ChildScenario() == QLatin1String("repeated large forecasts"))
        return RunAsChild(RepeatedLargeForecastsScenario);
    return RunAsChild([] { return LargestAnswerScenario(ChildScenario()); });
}

} // namespace

class TestFaultsAnswers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void currentWeatherAnswer_data();
    void currentWeatherAnswer();
    void sunInTheSkippedHour_data();
    void sunInTheSkippedHour();
    void forecastAnswer_data();
    void forecastAnswer();
    void citySearchAnswer_data();
    void citySearchAnswer();
    void outOfMemoryWhileReading_data();
    void outOfMemoryWhileReading();
    void outOfMemoryForTheAnswerText();
    void outOfAddressSpace_data();
    void outOfAddressSpace();
    void cityDataWithoutData_data();
    void cityDataWithoutData();
    void temperatureBeyondTheWholeNumbers();
    void namesFromTheNetworkOnOneLine_data();
    void namesFromTheNetworkOnOneLine();
    void markupIsShownAsText_data();
    void markupIsShownAsText();
    void readableTextTooLongToShow_data();
    void readableTextTooLongToShow();
    void largestAnswersInMemory_data();
    void largestAnswersInMemory();
    void longDescriptionsLeaveNothingBehind();
    void memoryComesBackAfterLargeAnswers();

private:
    std::unique_ptr<TFaultWindow> FWindow;
};

// Runs before each row. A comparison that fails inside ShowEarlierData returns from there alone,
// which is why the tests that use the window begin by asking whether the test has already failed.
void TestFaultsAnswers::init()
{
    FWindow = std::make_unique<TFaultWindow>();
    FWindow->ShowEarlierData();
}

// The old window has to go before init() builds the next. Assigning over it would create the new
// window first and then destroy the old one, whose destructor would change the default locale
// under the new one.
void TestFaultsAnswers::cleanup()
{
    FWindow.reset();
}

// ---- Current weather: the panel --------------------------------------------------------------

void TestFaultsAnswers::currentWeatherAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("memoShowsAnswer");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("iconShown");
    QTest::addColumn<QString>("humidity");

    const QByteArray weather = WeatherAnswer();
    // The panel says it has no data: no document, or a document the reader could not read whole.
    const auto noDocument = [&](const char *name, const QByteArray &body, const QByteArray &contentType = Json) {
        QTest::newRow(name) << body << contentType << QString() << false << NoDataPanel << QString() << QString()
                            << false << QString();
    };
    const auto emptyRecord = [&](const char *name, const QByteArray &body, const QString &box = QString()) {
        QTest::newRow(name) << body << Json << box << true << NoDataPanel << QString() << QString() << false << QString();
    };
    const auto madrid = [&](const char *name, const QByteArray &body, const QByteArray &contentType = Json) {
        QTest::newRow(name) << body << contentType << QString() << true << Madrid << MadridTemp << Clouds << true
                            << MadridHumidity;
    };

    // No document at all.
    noDocument("truncated in the middle", weather.left(weather.size() / 2));
    noDocument("last brace missing", weather.left(weather.lastIndexOf('}')));
    noDocument("100000 nested lists", Nested(100000, "[", "1", "]"));
    noDocument("100000 nested objects", Nested(100000, "{\"a\":", "1", "}"));
    noDocument("deep nesting inside a real answer",
               Replaced(weather, "\"base\": \"stations\"", "\"base\": " + Nested(100000, "[", "0", "]")));
    noDocument("NaN", WithTemperature("NaN"));
    noDocument("lower-case nan", WithTemperature("nan"));
    noDocument("Infinity", WithTemperature("Infinity"));
    noDocument("-Infinity", WithTemperature("-Infinity"));
    noDocument("number beyond the float range", WithTemperature("1e999"));
    noDocument("400-digit number", WithTemperature("1" + QByteArray(400, '0')));
    noDocument("leading zeros", WithTemperature("016.42"));
    noDocument("single-quoted string", Replaced(weather, "\"base\": \"stations\"", "\"base\": 'stations'"));
    noDocument("control character inside a string", Replaced(weather, "\"stations\"", "\"sta\ttions\""));
    noDocument("lone surrogate escape", Replaced(weather, "\"stations\"", "\"\\ud800\""));
    noDocument("BOM not at the very start", " \xEF\xBB\xBF" + weather, "application/json");

    // A leading BOM, leading blanks and text after the value are passed over.
    madrid("leading BOM under a UTF-8 charset", "\xEF\xBB\xBF" + weather);
    madrid("leading BOM with no charset", "\xEF\xBB\xBF" + weather, "application/json");
    madrid("control characters before the value", "\r\n\t \x01\x1f" + weather);
    madrid("trailing garbage", weather + "<html>garbage</html>");
    madrid("a second answer after the first", weather + WeatherAnswerFor("Toledo", "30"));
    madrid("unclosed value after the first", weather + "{\"cod\":");

    // A byte order mark inside a string is a character of it (inputs the fuzzer found).
    const QString markedMadrid = QString(QChar(0xFEFF)) + Madrid;
    QTest::newRow("name opening with an escaped byte order mark")
        << Replaced(weather, "\"name\": \"Madrid\"", "\"name\": \"\\ufeffMadrid\"") << Json << QString() << true
        << markedMadrid << MadridTemp << Clouds << true << MadridHumidity;
    QTest::newRow("name opening with two raw byte order marks")
        << Replaced(weather, "\"name\": \"Madrid\"", "\"name\": \"\xEF\xBB\xBF\xEF\xBB\xBFMadrid\"") << Json << QString()
        << true << QString(QChar(0xFEFF)) + markedMadrid << MadridTemp << Clouds << true << MadridHumidity;

    // Duplicate members: the first counts.
    QTest::newRow("duplicate name") << Replaced(weather, "\"coord\": {", "\"name\": \"Primera\",\n  \"coord\": {") << Json
                                    << QString() << true << QStringLiteral("Primera") << MadridTemp << Clouds << true
                                    << MadridHumidity;
    QTest::newRow("duplicate main")
        << Replaced(weather, "\"coord\": {",
                    R"("main": {"temp": 30.2, "temp_min": 29, "temp_max": 31, "pressure": 1000, "humidity": 10}, "coord": {)")
        << Json << QString() << true << Madrid << QStringLiteral("30 \u00BA") << Clouds << true
        << QStringLiteral("Humedad del 10%");

    // Roots that are no object: nothing to read.
    emptyRecord("root is a list", "[1, 2, 3]");
    emptyRecord("root is the answer inside a list", "[" + weather + "]");
    emptyRecord("root is a number", "42");
    emptyRecord("root is a string", "\"Madrid\"");
    emptyRecord("root is null", "null");
    emptyRecord("root is true", "true");

    // The status code.
    QTest::newRow("cod too large for an integer")
        << Replaced(weather, "\"cod\": 200", "\"cod\": 1e10") << Json
        << FailureBox(QStringLiteral("10000000000 is out of the 32-bit integer range.")) << true << Madrid << MadridTemp
        << Clouds << true << MadridHumidity;
    QTest::newRow("cod a string that is no number")
        << Replaced(weather, "\"cod\": 200", "\"cod\": \"doscientos\"") << Json
        << FailureBox(QStringLiteral("'doscientos' is not a valid integer value.")) << true << Madrid << MadridTemp
        << Clouds << true << MadridHumidity;
    QTest::newRow("cod a fraction text")
        << Replaced(weather, "\"cod\": 200", "\"cod\": \"200.0\"") << Json
        << FailureBox(QStringLiteral("'200.0' is not a valid integer value.")) << true << Madrid << MadridTemp << Clouds
        << true << MadridHumidity;
    QTest::newRow("cod an object: no error, read on")
        << Replaced(weather, "\"cod\": 200", "\"cod\": {}") << Json << QString() << true << Madrid << MadridTemp
        << Clouds << true << MadridHumidity;
    // An error answer sent with HTTP 200: no box, no data, the service's message nowhere.
    emptyRecord("service error with a text cod", R"({"cod":"404","message":"city not found"})");
    emptyRecord("service error with a number cod", R"({"cod":401,"message":"Invalid API key. Please see https://openweathermap.org/faq#error401 for more info."})");

    // Numbers the conversions cannot take: the reader stops there with no box, and the panel says
    // it has no data.
    emptyRecord("humidity too large for an integer", Replaced(weather, "\"humidity\": 63", "\"humidity\": 1e10"));
    emptyRecord("dt beyond 32 bits", Replaced(weather, "\"dt\": 1761388933", "\"dt\": 4102444800"));
    emptyRecord("id of 1e300", Replaced(weather, "\"id\": 3117735", "\"id\": 1e300"));
    emptyRecord("sunrise beyond 32 bits", Replaced(weather, "\"sunrise\": 1761374169", "\"sunrise\": 1e12"));
    QTest::newRow("huge finite temperature") << WithTemperature("1e300") << Json << QString() << true << Madrid
                                             << QStringLiteral("1E300 \u00BA") << Clouds << true << MadridHumidity;

    // Members of the wrong kind.
    QTest::newRow("object where a number is read") << WithTemperature("{\"valor\": 16.42}") << Json << QString() << true
                                                   << Madrid << Zero << Clouds << true << MadridHumidity;
    QTest::newRow("list where a number is read") << WithTemperature("[16.42]") << Json << QString() << true << Madrid
                                                 << Zero << Clouds << true << MadridHumidity;
    QTest::newRow("true where a number is read") << WithTemperature("true") << Json << QString() << true << Madrid
                                                 << QStringLiteral("-1 \u00BA") << Clouds << true << MadridHumidity;
    QTest::newRow("number text where a number is read") << WithTemperature("\"16.42\"") << Json << QString() << true
                                                        << Madrid << MadridTemp << Clouds << true << MadridHumidity;
    emptyRecord("word where a number is read", WithTemperature("\"templado\""));
    emptyRecord("fraction text where an integer is read", Replaced(weather, "\"humidity\": 63", "\"humidity\": \"63.5\""));
    QTest::newRow("number where a text is read") << Replaced(weather, "\"name\": \"Madrid\"", "\"name\": 42") << Json
                                                 << QString() << true << QStringLiteral("42") << MadridTemp << Clouds
                                                 << true << MadridHumidity;
    QTest::newRow("list where a text is read")
        << Replaced(weather, "\"description\": \"nubes dispersas\"", "\"description\": [\"nubes\"]") << Json
        << QString() << true << Madrid << MadridTemp << QString() << true << MadridHumidity;
    // A member missing or of no object: that data is not there, and no box says more.
    emptyRecord("number where an object is read", Replaced(weather, "\"coord\": {", "\"coord\": 5, \"x\": {"));
    emptyRecord("name missing", Replaced(weather, "\"name\": \"Madrid\",", ""));
    QTest::newRow("object where the condition list is read")
        << Replaced(weather, "\"weather\": [", "\"weather\": {\"lista\": [").replace("}\n  ],\n  \"base\"", "}\n  ]},\n  \"base\"")
        << Json << QString() << true << Madrid << MadridTemp << QString() << false << MadridHumidity;
}

void TestFaultsAnswers::currentWeatherAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, box);
    QFETCH(bool, memoShowsAnswer);
    QFETCH(QString, city);
    QFETCH(QString, temp);
    QFETCH(QString, description);
    QFETCH(bool, iconShown);
    QFETCH(QString, humidity);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    const TWindowView before = window.View();
    const int iconRequests = window.RequestsTo("/img/w/");

    window.Server().Enqueue(JsonWithContentType(body, contentType));
    window.Click("Button3");

    QCOMPARE(window.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    const TWindowView after = window.View();
    QCOMPARE(window.Form().LastResponse().toUtf8().size() > 0, !body.isEmpty());
    if (memoShowsAnswer) {
        QVERIFY(!after.memo.isEmpty());
        QCOMPARE(after.memo, MemoTextOf(window.Form().LastResponse()));
    } else {
        QCOMPARE(after.memo, QString());
        QVERIFY(!window.Form().ParsedAnswer());
    }
    if (city == NoDataPanel) {
        QCOMPARE(after, before.WithNoDataPanel().WithMemo(after.memo));
    } else {
        QCOMPARE(after.city, city);
        QCOMPARE(after.temp, temp);
        QCOMPARE(after.description, description);
        QCOMPARE(after.iconShown, iconShown);
        QCOMPARE(after.humidity, humidity);
        // Read out with the unit as a word: "16 \u00BA" is "16 grados".
        const auto said = [](QString shown) {
            shown.replace(QStringLiteral(" \u00BA"), QStringLiteral(" grados"));
            return shown == QLatin1String("1 grados") || shown == QLatin1String("-1 grados") ? shown.chopped(1) : shown;
        };
        QCOMPARE(after.names.mid(1, 3), (QStringList{QStringLiteral("Temperatura: ") + said(after.temp),
                                                     QStringLiteral("Temperatura m\u00EDnima: ") + said(after.tempMin),
                                                     QStringLiteral("Temperatura m\u00E1xima: ") + said(after.tempMax)}));
        // The other views keep what they showed.
        const auto withoutPanel = [](TWindowView view) {
            for (QString *field : {&view.city, &view.temp, &view.tempMin, &view.tempMax, &view.description,
                                   &view.humidity, &view.pressure, &view.wind})
                field->clear();
            view.iconShown = false;
            view.names.clear();
            return view;
        };
        QCOMPARE(withoutPanel(after), withoutPanel(before.WithMemo(after.memo)));
    }
    QCOMPARE(window.RequestsTo("/img/w/"), iconRequests);

    ExpectGoodRequestWorks(window);
}

void TestFaultsAnswers::sunInTheSkippedHour_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("body");

    // 2025-03-30, 02:30 as a clock reading: Madrid's clocks go from 02:00 straight to 03:00.
    const QByteArray weather = WeatherAnswer();
    const QByteArray sunrise = Replaced(weather, "\"sunrise\": 1761374169", "\"sunrise\": 1743301800");
    const QByteArray sunset = Replaced(weather, "\"sunset\": 1761412868", "\"sunset\": 1743301800");
    for (const QByteArray &zone : {QByteArray("Europe/Madrid"), QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")}) {
        const char *tag = zone.startsWith("Europe") ? "Madrid" : "Madrid's rules";
        QTest::addRow("sunrise in the hour skipped in spring, %s", tag) << zone << sunrise;
        QTest::addRow("sunset in the hour skipped in spring, %s", tag) << zone << sunset;
    }
}

// A sunrise or sunset that has no local time in the computer's zone ends the read without a
// box: the panel says it has no data and the memo shows the answer.
void TestFaultsAnswers::sunInTheSkippedHour()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, body);
    if (!zone.contains(',') && !QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
        QSKIP("no zone database on this computer");
    TFaultWindow &window = *FWindow;
    const TWindowView before = window.View();
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zoneBefore);
        else
            qunsetenv("TZ");
    });
    qputenv("TZ", zone);

    window.Server().Enqueue(TScriptedResponse::Json(body));
    window.Click("Button3");

    QCOMPARE(window.Boxes(), QStringList());
    QCOMPARE(window.View(), before.WithNoDataPanel().WithMemo(MemoTextOf(body)));
}

// ---- Forecast: the hour page -----------------------------------------------------------------

void TestFaultsAnswers::forecastAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("memoShowsAnswer");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("points");

    const QByteArray forecast = ForecastAnswer();
    // With no frame at all the hour list says it has no data. A read that stopped shows the
    // steps before it and then the step it stopped at without data; a value that cannot be
    // converted shows no box either.
    QTest::newRow("truncated") << forecast.left(forecast.size() / 3) << QString() << false << 0 << 0;
    QTest::newRow("100000 nested lists") << Nested(100000, "[", "1", "]") << QString() << false << 0 << 0;
    QTest::newRow("root is a list") << QByteArray("[]") << QString() << true << 0 << 0;
    QTest::newRow("cod a string that is no number")
        << Replaced(forecast, "\"cod\":\"200\"", "\"cod\":\"OK\"") << FailureBox(QStringLiteral("'OK' is not a valid integer value."))
        << true << 16 << 16;
    QTest::newRow("service error with HTTP 200")
        << QByteArray(R"({"cod":"404","message":"city not found"})") << QString() << true << 0 << 0;
    QTest::newRow("count too large for an integer")
        << Replaced(forecast, "\"cnt\":40", "\"count\":1e10")
        << QString() << true << 0 << 0;
    QTest::newRow("count 0") << Replaced(forecast, "\"cnt\":40", "\"count\":0")
                             << QStringLiteral("warning|Warning|No hay ninguna ciudad que coincida con ese c\u00F3digo "
                                               "<nombre,pais>.")
                             << true << 0 << 0;
    QTest::newRow("list is an object")
        << Changed(ForecastAnswer(), [](QJsonObject &answer) { answer.insert(QStringLiteral("list"), QJsonObject()); }) << QString()
        << true << 0 << 0;
    QTest::newRow("fewer than 16 steps") << Changed(ForecastAnswer(), [](QJsonObject &answer) {
        QJsonArray list = answer.value(QStringLiteral("list")).toArray();
        while (list.size() > 5)
            list.removeLast();
        answer.insert(QStringLiteral("list"), list);
    }) << QString() << true << 5 << 5;
    QTest::newRow("fourth step null") << Changed(ForecastAnswer(), [](QJsonObject &answer) {
        QJsonArray list = answer.value(QStringLiteral("list")).toArray();
        list.replace(3, QJsonValue::Null);
        answer.insert(QStringLiteral("list"), list);
    }) << QString() << true << 4 << 3;
    QTest::newRow("fourth step without its main values")
        << Changed(ForecastAnswer(), Element(QStringLiteral("list"), 3, Remove(QStringLiteral("main"))))
        << QString() << true << 4 << 3;
    QTest::newRow("fourth step without its weather")
        << ForecastWithStep(3, QStringLiteral("weather"), QJsonArray(), false) << QString() << true << 4 << 3;
    QTest::newRow("impossible date in the fourth step")
        << ForecastWithStep(3, QStringLiteral("dt_txt"), QStringLiteral("2015-13-45 99:00:00"), false)
        << QString() << true << 4 << 3;
    QTest::newRow("NaN text for the temperature of the fourth step")
        << ForecastWithStep(3, QStringLiteral("temp"), QStringLiteral("NaN"), true)
        << QString() << true << 4 << 3;
    QTest::newRow("humidity too large in the first step")
        << ForecastWithStep(0, QStringLiteral("humidity"), 1e10, true)
        << QString() << true << 0 << 0;
    QTest::newRow("text where a number is read in the second step")
        << ForecastWithStep(1, QStringLiteral("temp"), QStringLiteral("fresco"), true)
        << QString() << true << 2 << 1;
}

void TestFaultsAnswers::forecastAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, box);
    QFETCH(bool, memoShowsAnswer);
    QFETCH(int, frames);
    QFETCH(int, points);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    const TWindowView before = window.View();
    const int iconRequests = window.RequestsTo("/img/w/");

    window.Server().Enqueue(TScriptedResponse::Json(body));
    window.Click("btnProxHoras");

    QCOMPARE(window.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    const TWindowView after = window.View();
    QCOMPARE(after.memo, memoShowsAnswer ? MemoTextOf(body) : QString());
    QCOMPARE(after.hours.size(), frames);
    QCOMPARE(after.chartPoints, points);
    // The steps read whole, then the one the read stopped at, with no data: never zeros, never
    // the frame's design texts.
    QCOMPARE(after.hours.mid(0, points), before.hours.mid(0, points));
    QCOMPARE(after.hours.mid(points), QStringList(frames - points, NoDataHour));
    QCOMPARE(after.noHoursNotice, frames == 0);
    QCOMPARE(after.page, 1);
    TWindowView expected = frames == 0 ? before.WithNoHours() : before;
    expected.memo = after.memo;
    expected.hours = after.hours;
    expected.chartPoints = after.chartPoints;
    if (frames != 0)
        expected.names[6] = after.names[6];
    QCOMPARE(after, expected);
    QCOMPARE(window.RequestsTo("/img/w/"), iconRequests);

    ExpectGoodRequestWorks(window);
    const qsizetype boxes = window.Boxes().size();
    window.Click("btnProxHoras");
    QCOMPARE(window.Boxes().size(), boxes);
    QCOMPARE(window.View().hours, before.hours);
}

// ---- City search: the list -------------------------------------------------------------------

void TestFaultsAnswers::citySearchAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("cities");
    QTest::addColumn<int>("page");

    const QByteArray cities = CitiesAnswer();
    const QStringList both{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")};
    QTest::newRow("truncated") << cities.left(cities.size() / 2) << QString() << QStringList() << 3;
    QTest::newRow("root is a string") << QByteArray("\"Valencia\"") << QString() << QStringList() << 3;
    QTest::newRow("count too large for an integer")
        << Replaced(cities, "\"count\": 2", "\"count\": 1e10")
        << QString() << QStringList() << 3;
    QTest::newRow("count a word") << Replaced(cities, "\"count\": 2", "\"count\": \"dos\"")
                                  << QString() << QStringList()
                                  << 3;
    QTest::newRow("count larger than the list") << Replaced(cities, "\"count\": 2", "\"count\": 5") << QString() << both
                                                << 3;
    QTest::newRow("duplicate count: the first counts")
        << Replaced(cities, "\"message\"", "\"count\": 1,\n  \"message\"") << QString()
        << QStringList{QStringLiteral("Valencia, ES")} << 3;
    QTest::newRow("second city without its country")
        << Replaced(cities, "\"country\": \"VE\"", "\"pais\": \"VE\"") << QString()
        << QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, ")} << 3;
    // The failure box ends the command before the list is rebuilt: the earlier list and page stay.
    QTest::newRow("cod a string that is no number")
        << Replaced(cities, "\"cod\": \"200\"", "\"cod\": \"2OO\"")
        << FailureBox(QStringLiteral("'2OO' is not a valid integer value.")) << both << 1;
}

void TestFaultsAnswers::citySearchAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, box);
    QFETCH(QStringList, cities);
    QFETCH(int, page);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    const TWindowView before = window.View();

    window.Server().Enqueue(TScriptedResponse::Json(body));
    window.Click("btnBuscarCiudad");

    QCOMPARE(window.Boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    const TWindowView after = window.View();
    QCOMPARE(after.cities, cities);
    // A list left empty says so; one that lists cities, or is kept as it was, does not.
    QCOMPARE(after.noCitiesNotice, cities.isEmpty());
    QCOMPARE(after.page, page);
    QCOMPARE(after.memo, MemoTextOf(body));
    TWindowView rest = after;
    rest.memo = before.memo;
    rest.cities = before.cities;
    rest.noCitiesNotice = before.noCitiesNotice;
    rest.page = before.page;
    QCOMPARE(rest, before);

    ExpectGoodRequestWorks(window);
}

// ---- City data that finds nothing -----------------------------------------------------------

void TestFaultsAnswers::outOfMemoryWhileReading_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("page"); // in front afterwards; -1: the one in front before

    // Answers of about 800 kB whose documents need blocks of more than 1 MiB, which are refused.
    const QByteArray padding = ",\"relleno\":[0" + QByteArray(",0").repeated(400000) + "]";
    const QByteArray weather = WeatherAnswer();
    const QByteArray forecast = ForecastAnswer();
    const QByteArray cities = CitiesAnswer();
    QTest::newRow("current weather by city") << QByteArray("Button3") << weather.left(weather.lastIndexOf('}')) + padding + '}' << -1;
    QTest::newRow("next hours") << QByteArray("btnProxHoras") << forecast.left(forecast.lastIndexOf('}')) + padding + '}' << 1;
    QTest::newRow("city search") << QByteArray("btnBuscarCiudad") << cities.left(cities.lastIndexOf('}')) + padding + '}' << 3;
}

// Memory that runs out while an answer is read is said in one box, with the answer's size; the
// view then shows that it has no data, and what follows works.
void TestFaultsAnswers::outOfMemoryWhileReading()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, body);
    QFETCH(int, page);
    TFaultWindow &window = *FWindow;
    const TWindowView before = window.View();
    window.Server().Enqueue(TScriptedResponse::Json(body));
    {
        const TFailingAllocations failing(1024 * 1024);
        window.Click(button.constData());
        QVERIFY(TFailingAllocations::Refused() > 0);
    }

    QCOMPARE(window.Boxes(), QStringList{FailureBox(QStringLiteral("No hay memoria suficiente para leer la respuesta (1 MB)."))});
    QCOMPARE(window.Form().LastResponse(), QString());
    QVERIFY(!window.Form().ParsedAnswer());
    TWindowView expected = before.WithMemo(QString());
    if (button == "Button3")
        expected = expected.WithNoDataPanel();
    else if (button == "btnProxHoras")
        expected = expected.WithNoHours();
    else {
        expected.cities.clear();
        expected.noCitiesNotice = true;
    }
    if (page >= 0)
        expected.page = page;
    QCOMPARE(window.View(), expected);

    // With the memory back, the same answer is read whole.
    window.Server().Enqueue(TScriptedResponse::Json(body));
    window.Click(button.constData());
    QCOMPARE(window.Boxes().size(), 1);
    QVERIFY(window.Form().ParsedAnswer());
    ExpectGoodRequestWorks(window);
}

// An answer with no document (its last quote and brace missing) whose readable text is made from
// the text itself when the memo is first looked at, with no memory for it then: one box, an empty
// memo, and the panel's no-data state from the answer that could not be read.
void TestFaultsAnswers::outOfMemoryForTheAnswerText()
{
    TFaultWindow &window = *FWindow;
    window.Server().Enqueue(TScriptedResponse::Json("{\"nombre\":\"" + QByteArray(900 * 1000, 'x')));
    window.Click("Button3");
    QCOMPARE(window.Boxes(), QStringList());
    QVERIFY(!window.Form().ParsedAnswer());

    TWindowView view;
    {
        const TFailingAllocations failing(512 * 1024);
        view = window.View();
        QVERIFY(TFailingAllocations::Refused() > 0);
    }
    const QStringList box{FailureBox(QStringLiteral("No hay memoria suficiente para mostrar la respuesta (1 MB)."))};
    QCOMPARE(window.Boxes(), box);
    QCOMPARE(view.memo, QString());
    QCOMPARE(view.temp, NoValue);
    // The memo asked for its text once: looked at again, it stays empty and says nothing more.
    QCOMPARE(window.View().memo, QString());
    QCOMPARE(window.Boxes(), box);
    ExpectGoodRequestWorks(window);
}

void TestFaultsAnswers::outOfAddressSpace_data()
{
    QTest::addColumn<int>("headroomMiB");
    // With 20 MiB the body does not come in whole; with more it comes, and its text or its
    // document cannot be made.
    QTest::newRow("20 MiB to spare") << 20;
    QTest::newRow("100 MiB to spare") << 100;
    QTest::newRow("250 MiB to spare") << 250;
}

// The same, as a user meets it: a valid 30 MB answer in a child process whose address space is
// cut short. Wherever memory runs out, one box says so and the panel has no data.
void TestFaultsAnswers::outOfAddressSpace()
{
    QFETCH(int, headroomMiB);
    if (UnderAddressSanitizer())
        QSKIP("AddressSanitizer's shadow memory needs the whole address space");
    const QStringList findings = RunChildScenario(QStringLiteral("address space %1").arg(headroomMiB), QCoreApplication::applicationFilePath(), {});
    QVERIFY2(!findings.isEmpty(), "the child did not run");
    const QString box = Finding(findings, QStringLiteral("tight: boxes"));
    QCOMPARE(box, FailureBox(QStringLiteral("No hay memoria suficiente para leer la respuesta (30 MB).")));
    QCOMPARE(Finding(findings, QStringLiteral("tight: city")), QString());
    QCOMPARE(Finding(findings, QStringLiteral("tight: temp")), NoValue);
    QCOMPARE(Finding(findings, QStringLiteral("tight: description")), NoData);
    QCOMPARE(Finding(findings, QStringLiteral("whole: boxes")), box);
    QCOMPARE(Finding(findings, QStringLiteral("whole: city")), QStringLiteral("Madrid"));
    QCOMPARE(Finding(findings, QStringLiteral("then: boxes")), box);
    QCOMPARE(Finding(findings, QStringLiteral("then: city")), QStringLiteral("Toledo"));
}

void TestFaultsAnswers::cityDataWithoutData_data()
{
    QTest::addColumn<QByteArray>("city");     // the city search part's answer, HTTP 200
    QTest::addColumn<QByteArray>("forecast"); // the forecast part's answer, HTTP 200
    QTest::addColumn<QStringList>("boxes");
    const QByteArray notFound = R"({"cod":"404","message":"city not found"})";
    const QByteArray badKey = R"({"cod":401,"message":"Invalid API key. Please see https://openweathermap.org/faq#error401 for more info."})";
    QTest::newRow("a city the service does not know")
        << ReadFixture(QStringLiteral("find_count0.json")) << notFound
        << QStringList{QStringLiteral("warning|Warning|No hay ninguna ciudad que coincida con ese c\u00F3digo [nombre,pais].")};
    QTest::newRow("an error answer with a number cod") << badKey << badKey << QStringList();
    QTest::newRow("an error answer with a text cod") << notFound << notFound << QStringList();
}

// City data that finds no city shows no invented data: the panel and the hour list say they have
// none, the service's message shows nowhere, and only an answer that counts no city has a box.
void TestFaultsAnswers::cityDataWithoutData()
{
    QFETCH(QByteArray, city);
    QFETCH(QByteArray, forecast);
    QFETCH(QStringList, boxes);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    const TWindowView before = window.View();
    const int iconRequests = window.RequestsTo("/img/w/");
    window.Server().Enqueue(TScriptedResponse::Json(city));
    window.Server().Enqueue(TScriptedResponse::Json(forecast));

    window.Click("Button2");

    QCOMPARE(window.Boxes(), boxes);
    TWindowView expected = before.WithNoDataPanel().WithNoHours().WithMemo(MemoTextOf(forecast));
    expected.page = 1;
    const TWindowView after = window.View();
    QCOMPARE(after, expected);
    QCOMPARE(window.RequestsTo("/img/w/"), iconRequests);
    ExpectGoodRequestWorks(window);
}

// A temperature far beyond the whole numbers shows what it is, as the panel writes it.
void TestFaultsAnswers::temperatureBeyondTheWholeNumbers()
{
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    window.Server().Enqueue(TScriptedResponse::Json(ForecastWithStep(0, QStringLiteral("temp"), 1e308, true)));
    window.Click("btnProxHoras");
    window.Server().Enqueue(TScriptedResponse::Json(WithTemperature("1e308")));
    window.Click("Button3");

    QCOMPARE(window.Boxes(), QStringList());
    const TWindowView view = window.View();
    QCOMPARE(view.temp, QStringLiteral("1E308 \u00BA"));
    QCOMPARE(view.hours.size(), 16);
    QVERIFY2(view.hours.first().contains(QStringLiteral(" 1E308 \u00BA ")), qPrintable(view.hours.first()));
    QVERIFY2(view.names.value(6).contains(QStringLiteral("1E308 grados")), qPrintable(view.names.value(6)));
}

// ---- Names and descriptions from the network ----------------------------------------------------

void TestFaultsAnswers::namesFromTheNetworkOnOneLine_data()
{
    QTest::addColumn<QString>("text");  // the city's name and every description
    QTest::addColumn<QString>("clean"); // as the views show it, before any cut
    QTest::newRow("line breaks") << QStringLiteral("Villa\nde\r\nArriba") << QStringLiteral("Villa de  Arriba");
    QTest::newRow("line and paragraph separators") << QStringLiteral("Villa\u2028de\u2029Arriba")
                                                   << QStringLiteral("Villa de Arriba");
    QTest::newRow("right-to-left override") << QStringLiteral("Madrid\u202Egnp.exe") << QStringLiteral("Madridgnp.exe");
    QTest::newRow("embedding and isolate left open") << QStringLiteral("\u202BMadrid\u2067gnp.exe")
                                                     << QStringLiteral("Madridgnp.exe");
    QTest::newRow("10000 characters") << QString(10000, u'W') << QString(10000, u'W');
}

// A name or description is one line that reads in the order it was sent, never wider than its
// room: up to the temperature in the panel and in each hour frame. The accessible name of a label
// whose text is cut keeps all of it.
void TestFaultsAnswers::namesFromTheNetworkOnOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, clean);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    ShowTextEverywhere(window, text);

    QCOMPARE(window.Boxes(), QStringList());
    auto *panelTemperature = window.Widget<QLabel>("lblTemp");
    QList<QPair<QLabel *, QLabel *>> labels{{window.Widget<QLabel>("lblCiudad"), panelTemperature},
                                            {window.Widget<QLabel>("lblNuves"), panelTemperature}};
    for (TfrHoras *frame : HourFrames(window.Form()))
        labels.append(qMakePair(frame->lblNuves, frame->lblTemp));
    QCOMPARE(labels.size(), 2 + 16);
    for (const auto &[label, temperature] : std::as_const(labels)) {
        const QString shown = label->text();
        const QString name = label->objectName() + u'/' + label->parentWidget()->objectName();
        QVERIFY2(shown == clean || (shown.endsWith(u'\u2026') && clean.startsWith(shown.chopped(1))), qPrintable(name));
        QCOMPARE(label->accessibleName(), shown == clean ? QString() : clean);
        QVERIFY2(label->geometry().right() < temperature->x(), qPrintable(name));
        QVERIFY2(label->height() < 2 * QFontMetrics(label->font()).height(), qPrintable(name));
    }
    QCOMPARE(window.View().cities.first(), clean + QStringLiteral(", ES"));
    ExpectGoodRequestWorks(window);
}

// ---- Markup from the service -------------------------------------------------------------------

void TestFaultsAnswers::markupIsShownAsText_data()
{
    QTest::addColumn<QString>("markup"); // "PICTURE" stands for the path of a picture of 400 x 400
    QTest::newRow("link") << QStringLiteral("<a href=\"http://brisora-fault.invalid/\">pulse aqu\u00ED</a>");
    // Laid out as a table, this would make a label 30000 pixels wide, far from the width of its
    // characters.
    QTest::newRow("table 30000 pixels wide") << QStringLiteral("<table width=30000><tr><td>nubes</td></tr></table>");
    // The picture exists under this path when the test runs. With a missing file, a label that did
    // load pictures might give no sign of it.
    QTest::newRow("image from a local file") << QStringLiteral("<img src=\"file://PICTURE\">");
    QTest::newRow("bold and a line break") << QStringLiteral("<b>nubes</b><br>dispersas");
}

// Names and descriptions that look like markup are shown exactly as received, as one line of
// text: in the panel, in every hour frame and in the city list.
void TestFaultsAnswers::markupIsShownAsText()
{
    QFETCH(QString, markup);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    const QString picture = window.Root() + QStringLiteral("/imagen.png");
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(IconPng(QSize(400, 400))) > 0);
    file.close();
    markup.replace(QStringLiteral("PICTURE"), picture);
    ShowTextEverywhere(window, markup);

    QCOMPARE(window.Boxes(), QStringList());
    QList<QLabel *> labels{window.Widget<QLabel>("lblCiudad"), window.Widget<QLabel>("lblNuves")};
    for (TfrHoras *frame : HourFrames(window.Form()))
        labels.append(frame->lblNuves);
    QCOMPARE(labels.size(), 2 + 16);
    for (QLabel *label : std::as_const(labels)) {
        // The text, or as much of it as the label has room for and "…"; the accessible name
        // holds the whole of a text that is cut.
        const QString shown = label->text();
        if (shown != markup) {
            QVERIFY2(shown.endsWith(u'\u2026') && markup.startsWith(shown.chopped(1)), qPrintable(shown));
            QCOMPARE(label->accessibleName(), markup);
        }
        // One line as wide as its characters: no link, table, picture or bold type.
        const QFontMetrics metrics(label->font());
        QVERIFY2(qAbs(label->width() - metrics.horizontalAdvance(shown)) <= 4,
                 qPrintable(QStringLiteral("%1 is %2 wide").arg(label->objectName()).arg(label->width())));
        QVERIFY2(label->height() < 2 * metrics.height(), qPrintable(label->objectName()));
    }
    QCOMPARE(window.View().cities.first(), markup + QStringLiteral(", ES"));
}

// ---- Answers whose readable text is too long to show -----------------------------------------

void TestFaultsAnswers::readableTextTooLongToShow_data()
{
    // `document` tells whether the form holds a parsed document afterwards, `start` is what the
    // memo must begin with.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("start"); // of the memo
    // The readable text puts each level on its own line, two blanks further in. At a depth of 500
    // the indentation alone takes up to 1000 characters a line, which is why this shape grows so
    // much.
    const QString deepStart = QStringLiteral("[\n  [\n    [\n      [");
    // Of the test's size limit, each has its document: they hold fewer values than a document may.
    QTest::newRow("500 lists deep") << Shapes[0] << true << deepStart;
    QTest::newRow("a list of numbers") << Shapes[1] << true << QStringLiteral("[\n  0,\n  0,\n");
    QTest::newRow("one long string") << Shapes[2] << true << QStringLiteral("[\n  \"xxxxxxxx");
}

// Answers within the test's size limit whose readable text is far longer than the memo shows:
// the memo shows its start and the line that says the rest is left out, FResponse holds the
// whole answer, and the window goes on, also when a failed request shows the answer again.
void TestFaultsAnswers::readableTextTooLongToShow()
{
    QFETCH(QString, shape);
    QFETCH(bool, document);
    QFETCH(QString, start);
    TFaultWindow &window = *FWindow;
    if (QTest::currentTestFailed())
        return;
    const QByteArray answer = AnswerOfShape(shape, AnswerLimitBytes);
    window.Server().Enqueue(TScriptedResponse::Json(answer));
    window.Click("Button3");

    QCOMPARE(window.Boxes(), QStringList());
    // The line break belongs to the comparison, so the notice has to stand on a line of its own.
    const QString cutLine = u'\n' + ReadableTextCutLine();
    QString memo = window.View().memo;
    QVERIFY2(memo.startsWith(start), qPrintable(memo.left(40)));
    QVERIFY2(memo.endsWith(cutLine), qPrintable(memo.right(100)));
    // Whole lines of the readable text up to the limit, cut inside the last one.
    QVERIFY(memo.size() - cutLine.size() <= MaxReadableLength);
    // The lower bound allows one character for each line break in the memo. Together with the
    // check above it shows that the text was cut at the limit and not well before it.
    QVERIFY(memo.size() - cutLine.size() >= MaxReadableLength - memo.count(u'\n'));
    QCOMPARE(window.Form().LastResponse(), QString::fromLatin1(answer));
    QCOMPARE(window.Form().ParsedAnswer() != nullptr, document);
    // The root of these answers is a list, so the panel finds nothing to read.
    QCOMPARE(window.View().city, QString());
    // Wrapping a word of a million letters at word boundaries would take minutes.
    auto *memoBox = window.Widget<QPlainTextEdit>("mmData");
    QCOMPARE(memoBox->wordWrapMode(), shape == Shapes[2] ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);

    // The failed request brings no new answer. The one before stays in place, and the memo must
    // come out the same, cut line included.
    window.Server().Enqueue(TScriptedResponse::Make(404, "Not Found", {}, {}));
    window.Click("Button3");
    QCOMPARE(window.Boxes(), QStringList{ErrorBox(QStringLiteral("HTTP/1.1 404 Not Found"))});
    QCOMPARE(window.View().memo, memo);
    QCOMPARE(window.Form().LastResponse(), QString::fromLatin1(answer));
    window.Dialogs().boxes.clear();

    ExpectGoodRequestWorks(window);
    // The wrapping chosen for the long string must not outlast it.
    QCOMPARE(memoBox->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The name of the row is also the name of the scenario, which the child uses to build the answer.
void TestFaultsAnswers::largestAnswersInMemory_data()
{
    QTest::addColumn<QString>("shape");
    for (const QString &shape : Shapes)
        QTest::newRow(qPrintable(shape)) << shape;
}

// The same with answers as large as the program's own limit, in a child process whose peak
// resident memory tells what one answer costs at most.
void TestFaultsAnswers::largestAnswersInMemory()
{
    QFETCH(QString, shape);
    // The child is this same program without arguments; the environment variable alone makes
    // main() take the other path.
    const QStringList findings = RunChildScenario(shape, QCoreApplication::applicationFilePath(), {});
    QVERIFY2(!findings.isEmpty(), "the child did not run");
    const QString notFound = ErrorBox(QStringLiteral("HTTP/1.1 404 Not Found"));
    // The longest memo possible: the text up to the limit, a line break and the notice.
    const qint64 cutLength = MaxReadableLength + 1 + ReadableTextCutLine().size();
    // The first memo length is compared with itself, because its value is judged by the bound
    // below; the second must be equal to it. At the program's own limit only the long string has a
    // document, since the other two shapes hold too many values for one. At the smaller limit of
    // the test above all three have one.
    QCOMPARE(findings.mid(0, 10),
             (QStringList{QStringLiteral("shown: boxes="), QStringLiteral("shown: memo-cut=yes"),
                          QStringLiteral("shown: memo-length=%1").arg(Finding(findings, QStringLiteral("shown: memo-length"))),
                          QStringLiteral("shown: response-whole=yes"),
                          QStringLiteral("shown: document=%1").arg(shape == Shapes[2] ? "yes" : "no"),
                          QStringLiteral("again: boxes=") + notFound, QStringLiteral("again: memo-cut=yes"),
                          QStringLiteral("again: memo-length=%1").arg(Finding(findings, QStringLiteral("shown: memo-length"))),
                          QStringLiteral("again: response-whole=yes"),
                          QStringLiteral("again: document=%1").arg(shape == Shapes[2] ? "yes" : "no")}));
    QVERIFY(Finding(findings, QStringLiteral("shown: memo-length")).toLongLong() <= cutLength);
    // The boxes of the child's whole run, so this also proves that the good request added none.
    QCOMPARE(Finding(findings, QStringLiteral("then: boxes")), notFound);
    QCOMPARE(Finding(findings, QStringLiteral("then: city")), QStringLiteral("Toledo"));

    const qint64 answerBytes = Finding(findings, QStringLiteral("answer-bytes")).toLongLong();
    const qint64 before = Finding(findings, QStringLiteral("before-kib")).toLongLong();
    const qint64 peak = Finding(findings, QStringLiteral("peak-kib")).toLongLong();
    qInfo("%s, %lld bytes: resident %lld KiB before the request, peak %lld KiB", qPrintable(shape), answerBytes,
          before, peak);
    // Filled() may end a byte short of the limit when one more element does not fit, so a few
    // bytes less are accepted. An answer much smaller would make the memory figures meaningless.
    QVERIFY(answerBytes > TServiceSettings().maxAnswerBytes - 4 && answerBytes <= TServiceSettings().maxAnswerBytes);
    // Placed after the checks of the content, which hold under AddressSanitizer too; only the
    // memory figures are left out.
    if (UnderAddressSanitizer())
        QSKIP("resident memory under AddressSanitizer says nothing of the program's own");
    // Unknown memory is reported as -1 and an absent finding reads as 0. Either would make the
    // difference below worthless.
    QVERIFY(before > 0 && peak > 0);
    // Both figures are in KiB, so 512 * 1024 is 512 MiB.
    QVERIFY2(peak - before < 512 * 1024, "one answer took more than 512 MiB");
}

// Texts far longer than a label shows are not remembered once replaced: round after round of
// them, the peak memory stays where the first rounds put it.
void TestFaultsAnswers::longDescriptionsLeaveNothingBehind()
{
    const QStringList findings = RunChildScenario(QStringLiteral("long descriptions"), QCoreApplication::applicationFilePath(), {});
    QVERIFY2(!findings.isEmpty(), "the child did not run");
    // The first frame's text starts with the round, a blank, the step number 0 and a blank, as in
    // "1 0 ", which makes four characters more than the filling: 262148.
    const QString length = QString::number(LongDescriptionLength + 4);
    for (int round = 1; round <= LongDescriptionRounds; ++round)
        QCOMPARE(Finding(findings, QStringLiteral("round %1: frames").arg(round)), QStringLiteral("16 first=") + length);
    // Tells two things: no box was shown in any round, and the child came to its end, because a
    // crash would have put a "child-exit" line last.
    QCOMPARE(findings.last(), QStringLiteral("boxes="));
    // Starts from round 2 in the comparison below, so that what the first rounds set up once does
    // not count as growth.
    const auto peak = [&](int round) { return Finding(findings, QStringLiteral("round %1: peak-kib").arg(round)).toLongLong(); };
    qInfo("peak resident memory after round 2: %lld KiB, after round %d: %lld KiB", peak(2), LongDescriptionRounds,
          peak(LongDescriptionRounds));
    if (UnderAddressSanitizer())
        QSKIP("resident memory under AddressSanitizer says nothing of the program's own");
    // Each round shows 8 MiB of descriptions; kept, they would add that much each time.
    QVERIFY2(peak(LongDescriptionRounds) - peak(2) < 12 * 1024, "the long descriptions stay in memory");
}

// After a large answer has been shown, the resident memory is what the kept answer, its
// document and the views need; answer after answer does not raise it.
void TestFaultsAnswers::memoryComesBackAfterLargeAnswers()
{
    const QStringList findings = RunChildScenario(QStringLiteral("repeated large forecasts"), QCoreApplication::applicationFilePath(), {});
    QVERIFY2(!findings.isEmpty(), "the child did not run");
    QCOMPARE(Finding(findings, QStringLiteral("boxes")), QString());
    const auto kib = [&](const QString &key) { return Finding(findings, key).toLongLong(); };
    QStringList rounds;
    for (int round = 1; round <= LargeForecastRounds; ++round) {
        QCOMPARE(Finding(findings, QStringLiteral("round %1: frames").arg(round)), QStringLiteral("16"));
        rounds << QString::number(kib(QStringLiteral("round %1: kib").arg(round)) / 1024);
    }
    qInfo("%d forecasts of 10 MB: resident %lld MiB before, after each %s MiB; peak %lld MiB",
          LargeForecastRounds, kib(QStringLiteral("before-kib")) / 1024, qPrintable(rounds.join(QStringLiteral(", "))),
          kib(QStringLiteral("peak-kib")) / 1024);
    if (UnderAddressSanitizer())
        QSKIP("resident memory under AddressSanitizer says nothing of the program's own");
    // The first rounds leave the heap's own bookkeeping and scattered free blocks behind (some
    // 7 MiB over five rounds), after which it stays level.
    const qint64 settled = kib(QStringLiteral("round %1: kib").arg(LargeForecastRounds / 2));
    const qint64 last = kib(QStringLiteral("round %1: kib").arg(LargeForecastRounds));
    // The answer as text (20 MiB), its document and the frames need some 45 MiB.
    QVERIFY2(last - kib(QStringLiteral("before-kib")) < 64 * 1024, "the large answers leave too much resident");
    QVERIFY2(last - settled < 8 * 1024, "each large answer raises the resident memory");
}

// The application object comes first because a child opens a window too. The child branch comes
// before the tests, so that a child prints nothing but its findings and does not start children of
// its own.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!ChildScenario().isEmpty())
        return RunChild();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFaultsAnswers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_faults_answers.moc"
