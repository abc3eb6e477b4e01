// The window while an answer is awaited: input is held until the command ends, one command runs
// at a time, Esc gives the waiting transfer up and closing the window ends the command quietly.
// Input goes in at the window, as the platform delivers the user's.
#include "tests/faults/FaultHarness.h"

#include "app/hours/FrameHoras.h"
#include "app/texts/ViewTexts.h"
#include "app/window/UMain.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Faults;

namespace {

// Far beyond any wait here: only Esc, a close or a release ends the transfers that never answer.
constexpr int PatientStallLimitMs = 120000;

TFaultWindow::TOptions Patient()
{
    TFaultWindow::TOptions options;
    options.stallLimitMs = PatientStallLimitMs;
    options.transferLimitMs = PatientStallLimitMs;
    return options;
}

// An answer the server holds back until Release(), or for good.
TScriptedResponse HeldBack(TScriptedResponse response)
{
    response.untilReleased = true;
    return response;
}

TScriptedResponse NeverAnswered()
{
    TScriptedResponse response;
    response.neverAnswer = true;
    return response;
}

// Runs `action` from the event loop once `ready` holds, while the window waits for an answer.
class TDuringTheWait {
public:
    TDuringTheWait(std::function<bool()> ready, std::function<void()> action)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this, ready = std::move(ready), action = std::move(action)] {
            if (!ready())
                return;
            FTimer.stop();
            action();
            FDone = true;
        });
        FTimer.start(1);
    }
    bool Done() const { return FDone; }

private:
    QTimer FTimer;
    bool FDone = false;
};

// True once the server has had `count` requests in all.
std::function<bool()> Requests(TFaultWindow &window, int count)
{
    return [&window, count] { return window.Server().RequestCount() >= count; };
}

QWindow *WindowOf(TFaultWindow &window)
{
    return window.Form().windowHandle();
}

// A click at the centre of a control, delivered to the window as the mouse's is.
void ClickAt(TFaultWindow &window, const char *name)
{
    QWidget *control = window.Widget(name);
    QTest::mouseClick(WindowOf(window), Qt::LeftButton, {}, control->mapTo(&window.Form(), control->rect().center()));
}

void PressKey(TFaultWindow &window, Qt::Key key)
{
    QTest::keyClick(WindowOf(window), key);
}

QByteArray RequestTarget(const QByteArray &requestLine)
{
    return requestLine.split(' ').value(1);
}

QList<QByteArray> DataRequestTargets(TScriptedHttpServer &server)
{
    QList<QByteArray> targets;
    for (const QByteArray &line : server.RequestLines())
        if (line.contains(" /data/"))
            targets.append(RequestTarget(line));
    return targets;
}

// The requests that go out together, in no order of theirs.
QList<QByteArray> Sorted(QList<QByteArray> targets)
{
    std::sort(targets.begin(), targets.end());
    return targets;
}

const QString CancelledBox = ErrorBox(QStringLiteral("Operación cancelada."));

// Counts the Esc presses that reach a control.
class TEscapeCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++presses;
        return false;
    }
};

} // namespace

class TestFaultsWaiting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inputDuringTheWaitIsHandledAfterTheCommandInOrder();
    void clickDuringTheWaitOutlastsTheClickOnABox_data();
    void clickDuringTheWaitOutlastsTheClickOnABox();
    void commandAskedForDuringTheWaitRunsAfterTheFirst_data();
    void commandAskedForDuringTheWaitRunsAfterTheFirst();
    void escapeGivesUpTheWaitingRequest();
    void escapeKeepsTheEmptyCityListsNotice();
    void escapeGivesUpTheWholeCommand_data();
    void escapeGivesUpTheWholeCommand();
    void escapeShowsTheKeptPicturesWithoutTheCache();
    void pageOfTheCurrentConditionsIsInFrontBetweenTheRequests_data();
    void pageOfTheCurrentConditionsIsInFrontBetweenTheRequests();
    void closingDuringTheWaitEndsTheCommandQuietly();
    void closingDuringTheCancelsBoxEndsTheCommandQuietly();

private:
    std::unique_ptr<TFaultWindow> FWindow;
};

void TestFaultsWaiting::init()
{
    FWindow = std::make_unique<TFaultWindow>(Patient());
}

