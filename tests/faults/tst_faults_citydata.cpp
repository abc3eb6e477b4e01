// The two requests of "Obtener datos de una ciudad" are in flight together: whichever answer comes
// first, and whatever each is (an answer, an error status, silence, a refused connection), the
// window takes them up in the command's order.

#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace Faults;

namespace {

const QString StallMessage = QStringLiteral("El servidor dej\u00F3 de responder durante 1 s.");

} // namespace

class TestFaultsCityData : public QObject {
    Q_OBJECT

private slots:
    void init() { FWindow = std::make_unique<TFaultWindow>(); }
    void cleanup() { FWindow.reset(); }

    void cityDataAnswersTakenUpInOrder_data();
    void cityDataAnswersTakenUpInOrder();

private:
    std::unique_ptr<TFaultWindow> FWindow;
};

namespace {

// One answer of the city data command's two, as the server gives it to the first request of
// its path, `delayMs` after the request came.
struct TCityDataAnswer {
    QString name;
    std::function<TScriptedResponse(TFaultWindow &)> make;
    QString box; // the box it shows, empty when none
};

TScriptedResponse Delayed(TScriptedResponse response, int delayMs)
{
    response.delayMs = delayMs;
    return response;
}

// What the command leaves: its boxes, what the window shows, the answer stored.
struct TCityDataOutcome {
    QStringList boxes;
    TWindowView view;
    QString response;
};

TCityDataOutcome RunCityData(TFaultWindow &window, const TCityDataAnswer &find, int findDelayMs,
                             const TCityDataAnswer &forecast, int forecastDelayMs)
{
    window.Server().EnqueueFor("/data/2.5/find", Delayed(find.make(window), findDelayMs));
    window.Server().EnqueueFor("/data/2.5/forecast", Delayed(forecast.make(window), forecastDelayMs));
    window.Click("Button2");
    return {window.Boxes(), window.View(), window.Form().LastResponse()};
}

} // namespace

Q_DECLARE_METATYPE(TCityDataAnswer)

void TestFaultsCityData::cityDataAnswersTakenUpInOrder_data()
{
    QTest::addColumn<TCityDataAnswer>("find");
    QTest::addColumn<TCityDataAnswer>("forecast");

    const auto json = [](const QByteArray &body) {
        return [body](TFaultWindow &) { return TScriptedResponse::Json(body); };
    };
    const auto status = [](int code, const QByteArray &reason) {
        return [code, reason](TFaultWindow &) {
            return TScriptedResponse::Json(R"({"cod":)" + QByteArray::number(code) + R"(,"message":"no"})", code, reason);
        };
    };
    const TCityDataAnswer cities{QStringLiteral("cities"), json(CitiesAnswer()), {}};
    const TCityDataAnswer hours{QStringLiteral("forecast"), json(ForecastAnswer()), {}};
    const TCityDataAnswer notFound{QStringLiteral("404"), status(404, "Not Found"),
                                   ErrorBox(QStringLiteral("HTTP/1.1 404 Not Found"))};
    const TCityDataAnswer refusedKey{QStringLiteral("401"), status(401, "Unauthorized"),
                                     ErrorBox(QStringLiteral("HTTP/1.1 401 Unauthorized"))};
    const TCityDataAnswer silent{QStringLiteral("no answer"),
                                 [](TFaultWindow &) {
                                     TScriptedResponse silence;
                                     silence.neverAnswer = true;
                                     return silence;
                                 },
                                 ErrorBox(StallMessage)};
    const TCityDataAnswer refused{QStringLiteral("connection refused"),
                                  [](TFaultWindow &window) {
                                      return TScriptedResponse::Redirect(
                                          302, window.RefusingPort().BaseUrl().toLatin1() + "/data/2.5/x");
                                  },
                                  ErrorBox(QStringLiteral("Socket Error # 111\nConnection refused"))};

    const QList<QPair<TCityDataAnswer, TCityDataAnswer>> pairs{
        {cities, hours},
        {notFound, hours},
        {cities, notFound},
        {notFound, notFound},
        {refusedKey, hours},
        {refusedKey, refusedKey},
        {silent, hours},
        {cities, silent},
        {refused, hours},
        {cities, refused},
        {refused, silent},
    };
    for (const auto &[find, forecast] : pairs)
        QTest::newRow(qPrintable(QStringLiteral("find ") + find.name + QStringLiteral(", forecast ") + forecast.name))
            << find << forecast;
}

// The two requests of "Obtener datos de una ciudad" go out together, but the window takes their
// answers up in the command's order whichever comes first: the city search's box before the
// forecast's, and the same window, memo and stored answer as when each answer comes at once.
void TestFaultsCityData::cityDataAnswersTakenUpInOrder()
{
    QFETCH(TCityDataAnswer, find);
    QFETCH(TCityDataAnswer, forecast);
    QStringList boxes;
    for (const TCityDataAnswer *answer : {&find, &forecast})
        if (!answer->box.isEmpty())
            boxes.append(answer->box);

    const TCityDataOutcome atOnce = RunCityData(*FWindow, find, 0, forecast, 0);
    QCOMPARE(atOnce.boxes, boxes);
    QCOMPARE(atOnce.view.page, 1);
    if (forecast.box.isEmpty())
        QCOMPARE(atOnce.response.toUtf8(), ForecastAnswer());
    else if (find.box.isEmpty())
        QCOMPARE(atOnce.response.toUtf8(), CitiesAnswer());
    else
        QCOMPARE(atOnce.response, QString());
    QCOMPARE(atOnce.view.memo, MemoTextOf(atOnce.response));
    if (find.box.isEmpty())
        QCOMPARE(atOnce.view.city, QStringLiteral("Valencia"));

    for (const auto &[findDelay, forecastDelay] : {std::pair{300, 0}, std::pair{0, 300}}) {
        TFaultWindow window;
        const TCityDataOutcome delayed = RunCityData(window, find, findDelay, forecast, forecastDelay);
        QCOMPARE(delayed.boxes, atOnce.boxes);
        QCOMPARE(delayed.view, atOnce.view);
        QCOMPARE(delayed.response, atOnce.response);
        QCOMPARE(window.RequestsTo("/data/2.5/find"), 1);
        QCOMPARE(window.RequestsTo("/data/2.5/forecast"), 1);
    }
}

QTEST_MAIN(TestFaultsCityData)
#include "tst_faults_citydata.moc"