void TestFaultsWaiting::cleanup()
{
    FWindow.reset();
}

void TestFaultsWaiting::inputDuringTheWaitIsHandledAfterTheCommandInOrder()
{
    TFaultWindow &window = *FWindow;
    auto *city = window.Widget<QLineEdit>("edtCiudad");
    window.Server().Enqueue(HeldBack(TScriptedResponse::Json(CitiesAnswer())));

    QString textDuringTheWait;
    QWidget *focusDuringTheWait = nullptr;
    TDuringTheWait during(Requests(window, 1), [&] {
        // A click into the city box, then a key: after the search, the list has the focus.
        QTest::mouseClick(WindowOf(window), Qt::LeftButton, {},
                          city->mapTo(&window.Form(), QPoint(city->width() - 4, city->height() / 2)));
        QTest::keyClick(WindowOf(window), Qt::Key_Z);
        textDuringTheWait = city->text();
        focusDuringTheWait = window.Form().focusWidget();
        window.Server().Release();
    });
    ClickAt(window, "btnBuscarCiudad");

    QVERIFY(during.Done());
    QCOMPARE(textDuringTheWait, QStringLiteral("Vallclara,ES"));
    QCOMPARE(focusDuringTheWait, window.Widget("btnBuscarCiudad"));
    QCOMPARE(window.View().cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
    // The list took the focus at the end of the search; the click then gave it to the city box,
    // which took the key.
    QTRY_COMPARE(city->text(), QStringLiteral("Vallclara,ESz"));
    QCOMPARE(window.Form().focusWidget(), city);
    QCOMPARE(window.Boxes(), QStringList());
    QCOMPARE(window.RequestsTo("/data/2.5/find"), 1);
}

void TestFaultsWaiting::clickDuringTheWaitOutlastsTheClickOnABox_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("status"); // of the answer awaited: its code and reason
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("box");
    QTest::newRow("error box of a 503") << QByteArray("btnProxHoras") << QByteArray("503 Service Unavailable")
                                        << QByteArray(R"({"cod":503,"message":"busy"})")
                                        << ErrorBox(QStringLiteral("HTTP/1.1 503 Service Unavailable"));
    QTest::newRow("warning box of no city found")
        << QByteArray("Button2") << QByteArray("200 OK") << ReadFixture(QStringLiteral("find_count0.json"))
        << QStringLiteral("warning|Warning|No hay ninguna ciudad que coincida con ese c\u00F3digo [nombre,pais].");
}

// A click made during the wait, then a box, answered with a click of its own in another window:
// the held click still lands on its button once the command has ended.
void TestFaultsWaiting::clickDuringTheWaitOutlastsTheClickOnABox()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, box);
    TFaultWindow &window = *FWindow;
    window.Server().Enqueue(HeldBack(TScriptedResponse::Json(body, status.left(3).toInt(), status.mid(4))));

    // Where the box would be: a window of its own, clicked as the user clicks its button.
    QWidget boxWindow;
    boxWindow.setGeometry(window.Form().geometry().center().x() - 100, window.Form().geometry().center().y() - 50, 200, 100);
    window.Dialogs().onBox = [&](const TBox &) {
        boxWindow.show();
        QTest::mouseClick(boxWindow.windowHandle(), Qt::LeftButton, {}, QPoint(150, 80));
        boxWindow.hide();
    };
    TDuringTheWait during(Requests(window, 1), [&] {
        ClickAt(window, "btnBuscarCiudad");
        window.Server().Release();
    });
    ClickAt(window, button.constData());
    window.Dialogs().onBox = nullptr;

    QVERIFY(during.Done());
    QCOMPARE(window.Boxes().value(0), box);
    QTRY_COMPARE(window.RequestsTo("/data/2.5/find?&q=Vallclara,ES&type=like"), 1);
    QTRY_COMPARE(window.View().page, 3);
    QCOMPARE(window.View().cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
}

void TestFaultsWaiting::commandAskedForDuringTheWaitRunsAfterTheFirst_data()
{
    QTest::addColumn<std::function<void(TFaultWindow &)>>("askForTheSearch");
    QTest::newRow("click on its button")
        << std::function<void(TFaultWindow &)>([](TFaultWindow &window) { ClickAt(window, "btnBuscarCiudad"); });
    QTest::newRow("Enter in the city box") << std::function<void(TFaultWindow &)>([](TFaultWindow &window) {
        window.Widget("edtCiudad")->setFocus();
        PressKey(window, Qt::Key_Return);
    });
    // As an accessibility tool presses a button: no input event at all.
    QTest::newRow("button pressed from code") << std::function<void(TFaultWindow &)>(
        [](TFaultWindow &window) { window.Widget<QPushButton>("btnBuscarCiudad")->click(); });
}

void TestFaultsWaiting::commandAskedForDuringTheWaitRunsAfterTheFirst()
{
    QFETCH(std::function<void(TFaultWindow &)>, askForTheSearch);
    TFaultWindow &window = *FWindow;
    window.Server().EnqueueFor("/data/2.5/find", HeldBack(TScriptedResponse::Json(CitiesAnswer())));

    int requestsDuringTheWait = -1;
    TDuringTheWait during(Requests(window, 2), [&] {
        askForTheSearch(window);
        requestsDuringTheWait = window.Server().RequestCount();
        window.Server().Release();
    });
    ClickAt(window, "Button2");

    QVERIFY(during.Done());
    // The city data command's two requests, sent together, and nothing of the search yet.
    QCOMPARE(requestsDuringTheWait, 2);
    // The city data command to its end, then the search.
    const QByteArray query = "?&q=Vallclara,ES";
    const QByteArray key = "&APPID=" + FakeKey.toLatin1();
    const QList<QByteArray> together{"/data/2.5/find" + query + "&units=metric&lang=es" + key,
                                     "/data/2.5/forecast" + query + "&units=metric&lang=es" + key};
    QTRY_COMPARE(DataRequestTargets(window.Server()).size(), 3);
    QCOMPARE(Sorted(DataRequestTargets(window.Server()).mid(0, 2)), together);
    QCOMPARE(DataRequestTargets(window.Server()).at(2), "/data/2.5/find" + query + "&type=like" + key);
    QTRY_COMPARE(window.View().page, 3);
    const TWindowView view = window.View();
    QCOMPARE(view.cities, (QStringList{QStringLiteral("Valencia, ES"), QStringLiteral("Valencia, VE")}));
    QCOMPARE(view.hours.size(), 16);
    QCOMPARE(view.city, QStringLiteral("Valencia"));
    QCOMPARE(window.Boxes(), QStringList());
}

void TestFaultsWaiting::escapeGivesUpTheWaitingRequest()
{
    TFaultWindow &window = *FWindow;
    window.ShowEarlierData();
    const TWindowView earlier = window.View();
    window.Server().Enqueue(NeverAnswered());

    TDuringTheWait during(Requests(window, window.Server().RequestCount() + 1),
                          [&] { PressKey(window, Qt::Key_Escape); });
    window.Click("Button3");

    QVERIFY(during.Done());
    QCOMPARE(window.Boxes(), QStringList{CancelledBox});
    QCOMPARE(window.View(), earlier);
    ExpectGoodRequestWorks(window);

    // With no command running, Esc reaches the control with the focus as before.
    TEscapeCounter counter;
    QWidget *focus = window.Form().focusWidget();
    QVERIFY(focus);
    focus->installEventFilter(&counter);
    PressKey(window, Qt::Key_Escape);
    QCOMPARE(counter.presses, 1);
    QCOMPARE(window.Boxes().size(), 1);
}

// A search given up leaves an empty list as it was: saying that it has no city to show.
void TestFaultsWaiting::escapeKeepsTheEmptyCityListsNotice()
{
    TFaultWindow &window = *FWindow;
    window.Server().Enqueue(TScriptedResponse::Json(Replaced(CitiesAnswer(), "\"count\": 2", "\"count\": 0")));
    window.Click("btnBuscarCiudad");
    const TWindowView earlier = window.View();
    QVERIFY(earlier.cities.isEmpty());
    QVERIFY(earlier.noCitiesNotice);
    window.Server().Enqueue(NeverAnswered());

    TDuringTheWait during(Requests(window, window.Server().RequestCount() + 1),
                          [&] { PressKey(window, Qt::Key_Escape); });
    window.Click("btnBuscarCiudad");

    QVERIFY(during.Done());
    QCOMPARE(window.Boxes(), QStringList{CancelledBox});
    QCOMPARE(window.View(), earlier);
}

void TestFaultsWaiting::escapeGivesUpTheWholeCommand_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("held");         // the request that is never answered
    QTest::addColumn<QList<QByteArray>>("asked"); // the data requests the command made, sorted
    QTest::addColumn<QString>("memo");            // "pending": its text still to be made; "edited": on screen, typed into

    const QList<QByteArray> findOnly{"/data/2.5/find"};
    const QList<QByteArray> findAndForecast{"/data/2.5/find", "/data/2.5/forecast"};
    // The forecast goes out with the city search, and is given up with it.
    QTest::newRow("city data, during the city search") << QByteArray("Button2") << QByteArray("/data/2.5/find")
                                                       << findAndForecast << QStringLiteral("pending");
    QTest::newRow("city data, during the forecast") << QByteArray("Button2") << QByteArray("/data/2.5/forecast")
                                                    << findAndForecast << QStringLiteral("pending");
    QTest::newRow("city data, during the forecast, memo edited on screen")
        << QByteArray("Button2") << QByteArray("/data/2.5/forecast") << findAndForecast << QStringLiteral("edited");
    QTest::newRow("city data, during the panel's icon") << QByteArray("Button2") << QByteArray("/img/w/50n.png")
                                                        << findAndForecast << QStringLiteral("pending");
    QTest::newRow("city data, during an hour frame's icon") << QByteArray("Button2") << QByteArray("/img/w/50d.png")
                                                            << findAndForecast << QStringLiteral("pending");
    QTest::newRow("next hours, during an hour frame's icon")
        << QByteArray("btnProxHoras") << QByteArray("/img/w/50d.png") << QList<QByteArray>{"/data/2.5/forecast"}
        << QStringLiteral("edited");
    QTest::newRow("current weather by city, during its request")
        << QByteArray("Button3") << QByteArray("/data/2.5/weather") << QList<QByteArray>{"/data/2.5/weather"}
        << QStringLiteral("pending");
    QTest::newRow("city search, during its request") << QByteArray("btnBuscarCiudad") << QByteArray("/data/2.5/find")
                                                     << findOnly << QStringLiteral("edited");
    // By then the command has replaced the answer twice, the panel and its icon, fifteen hour
    // frames with their icons, the chart, and the page in front of the typed memo.
    QTest::newRow("city data, during the last hour frame's icon, every view it shows changed")
        << QByteArray("Button2") << QByteArray("/img/w/11n.png") << findAndForecast << QStringLiteral("edited");
}

// Esc during any transfer of a command gives up the whole command: one box, no further request,
// the window as it was before the command (panel, hour frames, chart, memo, list, page), and no
// partial file in the icon cache.
void TestFaultsWaiting::escapeGivesUpTheWholeCommand()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, held);
    QFETCH(QList<QByteArray>, asked);
    QFETCH(QString, memo);
    TFaultWindow &window = *FWindow;
    window.ShowEarlierData();
    if (QTest::currentTestFailed())
        return;
    // Codes not in the cache yet where the command meets an icon: the panel's in the city answer,
    // and the sixth and the last hour's in the forecast.
    window.Server().Route("/data/2.5/find", TScriptedResponse::Json(Replaced(CitiesAnswer(), "\"icon\": \"02d\"", "\"icon\": \"50n\"")));
    QByteArray forecast = ForecastAnswer();
    qsizetype at = -1;
    for (int step = 0; step <= 5; ++step)
        at = forecast.indexOf("\"icon\":\"", at + 1);
    forecast.replace(at + 8, 3, "50d");
    for (int step = 6; step < ShownForecastSteps; ++step)
        at = forecast.indexOf("\"icon\":\"", at + 1);
    forecast.replace(at + 8, 3, "11n");
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(forecast));
    if (memo == QLatin1String("edited")) {
        window.Widget<QTabWidget>("pcResult")->setCurrentIndex(2);
        window.Widget<QPlainTextEdit>("mmData")->setPlainText(QStringLiteral("escrito a mano"));
    } else {
        // The earlier answer again: the memo's page is hidden, so its text is still to be made.
        window.Click("Button3");
    }
    TWindowView earlier = window.View();
    if (memo != QLatin1String("edited")) {
        window.Click("Button3");
        earlier.memo = MemoTextOf(WeatherAnswer());
    }
    const QString response = window.Form().LastResponse();
    const QStringList icons = QDir(window.IconFolder()).entryList(QDir::Files | QDir::Hidden);
    const QList<QByteArray> askedBefore = DataRequestTargets(window.Server());
    window.Server().Route(held, NeverAnswered());
    const int heldBefore = window.RequestsTo(held);

    TDuringTheWait during([&] { return window.RequestsTo(held) == heldBefore + 1; },
                          [&] { PressKey(window, Qt::Key_Escape); });
    window.Click(button.constData());

    QVERIFY(during.Done());
    QCOMPARE(window.Boxes(), QStringList{CancelledBox});
    QCOMPARE(window.View(), earlier);
    QCOMPARE(window.Form().LastResponse(), response);
    QList<QByteArray> paths;
    for (const QByteArray &target : DataRequestTargets(window.Server()).mid(askedBefore.size()))
        paths.append(target.left(target.indexOf('?')));
    QCOMPARE(Sorted(paths), asked);
    // Icons downloaded whole before the Esc stay; nothing half-written does.
    const QStringList fetchedWhole = held == "/img/w/11n.png" ? QStringList{QStringLiteral("50n.png"), QStringLiteral("50d.png")}
                                                              : QStringList{QStringLiteral("50n.png")};
    for (const QString &file : QDir(window.IconFolder()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(icons.contains(file) || fetchedWhole.contains(file), qPrintable(file));
    if (held.startsWith("/img/w/"))
        QVERIFY(!QFileInfo::exists(window.IconFolder() + held.mid(6)));
    for (const TfrHoras *frame : HourFrames(window.Form()))
        QVERIFY(frame->lblNuves->text() != QLatin1String("lblNuves") && frame->lblDia->text() != QLatin1String("..."));

    window.Server().Route("/data/2.5/find", TScriptedResponse::Json(CitiesAnswer()));
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastAnswer()));
    window.Server().Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng()));
    window.Dialogs().boxes.clear();
    ExpectGoodRequestWorks(window);
}

// The hour frames made again after a give-up show the pictures they showed, decoded before:
// nothing is fetched or read for them, even with the icon cache emptied in between.
void TestFaultsWaiting::escapeShowsTheKeptPicturesWithoutTheCache()
{
    TFaultWindow &window = *FWindow;
    window.ShowEarlierData();
    if (QTest::currentTestFailed())
        return;
    const TWindowView earlier = window.View();
    const auto pictures = [&window] {
        QList<QImage> shown{window.Widget<QLabel>("imgTiempo")->pixmap().toImage()};
        for (const TfrHoras *frame : HourFrames(window.Form()))
            shown.append(frame->imgTiempo->pixmap().toImage());
        return shown;
    };
    const QList<QImage> earlierPictures = pictures();
    QDir cache(window.IconFolder());
    for (const QString &file : cache.entryList(QDir::Files | QDir::Hidden))
        QVERIFY(cache.remove(file));
    // The last hour's icon is never answered: by then every other icon has been fetched again.
    QByteArray forecast = ForecastAnswer();
    qsizetype at = -1;
    for (int step = 0; step < ShownForecastSteps; ++step)
        at = forecast.indexOf("\"icon\":\"", at + 1);
    forecast.replace(at + 8, 3, "11n");
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(forecast));
    window.Server().Route("/img/w/11n.png", NeverAnswered());

    int iconRequestsAtTheEscape = -1;
    TDuringTheWait during([&] { return window.RequestsTo("/img/w/11n.png") == 1; }, [&] {
        iconRequestsAtTheEscape = window.RequestsTo("/img/w/");
        PressKey(window, Qt::Key_Escape); });
    window.Click("Button2");

    QVERIFY(during.Done());
    QCOMPARE(window.Boxes(), QStringList{CancelledBox});
    QCOMPARE(window.View(), earlier);
    QCOMPARE(window.RequestsTo("/img/w/"), iconRequestsAtTheEscape);
    QCOMPARE(pictures(), earlierPictures);
}

void TestFaultsWaiting::pageOfTheCurrentConditionsIsInFrontBetweenTheRequests_data()
{
    QTest::addColumn<bool>("answerAwaited");
    // The page the city data command makes active is brought to the front when the window next
    // handles events: while the forecast is awaited, and before the box of a forecast that failed.
    QTest::newRow("while the forecast is awaited") << true;
    QTest::newRow("behind the box of a failed forecast") << false;
}

void TestFaultsWaiting::pageOfTheCurrentConditionsIsInFrontBetweenTheRequests()
{
    QFETCH(bool, answerAwaited);
    TFaultWindow &window = *FWindow;
    window.ShowEarlierData();
    auto *pages = window.Widget<QTabWidget>("pcResult");
    // The page on screen, or -1 when the active one is not shown.
    const auto pageInFront = [pages] { return pages->currentWidget()->isVisible() ? pages->currentIndex() : -1; };
    if (answerAwaited)
        window.Server().Route("/data/2.5/forecast", HeldBack(TScriptedResponse::Json(ForecastAnswer())));
    else
        window.Server().Route("/data/2.5/forecast", TScriptedResponse::Make(404, "Not Found", {}, {}));

    QList<int> pagesAtTheBoxes;
    window.Dialogs().onBox = [&](const TBox &) { pagesAtTheBoxes.append(pageInFront()); };
    int pageDuringTheWait = -1;
    TDuringTheWait during([&] { return window.RequestsTo("/data/2.5/forecast") == 2; }, [&] {
        pageDuringTheWait = pageInFront();
        window.Server().Release(); });
    ClickAt(window, "Button2");
    window.Dialogs().onBox = nullptr;

    QCOMPARE(window.View().city, QStringLiteral("Valencia"));
    QCOMPARE(pageInFront(), 1);
    if (answerAwaited) {
        QVERIFY(during.Done());
        QCOMPARE(pageDuringTheWait, 0);
        QCOMPARE(window.Boxes(), QStringList());
        QCOMPARE(window.View().hours.size(), 16);
    } else {
        // The failed forecast's box is shown over the current conditions; the hours page then
        // says that the city answer, read again, holds no forecast.
        QCOMPARE(window.Boxes(), QStringList{ErrorBox(QStringLiteral("HTTP/1.1 404 Not Found"))});
        QCOMPARE(pagesAtTheBoxes, QList<int>{0});
        QCOMPARE(window.View().hours, QStringList());
        QVERIFY(window.View().noHoursNotice);
    }
}

void TestFaultsWaiting::closingDuringTheWaitEndsTheCommandQuietly()
{
    TFaultWindow &window = *FWindow;
    window.Server().EnqueueFor("/data/2.5/find", NeverAnswered());

    TDuringTheWait during(Requests(window, 2), [&] {
        // What a window manager's close button does.
        WindowOf(window)->close();
    });
    ClickAt(window, "Button2");

    QVERIFY(during.Done());
    QVERIFY(!window.Form().isVisible());
    // Neither the cancelled request nor anything after it shows a box, and nothing more is fetched
    // than the forecast that went out with the city search: no icon, no forecast again.
    QCOMPARE(window.Boxes(), QStringList());
    QCOMPARE(window.Server().RequestCount(), 2);
    QCOMPARE(window.RequestsTo("/data/2.5/forecast"), 1);
}

// Esc, then the window closed while the cancel's box is up: the window goes when the box is
// answered, and nothing follows it.
void TestFaultsWaiting::closingDuringTheCancelsBoxEndsTheCommandQuietly()
{
    TFaultWindow &window = *FWindow;
    window.Server().EnqueueFor("/data/2.5/find", NeverAnswered());
    window.Dialogs().onBox = [&](const TBox &) { window.Form().close(); };

    TDuringTheWait during(Requests(window, 2), [&] { PressKey(window, Qt::Key_Escape); });
    ClickAt(window, "Button2");
    window.Dialogs().onBox = nullptr;

    QVERIFY(during.Done());
    QVERIFY(!window.Form().isVisible());
    QCOMPARE(window.Boxes(), QStringList{CancelledBox});
    QCOMPARE(window.Server().RequestCount(), 2);
    QCOMPARE(window.RequestsTo("/data/2.5/forecast"), 1);
}

QTEST_MAIN(TestFaultsWaiting)
#include "tst_faults_waiting.moc"
