/*
 * Builds the whole main window for each test row, works it by clicks, keys, wheel and touch, and
 * compares its widgets, the server's request log, the recorded boxes and the accessible objects
 * with what is expected. A test usually sets the server's answer, runs a command and checks at
 * once, so a command has to be finished when its click returns; only layout and painting are
 * waited for. Server, icon folder, style manager and form are new for each row, while the dialog
 * recorder and the icon bytes last the whole run. Answers come from recorded fixtures or from
 * forecasts built out of one of them.
 */
#include "app/hours/FrameHoras.h"
#include "app/hours/ScrollBox.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/CityList.h"
#include "app/window/UMain.h"
#include "service/Settings.h"
#include "tests/support/Contrast.h"
#include "tests/support/Fixtures.h"
#include "tests/support/FormReader.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/UntilPainted.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QBuffer>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QValueAxis>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>
#include <memory>

namespace {

// A forecast answer with the given steps: temperature and "dt_txt" of each, the rest from the
// recorded answer's first step.
QByteArray ForecastWith(const QList<QPair<double, QString>> &steps)
{
    // The first recorded step is the template for all made steps, so description, icon and other
    // readings are the same in each. hourFrameTexts takes its expected description from this same
    // step.
    const QJsonObject model = FixtureObject(QStringLiteral("forecast_madrid_es_cnt16.json"))
                                  .value(QStringLiteral("list"))
                                  .toArray()
                                  .first()
                                  .toObject();
    // The lambda overwrites the step it is handed with the template before changing it, so nothing
    // of the recorded step at that index is left in the answer.
    return ChangedFixture(QStringLiteral("forecast_madrid_es_cnt16.json"),
                          Steps(int(steps.size()), [&](int i, QJsonObject &step) {
                              const double temperature = steps[i].first;
                              const QString when = steps[i].second;
                              step = model;
                              Inner(QStringLiteral("main"), [&](QJsonObject &main) {
                                  // Minimum and maximum lie one degree either side of the
                                  // temperature, so a test can work out all three from one number:
                                  // 17.6 gives 16.6 and 18.6. The expected texts in hourFrameTexts
                                  // and temperaturesReadAsDegrees rest on this distance.
                                  main.insert(QStringLiteral("temp"), temperature);
                                  main.insert(QStringLiteral("temp_min"), temperature - 1);
                                  main.insert(QStringLiteral("temp_max"), temperature + 1);
                              })(step);
                              // Only the written time is replaced; whatever else the template says
                              // stays as recorded. The days and hours that tests expect, such as
                              // "Mon 7" and "21:00", therefore come from this text.
                              step.insert(QStringLiteral("dt_txt"), when);
                          }));
}

} // namespace

// The main window end to end: real widgets found by name, real HTTP on 127.0.0.1, real files
// and PNG decoding in a temporary icon cache, boxes recorded through the dialog seam.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init and cleanup around each row of each test. A slot
    // whose name ends in _data fills the rows for the test of the same name and runs before init,
    // so it can't use the server, the style manager or the form.
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    void resizingFollowsTheAnchors();
    void citySearch_data();
    void citySearch();
    void cityListEnter_data();
    void cityListEnter();
    void secondSearchReplacesTheList();
    void emptyCityListSaysSo_data();
    void emptyCityListSaysSo();
    void cityListNoticeInEveryLook();
    void cityDataCommand();
    void waitCursorWhileACommandRuns();
    void currentWeatherByCity_data();
    void currentWeatherByCity();
    void coordinatesCommandShowsOnlyTheMemo();
    void memoTextMadeWhenLookedAt();
    void memoOnScreenTakesEachAnswerAtOnce();
    void memoTextMadeForScreenReaders();
    void nextHours_data();
    void nextHours();
    void hourFrameTexts();
    void newHourFramesOnScreen_data();
    void newHourFramesOnScreen();
    void pageChangeRules();
    void enterInCityBox_data();
    void enterInCityBox();
    void tabOrderThroughHiddenControls();
    void tabCycle_data();
    void tabCycle();
    void memoTakesTheUsersEdits_data();
    void memoTakesTheUsersEdits();
    void memoTabMovesTheFocusOn_data();
    void memoTabMovesTheFocusOn();
    void memoSelectsAndCopiesByKeyboard();
    void wheelTurnsNoPage_data();
    void wheelTurnsNoPage();
    void tabRowShowsFocus_data();
    void tabRowShowsFocus();
    void hourListScrollsByKeyboard();
    void hoursPageEnteredByKeyboard();
    void hourListUnderPointerAndFingers_data();
    void hourListUnderPointerAndFingers();
    void accessibleNamesAtStart_data();
    void accessibleNamesAtStart();
    void skinBoxLabelledByItsCaption();
    void accessibleNamesFollowTheAnswers();
    void temperaturesReadAsDegrees_data();
    void temperaturesReadAsDegrees();
    void onlyTheFocusedControlSaysFocused();
    void failedRequestShowsEarlierData();
    void unreachableServiceCitySearch();
    void iconFailureInPanel();
    void iconFailureInHourFrames();
    void statusThatIsNoNumber();
    void skinBoxArrowKeys();
    void temperatureColoursInEveryLook();
    void windowFontInEveryLook_data();
    void windowFontInEveryLook();
    void hourFramesSkinnedWithoutTheSheetEngine_data();
    void hourFramesSkinnedWithoutTheSheetEngine();

private:
    void MakeForm(const QString &baseUrl);
    // Finds children at any depth, on pages in the back and under other widgets too. The result is
    // null when no child has both that name and that type, so a control renamed in the window has
    // to be renamed here as well.
    template <class T>
    T *Widget(const char *name) const { return FForm->findChild<T *>(QLatin1String(name)); }
    QStringList DataRequests() const;
    void ClickTab(int index) const;
    void Wheel(QPoint windowPosition, int delta) const;
    QString AccessibleName(QWidget *widget) const;
    void WriteIconFile(const QString &code, const QByteArray &content) const;

    // The members stand in the order in which init builds them. Destruction runs the other way, so
    // the form would go before the style manager, the icon folder and the server even if cleanup
    // had not run.
    std::unique_ptr<TScriptedHttpServer> FServer;
    // The window's icon cache. A new folder for each row means that no icon is cached at the
    // start, which the tests counting icon requests depend on.
    std::unique_ptr<QTemporaryDir> FIconFolder;
    // Not rebuilt between tests: init empties its list of boxes, and a test that sets its onBox
    // callback has to take it away again itself.
    TRecordingDialogs FDialogs;
    std::unique_ptr<TStyleManager> FStyles;
    std::unique_ptr<TForm1> FForm;
    // Served for every icon code. The tests expect it to fill the 50 by 50 icon labels exactly.
    QByteArray FIcon;
};

// Work that holds for the whole process and has to be done before the first window exists. The
// font substitutions come before any widget asks for a font, which windowFontInEveryLook later
// checks by family and pixel size.
void TestMainWindow::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Brisora"));
    WindowFonts::InstallSubstitutions();
    FIcon = IconPng();
}

void TestMainWindow::init()
{
    // The default locale belongs to the whole process. With US English the weekday names ("Tue 8")
    // and the decimal point ("5.10 m/s") don't depend on the machine's settings; cleanup puts the
    // C locale back, also after currentWeatherByCity has chosen its own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FServer = std::make_unique<TScriptedHttpServer>();
    // These are the standing answers. A test that needs another one calls Route again for the same
    // path, which replaces the answer for all later requests, or Enqueue, whose answers are used
    // up first, one for each request.
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(ReadFixture(QStringLiteral("find_valencia_es.json"))));
    FServer->Route("/data/2.5/weather", TScriptedResponse::Json(ReadFixture(QStringLiteral("weather_madrid_es.json"))));
    // Forty steps, more than the window shows: the tests that keep this answer expect sixteen hour
    // frames.
    FServer->Route("/data/2.5/forecast",
                   TScriptedResponse::Json(ReadFixture(QStringLiteral("forecast_madrid_es_40.json"))));
    // The path is a beginning, not a whole address: "/img/w/02d.png" and "/img/w/03d.png" are both
    // answered from here.
    FServer->Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, FIcon));
    FIconFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FIconFolder->isValid());
    // The recorder outlives each test, so boxes of the test before would otherwise be counted in
    // this one.
    FDialogs.boxes.clear();
    // A look that fails to load is reported through the same recorder, so a test's check that no
    // box came up covers the looks it chose as well.
    FStyles = std::make_unique<TStyleManager>(QStringLiteral(":/skins"),
                                              [this](const QString &text) { FDialogs.ShowStyleError(text); });
    // The look is set before the form is made, so the form comes up in it; startState expects the
    // skin box to show this name.
    QVERIFY(FStyles->TrySetStyle(QStringLiteral("Windows10 Blue"), true));
    MakeForm(FServer->BaseUrl());
}

// Called by init for each row, and a second time by unreachableServiceCitySearch to get a window
// that talks to another address. Both calls leave a shown and active window in FForm.
void TestMainWindow::MakeForm(const QString &baseUrl)
{
    // The old window goes before the new one is built, so there are never two of them competing
    // for the focus.
    FForm.reset();
    TServiceSettings settings;
    // Data and icons share one server and are told apart by path alone: "/data/" for answers,
    // "/img/" for pictures. DataRequests relies on that.
    settings.serviceBaseAddress = baseUrl;
    settings.iconBaseAddress = baseUrl;
    settings.serviceKey = FakeKey;
    settings.connectTimeoutMs = 5000;
    FForm = std::make_unique<TForm1>(settings, FDialogs, *FStyles, FIconFolder->path());
    FForm->show();
    FForm->activateWindow();
    // Alt shortcuts work only in the active window, so a test that starts too early would send its
    // keys to nobody.
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
}

// Torn down in the reverse order of init: the form first, while the style manager it was built
// with, its server and its icon folder still exist.
void TestMainWindow::cleanup()
{
    FForm.reset();
    FStyles.reset();
    FServer.reset();
    FIconFolder.reset();
    QLocale::setDefault(QLocale::c());
}

// Gives whole request lines in the order of the server's log, without those for icons. The space
// in the searched text ties the match to the start of the path, just after the method.
QStringList TestMainWindow::DataRequests() const
{
    QStringList lines;
    for (const QByteArray &line : FServer->RequestLines())
        if (line.contains(" /data/"))
            lines.append(QString::fromLatin1(line));
    return lines;
}

// Clicks the middle of the tab as a user does, so the window treats it as the user's own page
// change: with another page in front, a click on tab 1 sends a forecast request, as
// pageChangeRules counts.
void TestMainWindow::ClickTab(int index) const
{
    auto *tabs = Widget<QTabWidget>("pcResult")->findChild<QTabBar *>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// A wheel turn from the mouse, delivered as the window system delivers it: to the control under
// the pointer, passed on to its parents while none accepts it.
void TestMainWindow::Wheel(QPoint windowPosition, int delta) const
{
    // childAt gives the deepest visible child at the point, or null where there is only the form
    // itself; the form then gets the event.
    QWidget *target = FForm->childAt(windowPosition);
    if (!target)
        target = FForm.get();
    // The event carries the position twice, in the target's own coordinates and on the screen. The
    // pixel delta is empty, as for a plain mouse wheel; in the angle delta, 120 is one notch,
    // positive when the wheel turns away from the user.
    QWheelEvent event(target->mapFrom(FForm.get(), QPointF(windowPosition)),
                      FForm->mapToGlobal(QPointF(windowPosition)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(target, &event);
}

// The name a screen reader would speak. Without an interface the text says so, and a comparison
// fails with a readable message instead of a crash.
QString TestMainWindow::AccessibleName(QWidget *widget) const
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(no accessible interface)");
}

// Puts a file where the window looks for a cached icon, named by its code. Opening for writing
// empties a file that is already there, so an icon cached by an earlier command is replaced; the
// file is closed when the method returns, before the window can read it.
void TestMainWindow::WriteIconFile(const QString &code, const QByteArray &content) const
{
    QFile file(FIconFolder->filePath(code + QStringLiteral(".png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// ---- Start -----------------------------------------------------------------------------------

void TestMainWindow::startState()
{
    // Title, size and texts are those the window has before any answer.
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(FForm->size(), QSize(546, 671));
    auto *city = Widget<QLineEdit>("edtCiudad");
    QVERIFY(city);
    QCOMPARE(city->text(), QStringLiteral("Vallclara,ES"));
    QCOMPARE(FForm->focusWidget(), city);
    QCOMPARE(Widget<QLineEdit>("edtTiempoCiudad")->text(), QStringLiteral("Hospitalet de Llobregat, ES"));
    QCOMPARE(Widget<QLineEdit>("edtLat")->text(), QStringLiteral("41.359669"));
    QCOMPARE(Widget<QLineEdit>("edtLon")->text(), QStringLiteral("2.10028"));

    // Some labels show their own object names or "..." until an answer fills them. Later tests use
    // these texts as the sign that nothing was written to the panel: "lblCiudad" still there means
    // that no city was shown.
    const QList<QPair<const char *, QString>> labels{
        {"lblCiudad", "lblCiudad"}, {"lblTemp", "19 \u00BA"}, {"lblNuves", "lblNuves"}, {"lblTempMin", "..."}, {"lblTempMax", "..."}, {"lblHumedad", "..."}, {"lblPresure", "..."}, {"lblViento", "..."}, {"lblVclStyle", "VCL Style"}};
    for (const auto &[name, text] : labels) {
        QVERIFY2(Widget<QLabel>(name), name);
        QCOMPARE(Widget<QLabel>(name)->text(), text);
    }
    const QList<QPair<const char *, QString>> buttons{
        {"btnBuscarCiudad", "Buscar ciudades"},
        {"Button2", "Obtener datos de una ciudad"},
        {"btnProxHoras", "Datos de pr\u00F3ximas horas"},
        {"Button1", "Obtener tiempo &actual (Lat/Lon)"},
        {"Button3", "Obtener tiempo &actual (ciudad)"}};
    for (const auto &[name, text] : buttons)
        QCOMPARE(Widget<QPushButton>(name)->text(), text);
    for (const char *picture : {"imgHumedad", "imgPresure", "imgViento"})
        QCOMPARE(Widget<QLabel>(picture)->pixmap().size(), QSize(32, 32));

    auto *pages = Widget<QTabWidget>("pcResult");
    QCOMPARE(pages->currentIndex(), 0);
    // The ampersands mark the Alt shortcuts, here Alt+R for the answer and Alt+C for the cities,
    // which pageChangeRules presses.
    const QStringList captions{"Datos actuales", "Pr\u00F3ximas horas", "&Respuesta", "&Ciudades"};
    QCOMPARE(pages->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(pages->tabText(i), captions[i]);
    // The pages fill the window's width and reach its foot: 328 + 343 = 671, the window's height.
    QCOMPARE(pages->geometry(), QRect(0, 328, 546, 343));

    QCOMPARE(Widget<QListWidget>("lbCiudades")->count(), 0);
    QVERIFY(MemoText(*FForm).isEmpty());
    // The hours are looked for twice, in the list read from the form and among the children of the
    // scroll box, so that a frame left in only one of the two is noticed.
    QVERIFY(HourFrames(*FForm).isEmpty());
    QVERIFY(Widget<QScrollArea>("sbHoras")->findChildren<TfrHoras *>().isEmpty());
    QCOMPARE(TemperatureSeries(*FForm)->count(), 0);

    auto *skins = Widget<QComboBox>("cbxVclStyles");
    QVERIFY(!skins->isEditable());
    QStringList names;
    for (int i = 0; i < skins->count(); ++i)
        names.append(skins->itemText(i));
    QCOMPARE(names, TStyleManager::CarriedLookNames());
    QCOMPARE(skins->currentText(), QStringLiteral("Windows10 Blue"));

    // The chart's panel lies above the controls it covers.
    auto *chartPanel = Widget<QWidget>("Panel1");
    // childAt at the middle of each control has to find the chart's panel or something inside it.
    // The controls beneath are still enabled and in the tab order, which
    // tabOrderThroughHiddenControls uses.
    for (const char *covered : {"Button1", "Button3", "edtTiempoCiudad", "edtLat", "edtLon"}) {
        QWidget *top = FForm->childAt(Widget<QWidget>(covered)->geometry().center());
        QVERIFY2(top && (top == chartPanel || chartPanel->isAncestorOf(top)), covered);
    }
    // Starting the window asks the service for nothing.
    QCOMPARE(FServer->RequestCount(), 0);
    QVERIFY(FDialogs.boxes.isEmpty());
}

void TestMainWindow::resizingFollowsTheAnchors()
{
    auto *label = Widget<QLabel>("lblVclStyle");
    auto *skins = Widget<QComboBox>("cbxVclStyles");
    auto *pages = Widget<QTabWidget>("pcResult");
    auto *search = Widget<QPushButton>("btnBuscarCiudad");
    // The gaps are measured before the resize and not written as numbers. QRect::right() is the
    // last pixel inside, so a gap is one more than the free space, but it is measured the same way
    // both times.
    const int labelGap = FForm->width() - label->geometry().right();
    const int boxGap = FForm->width() - skins->geometry().right();
    const QRect searchPlace = search->geometry();

    FForm->resize(800, 900);
    QCOMPARE(FForm->width() - label->geometry().right(), labelGap);
    QCOMPARE(FForm->width() - skins->geometry().right(), boxGap);
    QCOMPARE(label->y(), 87);
    QCOMPARE(skins->y(), 84);
    // Tied to the left, right and lower edges: the height stays 343 and the top moves to 900 - 343
    // = 557. The search button below is tied to the upper left corner and doesn't move.
    QCOMPARE(pages->geometry(), QRect(0, 900 - 343, 800, 343));
    QCOMPARE(search->geometry(), searchPlace);
}

// ---- City search ----------------------------------------------------------------------------

void TestMainWindow::citySearch_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("two cities") << ReadFixture(QStringLiteral("find_valencia_es.json"))
                                << QStringList{"Valencia, ES", "Valencia, VE"};
    // A city without a country keeps the comma and the space after its name; the row is not
    // dropped.
    QTest::newRow("one without country") << ReadFixture(QStringLiteral("find_several.json"))
                                         << QStringList{"San Sebasti\u00E1n, ES", "San Sebasti\u00E1n, SV",
                                                        "San Sebasti\u00E1n de los Reyes, ", "San Sebastian, US"};
    QTest::newRow("count zero") << ReadFixture(QStringLiteral("find_count0.json")) << QStringList{};
    // The service's "count" and the real length of its list may differ, and the smaller one
    // decides: 5 with two cities shows two, 1 with two cities shows one.
    QTest::newRow("count above the list") << ChangedFixture(QStringLiteral("find_valencia_es.json"), Set("count", 5))
                                          << QStringList{"Valencia, ES", "Valencia, VE"};
    QTest::newRow("count below the list") << ChangedFixture(QStringLiteral("find_valencia_es.json"), Set("count", 1))
                                          << QStringList{"Valencia, ES"};
    // An error answer and one that is no JSON both end in an empty list, while the memo still
    // takes their text.
    QTest::newRow("service error") << ReadFixture(QStringLiteral("error_401.json")) << QStringList{};
    QTest::newRow("no JSON") << QByteArray("<html>busy</html>") << QStringList{};
}

// The list page comes forward with the focus in the list whatever the answer was; only the rows
// and the notice depend on it.
void TestMainWindow::citySearch()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, items);
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(answer));

    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);

    // The line is compared whole, so the order of the parameters, the "?&" and the plain comma are
    // all part of what is tested.
    QCOMPARE(DataRequests(), QStringList{"GET /data/2.5/find?&q=Vallclara,ES&type=like&APPID=" + FakeKey + " HTTP/1.1"});
    auto *list = Widget<QListWidget>("lbCiudades");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->item(i)->text());
    QCOMPARE(shown, items);
    // No row is chosen by the program, so an Enter straight after the search can't overwrite the
    // city box; cityListEnter presses it to make sure.
    QVERIFY(list->selectedItems().isEmpty());
    // An empty list says so to screen readers, and holds no row for them either.
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(listInterface->text(QAccessible::Description),
             items.isEmpty() ? QStringLiteral("Sin ciudades que mostrar") : QString());
    QCOMPARE(listInterface->childCount(), int(items.size()));
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 3);
    QCOMPARE(FForm->focusWidget(), list);
    // The memo holds the answer in its readable form, and LastResponse the text as it came.
    QCOMPARE(MemoText(*FForm), MemoTextOf(answer));
    QCOMPARE(FForm->LastResponse(), QString::fromUtf8(answer));
}

void TestMainWindow::cityListEnter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Qt tells the two Enter keys apart, Key_Return on the main block and Key_Enter on the keypad,
    // and both have to work, with or without a modifier.
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestMainWindow::cityListEnter()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    auto *list = Widget<QListWidget>("lbCiudades");
    auto *city = Widget<QLineEdit>("edtCiudad");
    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    const int requests = FServer->RequestCount();

    // With no row selected, Enter leaves the city box as it was.
    QTest::keyClick(list, Qt::Key(key), modifiers);
    QCOMPARE(city->text(), QStringLiteral("Vallclara,ES"));

    // The first Down goes to the first row, the second to "Valencia, VE". Moving through the list
    // alone writes nothing; Enter does.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(city->text(), QStringLiteral("Vallclara,ES"));
    QTest::keyClick(list, Qt::Key(key), modifiers);
    QCOMPARE(city->text(), QStringLiteral("Valencia, VE"));
    QCOMPARE(FForm->focusWidget(), list);
    // Taking a city over only fills the box. It neither searches nor moves the focus.
    QCOMPARE(FServer->RequestCount(), requests);
}

// A row is selected before the second search. Its selection must not pass to the row now at the
// same place, or the Enter at the end would write a city that the user did not choose.
void TestMainWindow::secondSearchReplacesTheList()
{
    auto *list = Widget<QListWidget>("lbCiudades");
    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->selectedItems().size(), 1);
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(ReadFixture(QStringLiteral("find_several.json"))));

    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    QCOMPARE(list->count(), 4);
    QVERIFY(list->selectedItems().isEmpty());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Widget<QLineEdit>("edtCiudad")->text(), QStringLiteral("Vallclara,ES"));
}

void TestMainWindow::emptyCityListSaysSo_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const QByteArray none = ReadFixture(QStringLiteral("find_count0.json"));
    const QByteArray refused = ReadFixture(QStringLiteral("error_401.json"));
    QTest::newRow("no city, Enter") << none << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("no city, Ctrl+Enter") << none << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("no city, keypad Enter") << none << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("no city, Down") << none << int(Qt::Key_Down) << Qt::KeyboardModifiers();
    QTest::newRow("no city, Up") << none << int(Qt::Key_Up) << Qt::KeyboardModifiers();
    QTest::newRow("no city, End") << none << int(Qt::Key_End) << Qt::KeyboardModifiers();
    // "S" is the first letter of the notice "Sin ciudades que mostrar". A list selects by typed
    // letter, so this key would find the notice if it were a row.
    QTest::newRow("no city, first letter") << none << int(Qt::Key_S) << Qt::KeyboardModifiers();
    QTest::newRow("service error, Down") << refused << int(Qt::Key_Down) << Qt::KeyboardModifiers();
    QTest::newRow("service error, Ctrl+Enter") << refused << int(Qt::Key_Return)
                                               << Qt::KeyboardModifiers(Qt::ControlModifier);
}

// The notice of an empty list is no row: keys find nothing to select or copy, and it goes once a
// search lists cities.
void TestMainWindow::emptyCityListSaysSo()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    auto *list = Widget<TCityList>("lbCiudades");
    auto *city = Widget<QLineEdit>("edtCiudad");
    // Before any search the list is empty as well, yet says nothing: the notice belongs to a
    // search that found no city, not to emptiness as such.
    QVERIFY(!list->NoticeShown());
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(answer));
    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    QVERIFY(list->NoticeShown());
    const int requests = FServer->RequestCount();

    // Each key is followed by Enter, which would copy a selected row into the city box. The second
    // round does the same with whatever the first one may have left as the current row.
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(list, Qt::Key(key), modifiers);
        QTest::keyClick(list, Qt::Key_Return);
    }
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(city->text(), QStringLiteral("Vallclara,ES"));
    QCOMPARE(FForm->focusWidget(), list);
    QCOMPARE(FServer->RequestCount(), requests);
    QVERIFY(list->NoticeShown());
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->childCount(), 0);

    // The same window now gets two cities: the notice and the accessible description both have to
    // go, and the first Down has to land on a real city.
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(ReadFixture(QStringLiteral("find_valencia_es.json"))));
    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    QVERIFY(!list->NoticeShown());
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Description), QString());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(city->text(), QStringLiteral("Valencia, ES"));
}

// The notice is drawn in the list, readable in every look: its text stands out from the list's
// background as text must (4.5:1), and an empty list before any search draws none.
void TestMainWindow::cityListNoticeInEveryLook()
{
    auto *list = Widget<TCityList>("lbCiudades");
    // Takes the background from a point half the notice's margin in from the corner, where no text
    // lies, and returns the strongest contrast of any pixel with it. The soft edges of letters are
    // weaker than their strokes, so the maximum is the colour of the text; a plain area gives
    // exactly 1.
    const auto strongestContrast = [list] {
        const QImage picture = list->viewport()->grab().toImage();
        const QColor background = picture.pixelColor(TCityList::NoticeMargin / 2, TCityList::NoticeMargin / 2);
        double strongest = 1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                strongest = std::max(strongest, Contrast(picture.pixelColor(x, y), background));
        return strongest;
    };
    ClickTab(3);
    // Nothing is drawn before the first search. This also shows that the measurement gives 1 on
    // the empty list, so a later high value can only come from the notice.
    QCOMPARE(strongestContrast(), 1.0);
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(ReadFixture(QStringLiteral("find_count0.json"))));
    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    QCOMPARE(list->count(), 0);
    const QStringList looks = FStyles->StyleNames();
    // Guards the loop below, which would prove little with a single look.
    QVERIFY(looks.size() > 1);
    for (const QString &look : looks) {
        FStyles->SetStyle(look);
        // Lets the change of look reach the list before its picture is taken.
        QCoreApplication::processEvents();
        const double contrast = strongestContrast();
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(look).arg(contrast)));
    }
    QVERIFY(FDialogs.boxes.isEmpty());
}

// ---- Current conditions -----------------------------------------------------------------------

void TestMainWindow::cityDataCommand()
{
    QTest::mouseClick(Widget<QPushButton>("Button2"), Qt::LeftButton);

    // The two requests go out together: the log in no order of their arrival.
    QStringList requests = DataRequests();
    // Sorted, the "find" request comes before "forecast", whichever the server saw first.
    requests.sort();
    QCOMPARE(requests,
             QStringList({"GET /data/2.5/find?&q=Vallclara,ES&units=metric&lang=es&APPID=" + FakeKey + " HTTP/1.1",
                          "GET /data/2.5/forecast?&q=Vallclara,ES&units=metric&lang=es&APPID=" + FakeKey
                              + " HTTP/1.1"}));
    // The panel is filled from the city answer, so it says Valencia, while the memo further down
    // holds the forecast's text, the one from Madrid.
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("Valencia"));
    QCOMPARE(Widget<QLabel>("lblTemp")->text(), QStringLiteral("20 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblTempMin")->text(), QStringLiteral("19 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblTempMax")->text(), QStringLiteral("21 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblHumedad")->text(), QStringLiteral("Humedad del 64%"));
    QCOMPARE(Widget<QLabel>("lblPresure")->text(), QStringLiteral("Presi\u00F3n del 1017 hpa"));
    auto *icon = Widget<QLabel>("imgTiempo");
    QCOMPARE(icon->pixmap().size(), QSize(50, 50));
    QCOMPARE(icon->size(), QSize(50, 50));
    // The icon is stored under its code, and the whole command asks the server for it once.
    QVERIFY(QFile::exists(FIconFolder->filePath(QStringLiteral("02d.png"))));
    QCOMPARE(FServer->RequestsTo("/img/w/02d.png"), 1);

    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
    QCOMPARE(HourFrames(*FForm).size(), 16);
    QCOMPARE(MemoText(*FForm),
             MemoTextOf(ReadFixture(QStringLiteral("forecast_madrid_es_40.json"))));
    QVERIFY(FDialogs.boxes.isEmpty());
}

// The wait cursor stays from the click to the end of the command, the next hours it runs
// included, set once for all of it; the window's own cursor is back after.
void TestMainWindow::waitCursorWhileACommandRuns()
{
    // One failure for each of the command's two requests, so that a box comes up twice while the
    // command is still running; a box is the only moment at which the test can look at the cursor
    // from inside.
    const TScriptedResponse notFound = TScriptedResponse::Json(ReadFixture(QStringLiteral("error_404.json")), 404, "Not Found");
    FServer->Enqueue(notFound);
    FServer->Enqueue(notFound);
    QStringList cursors;
    // Runs while a box is up. Qt shows only the top of the stack of override cursors, so the stack
    // is taken down to count it: each cursor is put in front of the list, which ends up ordered
    // from bottom to top.
    FDialogs.onBox = [&cursors](const TBox &box) {
        QList<Qt::CursorShape> stack;
        for (; QGuiApplication::overrideCursor(); QGuiApplication::restoreOverrideCursor())
            stack.prepend(QGuiApplication::overrideCursor()->shape());
        QString shapes;
        // Puts the cursors back in the same order, so the command finds the stack as it left it
        // when it restores its own. One wait cursor gives "wait"; a second one set on top would
        // give "wait wait" and fail the test.
        for (const Qt::CursorShape shape : std::as_const(stack)) {
            QGuiApplication::setOverrideCursor(QCursor(shape));
            shapes += shape == Qt::WaitCursor ? QStringLiteral("wait ") : QStringLiteral("other ");
        }
        cursors.append(box.text + QStringLiteral(": ") + shapes.trimmed());
    };

    QTest::mouseClick(Widget<QPushButton>("Button2"), Qt::LeftButton);
    // The callback refers to a local list and the recorder lives on, so it has to be taken away
    // before this test ends.
    FDialogs.onBox = nullptr;

    QCOMPARE(cursors, QStringList({QStringLiteral("Error:HTTP/1.1 404 Not Found: wait"),
                                   QStringLiteral("Error:HTTP/1.1 404 Not Found: wait")}));
    // No override cursor is left, so each one that was set has also been taken off.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestMainWindow::currentWeatherByCity_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("wind");
    // The wind is written with two decimals, 3.6 as "3.60" or "3,60", with the separator of the
    // locale.
    QTest::newRow("decimal point") << "en_US"
                                   << "Velocidad del viento de 3.60 m/s";
    QTest::newRow("decimal comma") << "es_ES"
                                   << "Velocidad del viento de 3,60 m/s";
}

void TestMainWindow::currentWeatherByCity()
{
    QFETCH(QString, locale);
    QFETCH(QString, wind);
    // Set while the window already exists, so the number has to be formatted with the default
    // locale at the time of the answer.
    QLocale::setDefault(QLocale(locale));
    // Another page than the first is brought forward, so that the check on the page further down
    // can tell whether the command changes it.
    ClickTab(2);
    FServer->ClearRequests();

    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);

    // Spaces in the city are sent as "%20", while the comma stays as typed.
    QCOMPARE(DataRequests(),
             QStringList{"GET /data/2.5/weather?q=Hospitalet%20de%20Llobregat,%20ES&units=metric&lang=es&APPID=" + FakeKey
                         + " HTTP/1.1"});
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("Madrid"));
    QCOMPARE(Widget<QLabel>("lblTemp")->text(), QStringLiteral("16 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblTempMin")->text(), QStringLiteral("15 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblTempMax")->text(), QStringLiteral("18 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblNuves")->text(), QStringLiteral("nubes dispersas"));
    QCOMPARE(Widget<QLabel>("lblHumedad")->text(), QStringLiteral("Humedad del 63%"));
    QCOMPARE(Widget<QLabel>("lblPresure")->text(), QStringLiteral("Presi\u00F3n del 1019 hpa"));
    QCOMPARE(Widget<QLabel>("lblViento")->text(), wind);
    // Labels size themselves to their texts.
    auto *humidity = Widget<QLabel>("lblHumedad");
    // The width follows the new text; a label that kept its old width would cut it or leave a gap.
    QCOMPARE(humidity->width(), humidity->sizeHint().width());
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 2);
    QCOMPARE(FServer->RequestsTo("/img/w/03d.png"), 1);

    // Shown again, the icon comes from the cache.
    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(FServer->RequestsTo("/img/w/03d.png"), 1);
    QVERIFY(FDialogs.boxes.isEmpty());
}

void TestMainWindow::coordinatesCommandShowsOnlyTheMemo()
{
    // Alt+A belongs to the first of the two "&A" buttons.
    QTest::keyClick(FForm.get(), Qt::Key_A, Qt::AltModifier);

    // The request carries latitude and longitude as they stand in the two boxes, with no rounding.
    QCOMPARE(DataRequests(),
             QStringList{"GET /data/2.5/weather?lat=41.359669&lon=2.10028&units=metric&lang=es&APPID=" + FakeKey + " HTTP/1.1"});
    QCOMPARE(MemoText(*FForm),
             MemoTextOf(ReadFixture(QStringLiteral("weather_madrid_es.json"))));
    // The answer reaches the memo only: the panel keeps its starting texts, the page stays in
    // front, and no icon is fetched.
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("lblCiudad"));
    QCOMPARE(Widget<QLabel>("lblHumedad")->text(), QStringLiteral("..."));
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 0);
    QCOMPARE(FServer->RequestsTo("/img/w/"), 0);
}

// The memo's text is made when its page is shown, not with each answer; it is the readable text
// of the latest answer, and showing the page again without a new answer leaves the memo as the
// user left it.
void TestMainWindow::memoTextMadeWhenLookedAt()
{
    // With a screen reader active the text would be made with each answer, so accessibility is
    // switched off to see the delay.
    QAccessible::setActive(false);
    auto *memo = Widget<QPlainTextEdit>("mmData");
    Widget<QPushButton>("Button3")->click();
    FServer->Route("/data/2.5/find", TScriptedResponse::Json(ReadFixture(QStringLiteral("find_several.json"))));
    Widget<QPushButton>("btnBuscarCiudad")->click();
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 3);
    // Two answers have come and the memo is still empty; only the latest of them is turned into
    // text when its page is opened.
    QVERIFY(memo->toPlainText().isEmpty());

    ClickTab(2);
    const QString shown = memo->toPlainText();
    QCOMPARE(shown, MemoTextOf(ReadFixture(QStringLiteral("find_several.json"))));
    QCOMPARE(memo->textCursor().position(), 0);
    // The cursor moved to the end stands for what the user did in the memo. Filling the memo again
    // would put it back at 0, so its place shows whether the text was set a second time.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    const int end = memo->textCursor().position();
    QVERIFY(end > 0);

    ClickTab(0);
    ClickTab(2);
    QCOMPARE(memo->toPlainText(), shown);
    QCOMPARE(memo->textCursor().position(), end);
    QCOMPARE(MemoText(*FForm), shown);
}

// With its page in front, the memo shows each answer as it comes.
void TestMainWindow::memoOnScreenTakesEachAnswerAtOnce()
{
    QAccessible::setActive(false);
    auto *memo = Widget<QPlainTextEdit>("mmData");
    ClickTab(2);
    QVERIFY(memo->isVisible());
    // The memo's page is already in front, so no page change can trigger the text; the answer
    // itself has to.
    QTest::keyClick(FForm.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 2);
    QCOMPARE(memo->toPlainText(), MemoTextOf(ReadFixture(QStringLiteral("weather_madrid_es.json"))));
}

// While a screen reader is about, the hidden memo holds the answer's text as soon as it comes;
// one that starts later finds it made too.
void TestMainWindow::memoTextMadeForScreenReaders()
{
    auto *memo = Widget<QPlainTextEdit>("mmData");
    const QString expected = MemoTextOf(ReadFixture(QStringLiteral("weather_madrid_es.json")));
    QAccessible::setActive(false);
    Widget<QPushButton>("Button3")->click();
    QVERIFY(memo->toPlainText().isEmpty());
    // Switching accessibility on fills the memo from the answer that had come before, though its
    // page is still hidden.
    QAccessible::setActive(true);
    QCOMPARE(memo->toPlainText(), expected);

    memo->clear();
    Widget<QPushButton>("Button3")->click();
    // Switched off again before the check, so the text has to have been made when the answer came
    // and not when it is read.
    QAccessible::setActive(false);
    QCOMPARE(memo->toPlainText(), expected);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(memo);
    QVERIFY(accessible && accessible->textInterface());
    QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()), expected);
}

// ---- Next hours -----------------------------------------------------------------------------

void TestMainWindow::nextHours_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("frames");
    QTest::newRow("forty steps show sixteen") << ReadFixture(QStringLiteral("forecast_madrid_es_40.json")) << 16;
    QTest::newRow("sixteen steps") << ReadFixture(QStringLiteral("forecast_madrid_es_cnt16.json")) << 16;
    QTest::newRow("three steps") << ForecastWith({{10, "2015-12-07 21:00:00"}, {11, "2015-12-08 00:00:00"}, {12, "2015-12-08 03:00:00"}})
                                 << 3;
    // An error answer gives no frames and no points, and also clears those of an earlier forecast.
    QTest::newRow("service error") << ReadFixture(QStringLiteral("error_404.json")) << 0;
}

void TestMainWindow::nextHours()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, frames);
    FServer->Route("/data/2.5/forecast", TScriptedResponse::Json(answer));
    // The expected temperatures are read from the answer itself, so the recorded files can be used
    // without writing their numbers here.
    const QJsonArray steps = QJsonDocument::fromJson(answer).object().value(QStringLiteral("list")).toArray();
    auto *scrollBox = Widget<QScrollArea>("sbHoras");

    // A QPointer turns null when its object is deleted. After the second forecast all frames of
    // the first have to be gone, not merely hidden.
    QList<QPointer<TfrHoras>> earlier;
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(Widget<QPushButton>("btnProxHoras"), Qt::LeftButton);
        // The scroll box lays its new frames out when the event loop next runs.
        QCoreApplication::processEvents();

        QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
        QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), round + 1);
        for (const QPointer<TfrHoras> &frame : earlier)
            QVERIFY(frame.isNull());
        const QList<TfrHoras *> listed = HourFrames(*FForm);
        QCOMPARE(listed.size(), frames);
        // Frames taken off the list but still inside the scroll box would show up here as a higher
        // count.
        QCOMPARE(scrollBox->findChildren<TfrHoras *>().size(), frames);
        const QList<QPointF> points = TemperatureSeries(*FForm)->points();
        QCOMPARE(points.size(), frames);
        earlier.clear();
        for (int i = 0; i < frames; ++i) {
            const QString name = QStringLiteral("Framehoras%1").arg(i);
            TfrHoras *frame = listed[i];
            QCOMPARE(frame->objectName(), name);
            // The frames are stacked without gaps, each 50 high and as wide as the visible part of
            // the list: frame 3 starts at y = 150.
            QCOMPARE(frame->geometry(), QRect(0, 50 * i, scrollBox->viewport()->width(), 50));
            QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("imgTiempo"))->pixmap().size(), QSize(50, 50));
            const double temperature = steps[i].toObject().value("main").toObject().value("temp").toDouble();
            // A chart point has the frame's index as x and the temperature as y, not rounded as in
            // the frame's label.
            QCOMPARE(points[i], QPointF(i, temperature));
            earlier.append(frame);
        }
    }
    QVERIFY(FDialogs.boxes.isEmpty() || frames == 0);
}

void TestMainWindow::newHourFramesOnScreen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("look");
    for (const QString &look : {QStringLiteral("Windows10 Blue"), QStringLiteral("Windows10 Dark")}) {
        // From the page of the current conditions, which the city data command shows in between.
        QTest::newRow(qPrintable(QStringLiteral("city data, ") + look)) << QStringLiteral("Button2") << look;
        // From the hours page itself, the earlier frames on screen.
        QTest::newRow(qPrintable(QStringLiteral("next hours, ") + look)) << QStringLiteral("btnProxHoras") << look;
    }
}

// The new hour frames are shown with their list at once: what is on screen afterwards (the
// window's backing store) is what the window paints, on every forecast and in light and dark.
void TestMainWindow::newHourFramesOnScreen()
{
    QFETCH(QString, button);
    QFETCH(QString, look);
    QVERIFY(FStyles->TrySetStyle(look, true));
    auto *scrollBox = Widget<QScrollArea>("sbHoras");
    for (int round = 0; round < 4; ++round) {
        // Two short forecasts, a long one whose list needs the scroll bar, and a short one again:
        // the area the long list's last frames took must not keep their picture.
        const bool longList = round == 2;
        // The temperatures change with the round, 17.6, then 18.6, and 20.6 in the last, so a
        // picture left over from an earlier forecast differs from the new one.
        const auto answer = !longList ? ForecastWith({{17.6 + round, "2015-12-07 21:00:00"},
                                                      {18.5, "2015-12-08 09:00:00"},
                                                      {-0.5 - round, "2015-12-08 12:00:00"}})
                                      : ReadFixture(QStringLiteral("forecast_madrid_es_40.json"));
        FServer->Route("/data/2.5/forecast", TScriptedResponse::Json(answer));
        QTest::mouseClick(FForm->findChild<QPushButton *>(button), Qt::LeftButton);
        UntilPainted();
        QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
        QCOMPARE(HourFrames(*FForm).size(), longList ? 16 : 3);
        const QRect list(scrollBox->mapTo(FForm.get(), QPoint()), scrollBox->size());
        // grabWindow reads what is on screen, and grab below has the window paint itself anew. A
        // region that was not repainted after the frames changed differs between the two.
        const QImage onScreen = FForm->screen()->grabWindow(FForm->winId()).toImage();
        const QImage rendered = FForm->grab().toImage();
        // The list's place is in logical units and the pictures in device pixels, so the rectangle
        // is scaled before cutting.
        const qreal ratio = rendered.devicePixelRatio();
        const QRect pixels(list.topLeft() * ratio, list.size() * ratio);
        QCOMPARE(onScreen.copy(pixels).convertToFormat(QImage::Format_RGB32),
                 rendered.copy(pixels).convertToFormat(QImage::Format_RGB32));
    }
    QVERIFY(FDialogs.boxes.isEmpty());
}

void TestMainWindow::hourFrameTexts()
{
    FServer->Route("/data/2.5/forecast",
                   TScriptedResponse::Json(ForecastWith({{17.6, "2015-12-07 21:00:00"},
                                                         {18.5, "2015-12-08 09:00:00"},
                                                         {19.5, "2015-12-08 12:00:00"},
                                                         {-0.5, "2015-12-08 15:00:00"},
                                                         {-2.5, "2015-12-08 18:00:00"}})));
    QTest::mouseClick(Widget<QPushButton>("btnProxHoras"), Qt::LeftButton);

    // Halves go to the even neighbour: 18.5 gives 18 and 19.5 gives 20, while 17.6 is simply
    // nearest to 18. -0.5 becomes 0 and is shown without a minus sign, and -2.5 becomes -2.
    const QStringList temperatures{"18", "18", "20", "0", "-2"};
    const QStringList minimums{"17", "18", "18", "-2", "-4"}; // 16.6, 17.5, 18.5, -1.5, -3.5
    // The 7th of December 2015 was a Monday. The day's name follows the English locale that init
    // sets, and its number has no leading zero.
    const QStringList days{"Mon 7", "Tue 8", "Tue 8", "Tue 8", "Tue 8"};
    const QStringList hours{"21:00", "09:00", "12:00", "15:00", "18:00"};
    const QList<TfrHoras *> frames = HourFrames(*FForm);
    QCOMPARE(frames.size(), temperatures.size());
    const QString description = FixtureObject(QStringLiteral("forecast_madrid_es_cnt16.json"))
                                    .value("list")
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value("weather")
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value("description")
                                    .toString();
    for (int i = 0; i < frames.size(); ++i) {
        TfrHoras *frame = frames[i];
        const auto text = [frame](const char *name) { return frame->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(text("lblTemp"), temperatures[i] + QStringLiteral(" \u00BA"));
        QCOMPARE(text("lblTempMin"), minimums[i] + QStringLiteral(" \u00BA"));
        QCOMPARE(text("lblDia"), days[i]);
        QCOMPARE(text("lblHora"), hours[i]);
        QCOMPARE(text("lblNuves"), description);
    }
    // The axis spans the points with whole-degree ticks; at five degrees the six labels would
    // need more height than the chart has.
    QValueAxis *axis = TemperatureAxis(*FForm);
    QVERIFY(axis->min() < -2.5 && axis->max() > 19.5);
    QCOMPARE(axis->tickInterval(), 10.0);
    // Ticks are counted from 0, so they fall on multiples of ten and not on the lowest
    // temperature.
    QCOMPARE(axis->tickAnchor(), 0.0);
}

// ---- Events ---------------------------------------------------------------------------------

void TestMainWindow::pageChangeRules()
{
    auto *pages = Widget<QTabWidget>("pcResult");

    QTest::keyClick(FForm.get(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(pages->currentIndex(), 2);
    QTest::keyClick(FForm.get(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(pages->currentIndex(), 3);
    // The answer and city pages can be opened without a request.
    QCOMPARE(FServer->RequestCount(), 0);

    // Opening the hours page by hand asks for a forecast. The second click, on the tab that is
    // already in front, is no page change and asks for nothing.
    ClickTab(1);
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);
    QCOMPARE(HourFrames(*FForm).size(), 16);
    ClickTab(1);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);

    ClickTab(0);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);
    // The arrow keys on the tab row count as the user's page change just like a click, so a second
    // forecast is sent.
    QTest::keyClick(pages->findChild<QTabBar *>(), Qt::Key_Right);
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 2);

    // Pages the program brings to the front run nothing.
    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 3);
    QTest::mouseClick(Widget<QPushButton>("btnProxHoras"), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), 1);
    // Exactly one more: the button sends its own request, and the page it then brings forward must
    // not send another.
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 3);
    // Three forecasts and one city search.
    QCOMPARE(DataRequests().size(), 4);
}

void TestMainWindow::enterInCityBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("searches");
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
    // A letter only edits. It lands after the text, so the cursor of the focused box stands at the
    // end when the window opens.
    QTest::newRow("a letter edits") << int(Qt::Key_X) << Qt::KeyboardModifiers() << 0;
}

void TestMainWindow::enterInCityBox()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, searches);
    auto *city = Widget<QLineEdit>("edtCiudad");

    QTest::keyClick(city, Qt::Key(key), modifiers);

    // RequestsTo counts by the beginning of the path, so the key at the end can be left out here;
    // the next line makes sure that nothing else was sent.
    QCOMPARE(FServer->RequestsTo("/data/2.5/find?&q=Vallclara,ES&type=like&APPID="), searches);
    QCOMPARE(DataRequests().size(), searches);
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), searches ? 3 : 0);
    QCOMPARE(city->text(), searches ? QStringLiteral("Vallclara,ES") : QStringLiteral("Vallclara,ESx"));
}

void TestMainWindow::tabOrderThroughHiddenControls()
{
    QCOMPARE(FForm->focusWidget(), Widget<QWidget>("edtCiudad"));
    // These controls lie under the chart's panel, except the last, and Tab still visits them
    // between the city box and the hours button.
    for (const char *next : {"Button3", "edtTiempoCiudad", "edtLat", "edtLon", "btnProxHoras"}) {
        QTest::keyClick(FForm->focusWidget(), Qt::Key_Tab);
        QCOMPARE(FForm->focusWidget()->objectName(), QString::fromLatin1(next));
    }
    // Four steps back from "btnProxHoras" pass the longitude, the latitude and the city and end on
    // "Button3".
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FForm->focusWidget(), Widget<QWidget>("Button3"));

    // Space on the hidden button runs its command.
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Space);
    QCOMPARE(FServer->RequestsTo("/data/2.5/weather?q=Hospitalet%20de%20Llobregat"), 1);
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("Madrid"));
}

void TestMainWindow::tabCycle_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("next");
    // "pcResult" stands for its tab row.
    QTest::newRow("page 0") << 0 << QStringList{"pcResult", "cbxVclStyles", "btnBuscarCiudad", "Button1", "Button2", "edtCiudad"};
    QTest::newRow("page 1") << 1 << QStringList{"pcResult", "sbHoras", "cbxVclStyles", "btnBuscarCiudad", "Button1"};
    QTest::newRow("page 2") << 2 << QStringList{"pcResult", "mmData", "cbxVclStyles", "btnBuscarCiudad"};
    QTest::newRow("page 3") << 3 << QStringList{"pcResult", "lbCiudades", "cbxVclStyles", "btnBuscarCiudad", "Button1"};
}

// Tab from the last button above the pages goes through the pages, the skin box and the city
// search button, and back round to the first button.
void TestMainWindow::tabCycle()
{
    QFETCH(int, page);
    QFETCH(QStringList, next);
    auto *pages = Widget<QTabWidget>("pcResult");
    pages->setCurrentIndex(page);
    FServer->Route("/data/2.5/forecast", TScriptedResponse::Json(ReadFixture(QStringLiteral("error_404.json"))));
    Widget<QWidget>("btnProxHoras")->setFocus();
    for (const QString &name : next) {
        QTest::keyClick(FForm->focusWidget(), Qt::Key_Tab);
        QWidget *expected = FForm->findChild<QWidget *>(name);
        QVERIFY2(expected, qPrintable(name));
        // A QTabWidget passes the focus to its tab bar, which is its focus proxy, so the proxy is
        // the widget to compare with.
        if (expected->focusProxy())
            expected = expected->focusProxy();
        QVERIFY2(FForm->focusWidget() == expected,
                 qPrintable(name + QStringLiteral(" expected, focus in ") + FForm->focusWidget()->objectName()));
    }
    // Walking over the tab row with Tab must not change the page.
    QCOMPARE(pages->currentIndex(), page);
}

void TestMainWindow::memoTakesTheUsersEdits_data()
{
    QTest::addColumn<QKeySequence>("keys");
    // What the memo then holds: "@" stands for the answer less `cutFront` and `cutBack` characters.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cutFront");
    QTest::addColumn<int>("cutBack");
    QTest::newRow("a letter at the end") << QKeySequence(QStringLiteral("Ctrl+End, X")) << "@x" << 0 << 0;
    QTest::newRow("Enter at the start") << QKeySequence(QStringLiteral("Ctrl+Home, Return")) << "\n@" << 0 << 0;
    QTest::newRow("Backspace at the end") << QKeySequence(QStringLiteral("Ctrl+End, Backspace")) << "@" << 0 << 1;
    QTest::newRow("Delete at the start") << QKeySequence(QStringLiteral("Ctrl+Home, Del")) << "@" << 1 << 0;
    QTest::newRow("paste at the end") << QKeySequence(QStringLiteral("Ctrl+End, Ctrl+V")) << "@pegado" << 0 << 0;
    QTest::newRow("paste by Shift+Insert") << QKeySequence(QStringLiteral("Ctrl+Home, Shift+Ins")) << "pegado@" << 0 << 0;
    QTest::newRow("typing over a selection") << QKeySequence(QStringLiteral("Ctrl+A, A")) << "a" << 0 << 0;
    // The cut empties the memo and the undo has to bring the whole answer back, so the expected
    // text is the answer uncut.
    QTest::newRow("undo after a cut") << QKeySequence(QStringLiteral("Ctrl+A, Ctrl+X, Ctrl+Z")) << "@" << 0 << 0;
}

// The memo takes typing; what it holds then, edits included, is what its text, its copy and its
// accessible text give, until the next answer replaces it.
void TestMainWindow::memoTakesTheUsersEdits()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, expected);
    QFETCH(int, cutFront);
    QFETCH(int, cutBack);
    auto *memo = Widget<QPlainTextEdit>("mmData");
    Widget<QPushButton>("Button1")->click();
    const QString answer = MemoText(*FForm);
    // Makes sure that there is something to cut, since some rows take a character off one end.
    QVERIFY(answer.size() > 2);
    // Cuts the answer as the row says and puts it in place of "@". With an answer of 100
    // characters, "Backspace at the end" takes mid(0, 99), and "Delete at the start" takes mid(1,
    // 99).
    expected.replace(u'@', answer.mid(cutFront, answer.size() - cutFront - cutBack));
    auto *pages = Widget<QTabWidget>("pcResult");
    pages->setCurrentIndex(2);
    memo->setFocus();
    // Set before the keys, since the paste rows insert it. The copy further down overwrites it, so
    // the later check can't be met by this text.
    QApplication::clipboard()->setText(QStringLiteral("pegado"));

    // One QKeySequence may hold up to four key presses, sent one after the other: "Ctrl+A, Ctrl+X,
    // Ctrl+Z" is three.
    QTest::keySequence(memo, keys);

    QCOMPARE(MemoText(*FForm), expected);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(memo);
    QVERIFY(accessible && accessible->textInterface());
    QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()), expected);
    QTest::keySequence(memo, QKeySequence::SelectAll);
    QTest::keySequence(memo, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    // Another page and back: the edits stay.
    pages->setCurrentIndex(0);
    // Showing the page again must not rebuild the text from the answer, or the edits would be
    // lost.
    pages->setCurrentIndex(2);
    QCOMPARE(MemoText(*FForm), expected);
    QVERIFY(FDialogs.boxes.isEmpty());

    // The next answer replaces them.
    Widget<QPushButton>("Button1")->click();
    QCOMPARE(MemoText(*FForm), answer);
}

// Tab and Shift+Tab move the focus on and write nothing into the memo.
void TestMainWindow::memoTabMovesTheFocusOn_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("next");
    QTest::newRow("Tab") << Qt::KeyboardModifiers() << "cbxVclStyles";
    QTest::newRow("Shift+Tab") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "pcResult";
}

void TestMainWindow::memoTabMovesTheFocusOn()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, next);
    auto *memo = Widget<QPlainTextEdit>("mmData");
    Widget<QPushButton>("Button1")->click();
    const QString answer = MemoText(*FForm);
    Widget<QTabWidget>("pcResult")->setCurrentIndex(2);
    memo->setFocus();

    // With Shift held, Qt reports the Tab key as Key_Backtab, so the simulated press has to use
    // that key too.
    QTest::keyClick(memo, modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);

    QCOMPARE(MemoText(*FForm), answer);
    QWidget *expected = FForm->findChild<QWidget *>(next);
    QVERIFY(expected);
    // "pcResult" hands its focus to its tab row; the skin box is compared as it is when it has no
    // proxy.
    QVERIFY2(FForm->focusWidget() == (expected->focusProxy() ? expected->focusProxy() : expected),
             qPrintable(FForm->focusWidget()->objectName()));
}

void TestMainWindow::memoSelectsAndCopiesByKeyboard()
{
    auto *memo = Widget<QPlainTextEdit>("mmData");
    Widget<QPushButton>("Button1")->click();
    Widget<QTabWidget>("pcResult")->setCurrentIndex(2);
    memo->setFocus();
    // Emptied first, so that the text found at the end can only come from the copy.
    QApplication::clipboard()->clear();

    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    // Shift+Down from the start has to select text, which shows that keys alone can mark a part;
    // the select-all after it then replaces that selection.
    QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(memo->textCursor().hasSelection());
    QTest::keySequence(memo, QKeySequence::SelectAll);
    QTest::keySequence(memo, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), MemoText(*FForm));
    QCOMPARE(QApplication::clipboard()->text(), MemoTextOf(ReadFixture(QStringLiteral("weather_madrid_es.json"))));
}

void TestMainWindow::wheelTurnsNoPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("delta");
    // A QTabBar left to itself may change its tab on the wheel. The rows turn it both ways, on
    // first, middle and last tabs, so that a change in either direction would be seen.
    QTest::newRow("first tab, wheel towards the user") << 0 << "tab 0" << -120;
    QTest::newRow("first tab, wheel away") << 0 << "tab 0" << 120;
    QTest::newRow("hours tab") << 0 << "tab 1" << -120;
    QTest::newRow("last tab, wheel away") << 3 << "tab 3" << 120;
    QTest::newRow("answer tab") << 2 << "tab 2" << -120;
    QTest::newRow("beside the tabs") << 0 << "beside the tabs" << -120;
    QTest::newRow("over page 0") << 0 << "page" << -120;
    QTest::newRow("over the hour list") << 1 << "page" << -120;
    // At its top the list can't scroll further up, so the turn may be passed on to its parents,
    // and they must not change the page either.
    QTest::newRow("over the hour list, at its top") << 1 << "page" << 120;
    QTest::newRow("over the memo") << 2 << "page" << 120;
}

// The wheel changes no page, wherever it turns over the result pages.
void TestMainWindow::wheelTurnsNoPage()
{
    QFETCH(int, page);
    QFETCH(QString, where);
    QFETCH(int, delta);
    auto *pages = Widget<QTabWidget>("pcResult");
    auto *tabs = pages->findChild<QTabBar *>();
    // The hours page is reached through its button, which also fills the list, so that the wheel
    // has something to scroll.
    if (page == 1)
        Widget<QPushButton>("btnProxHoras")->click();
    else
        pages->setCurrentIndex(page);
    // Gives the memo an answer; this command leaves the page in front as it is.
    Widget<QPushButton>("Button1")->click();
    QCoreApplication::processEvents();
    QCOMPARE(pages->currentIndex(), page);
    const int forecasts = FServer->RequestsTo("/data/2.5/forecast");

    QPoint point;
    // The number after "tab " is the index of the tab. "beside the tabs" is one width of the first
    // tab to the right of the last tab's middle, and "page" is the middle of the page in front.
    if (where.startsWith(QStringLiteral("tab ")))
        point = tabs->mapTo(FForm.get(), tabs->tabRect(where.mid(4).toInt()).center());
    else if (where == QStringLiteral("beside the tabs"))
        point = tabs->mapTo(FForm.get(), tabs->tabRect(tabs->count() - 1).center() + QPoint(tabs->tabRect(0).width(), 0));
    else
        point = pages->currentWidget()->mapTo(FForm.get(), pages->currentWidget()->rect().center());
    // Catches a point that has fallen outside the result pages, where the test would prove
    // nothing.
    QVERIFY(pages->geometry().contains(point));

    for (int turn = 0; turn < 3; ++turn)
        Wheel(point, delta);

    QCOMPARE(pages->currentIndex(), page);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), forecasts);
}

void TestMainWindow::tabRowShowsFocus_data()
{
    QTest::addColumn<QString>("look");
    for (const QString &look : TStyleManager::CarriedLookNames())
        QTest::newRow(qPrintable(look)) << look;
}

// Tab onto the tab row marks the active tab, in every look, without changing the tab's size.
void TestMainWindow::tabRowShowsFocus()
{
    QFETCH(QString, look);
    FStyles->SetStyle(look);
    QCoreApplication::processEvents();
    auto *tabs = Widget<QTabWidget>("pcResult")->findChild<QTabBar *>();
    auto *before = Widget<QPushButton>("btnProxHoras");
    before->setFocus();
    // Remembered to make sure at the end that the focus mark has not changed the tab's size or
    // place, which would make the row jump as the focus comes and goes.
    const QRect tab = tabs->tabRect(tabs->currentIndex());
    const QImage unfocused = tabs->grab(tab).toImage();

    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(FForm->focusWidget(), tabs);
    const QImage focused = tabs->grab(tab).toImage();

    QCOMPARE(focused.size(), unfocused.size());
    // Counts the pixels that differ between the two pictures. The number has to reach the tab's
    // height: a tab 24 high needs at least 24 changed pixels.
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            changed += focused.pixel(x, y) != unfocused.pixel(x, y);
    // At least a line's worth along the tab's height: a mark, not a stray pixel.
    QVERIFY2(changed >= tab.height(), qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    QCOMPARE(tabs->tabRect(tabs->currentIndex()), tab);
}

void TestMainWindow::hourListScrollsByKeyboard()
{
    Widget<QPushButton>("btnProxHoras")->click();
    // The scroll range exists only after the new frames have been laid out, which happens in the
    // event loop.
    QCoreApplication::processEvents();
    auto *box = Widget<TScrollBox>("sbHoras");
    QScrollBar *bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);

    // Tab order: the tab row, then the hour list, then the skin box.
    Widget<QPushButton>("btnProxHoras")->setFocus();
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Tab);
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Tab);
    QCOMPARE(FForm->focusWidget(), box);
    // The rim drawn while the box has the focus.
    const auto *focusMark = box->findChild<QWidget *>(QStringLiteral("FocusMark"), Qt::FindDirectChildrenOnly);
    QVERIFY(focusMark);
    QVERIFY(focusMark->isVisible());
    // The rim covers exactly the visible part of the list, so it stays in place while the hours
    // scroll beneath it.
    QCOMPARE(focusMark->geometry(), box->viewport()->geometry());

    QTest::keyClick(box, Qt::Key_PageDown);
    // A page down is one page step, or less when the end is nearer.
    QCOMPARE(bar->value(), std::min(bar->pageStep(), bar->maximum()));
    QTest::keyClick(box, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(box, Qt::Key_Down);
    // An arrow key moves by one whole hour frame, so after each press a frame starts at the upper
    // edge again.
    QCOMPARE(bar->value(), TfrHoras::DesignHeight);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(bar->value(), 2 * TfrHoras::DesignHeight);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(bar->value(), TfrHoras::DesignHeight);
    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    // The last hour is in sight, whole.
    TfrHoras *last = HourFrames(*FForm).last();
    const QRect lastInView(last->mapTo(box->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(box->viewport()->rect().contains(lastInView));
    QTest::keyClick(box, Qt::Key_PageUp);
    // From the end, a page up goes back one page step but not above 0.
    QCOMPARE(bar->value(), std::max(0, bar->maximum() - bar->pageStep()));

    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(FForm->focusWidget(), Widget<QWidget>("cbxVclStyles"));
    // The rim goes with the focus, and Tab leaves the list instead of scrolling it.
    QVERIFY(!focusMark->isVisible());
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);
}

// Ctrl+Shift+Tab from the memo enters the hours page: one forecast, and the keys that follow
// scroll the new hours.
void TestMainWindow::hoursPageEnteredByKeyboard()
{
    auto *pages = Widget<QTabWidget>("pcResult");
    auto *memo = Widget<QPlainTextEdit>("mmData");
    pages->setCurrentIndex(2);
    memo->setFocus();

    // Ctrl+Shift+Tab goes one page back, from 2 to 1. The memo that had the focus is hidden by
    // that, so the focus has to be given to the list for the next keys to scroll it.
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();

    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);
    QCOMPARE(HourFrames(*FForm).size(), 16);
    auto *box = Widget<TScrollBox>("sbHoras");
    QCOMPARE(FForm->focusWidget(), box);
    QTest::keyClick(FForm->focusWidget(), Qt::Key_PageDown);
    QVERIFY(box->verticalScrollBar()->value() > 0);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);
}

void TestMainWindow::hourListUnderPointerAndFingers_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("two fingers drawn upwards") << "pan";
    QTest::newRow("click") << "click";
}

// What the fingers and the pointer do over the hour frames, sent through the window system so
// that Qt picks the widget that gets them, as it does for a user: two fingers drawn upwards
// scroll the list, a click gives it the focus.
void TestMainWindow::hourListUnderPointerAndFingers()
{
    QFETCH(QString, gesture);
    Widget<QPushButton>("btnProxHoras")->click();
    QCoreApplication::processEvents();
    auto *box = Widget<TScrollBox>("sbHoras");
    QScrollBar *bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // The focus is put elsewhere first, so that the click has a change to make.
    Widget<QWidget>("edtCiudad")->setFocus();
    QWindow *window = FForm->windowHandle();
    QVERIFY(window);
    // Over the description of the second hour.
    const QLabel *description = HourFrames(*FForm).at(1)->lblNuves;
    const QPoint point = description->mapTo(FForm.get(), description->rect().center());
    const QWidget *underPoint = FForm->childAt(point);
    // The press has to hit the list or something in it; otherwise the gesture would test another
    // widget.
    QVERIFY(underPoint == box->viewport() || box->viewport()->isAncestorOf(underPoint));

    if (gesture == QStringLiteral("pan")) {
        // Kept for the whole run, so that one touch screen is registered however many rows use it.
        static QPointingDevice *const screen = QTest::createTouchDevice();
        const QPoint second = point + QPoint(40, 0);
        // One statement is one touch event: the sequence is sent when the temporary object goes at
        // its end. Both fingers therefore go down together, and move together in the loop below.
        QTest::touchEvent(FForm.get(), screen).press(0, point).press(1, second);
        // Eight moves of 10 pixels each, 80 in all, which is the upper limit for how far the list
        // may scroll.
        for (int step = 1; step <= 8; ++step)
            QTest::touchEvent(FForm.get(), screen).move(0, point - QPoint(0, 10 * step)).move(1, second - QPoint(0, 10 * step));
        QTest::touchEvent(FForm.get(), screen).release(0, point - QPoint(0, 80)).release(1, second - QPoint(0, 80));
        QCoreApplication::processEvents();
        // The list follows the fingers, a few pixels short for the gesture's start.
        QVERIFY2(bar->value() >= 50 && bar->value() <= 80, qPrintable(QString::number(bar->value())));
    } else {
        // Sent to the window and not to a widget, so Qt itself finds the target at the point. A
        // click on a frame has to focus the list without scrolling it.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
        QCoreApplication::processEvents();
        QCOMPARE(FForm->focusWidget(), box);
        QCOMPARE(bar->value(), 0);
    }
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
    QCOMPARE(FServer->RequestsTo("/data/2.5/forecast"), 1);
}

// ---- Screen readers -------------------------------------------------------------------------

void TestMainWindow::accessibleNamesAtStart_data()
{
    // Boxes and pictures have no caption in themselves, so their names have to be given to them.
    // Those that show readings say that there are none yet.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("city box") << "edtCiudad"
                              << "Ciudad";
    QTest::newRow("current weather city box") << "edtTiempoCiudad"
                                              << "Ciudad del tiempo actual";
    QTest::newRow("latitude box") << "edtLat"
                                  << "Latitud";
    QTest::newRow("longitude box") << "edtLon"
                                   << "Longitud";
    QTest::newRow("panel icon") << "imgTiempo"
                                << "Sin icono del tiempo";
    QTest::newRow("panel minimum") << "lblTempMin"
                                   << "Temperatura m\u00EDnima: sin datos";
    QTest::newRow("panel maximum") << "lblTempMax"
                                   << "Temperatura m\u00E1xima: sin datos";
    QTest::newRow("chart") << "Chart1"
                           << "Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: sin datos";
    QTest::newRow("humidity picture") << "imgHumedad"
                                      << "Humedad";
    QTest::newRow("pressure picture") << "imgPresure"
                                      << "Presi\u00F3n";
    QTest::newRow("wind picture") << "imgViento"
                                  << "Viento";
    QTest::newRow("hour list") << "sbHoras"
                               << "Pr\u00F3ximas horas";
    QTest::newRow("memo") << "mmData"
                          << "Respuesta del servicio";
    QTest::newRow("city list") << "lbCiudades"
                               << "Ciudades encontradas";
    // Controls with a caption of their own keep it as their name.
    QTest::newRow("button") << "Button1"
                            << "Obtener tiempo actual (Lat/Lon)";
}

void TestMainWindow::accessibleNamesAtStart()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *widget = FForm->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(AccessibleName(widget), name);
}

void TestMainWindow::skinBoxLabelledByItsCaption()
{
    QAccessibleInterface *skins = QAccessible::queryAccessibleInterface(Widget<QComboBox>("cbxVclStyles"));
    QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(Widget<QLabel>("lblVclStyle"));
    // The skin box may have several labels, and one of them has to be the caption. Comparing
    // pointers works because Qt keeps one accessible interface for each object.
    bool labelled = false;
    for (const auto &[other, relation] : skins->relations(QAccessible::Label))
        labelled = labelled || other == caption;
    QVERIFY(labelled);
}

// Icons, temperature ranges and the chart are named by what they show after each answer.
void TestMainWindow::accessibleNamesFollowTheAnswers()
{
    // 17.6, with 16.6 and 18.6 around it, is spoken as 18, 17 and 19 degrees. The panel is filled
    // from the city answer instead, hence 20, 19 and 21.
    FServer->Route("/data/2.5/forecast",
                   TScriptedResponse::Json(ForecastWith({{17.6, "2015-12-07 21:00:00"},
                                                         {-2.5, "2015-12-08 00:00:00"},
                                                         {19.5, "2015-12-08 03:00:00"}})));
    Widget<QPushButton>("Button2")->click();
    QCOMPARE(HourFrames(*FForm).size(), 3);

    const QString panelDescription = Widget<QLabel>("lblNuves")->text();
    QVERIFY(!panelDescription.isEmpty());
    QCOMPARE(AccessibleName(Widget<QLabel>("imgTiempo")), panelDescription);
    QCOMPARE(AccessibleName(Widget<QLabel>("lblTemp")), QStringLiteral("Temperatura: 20 grados"));
    QCOMPARE(AccessibleName(Widget<QLabel>("lblTempMin")), QStringLiteral("Temperatura m\u00EDnima: 19 grados"));
    QCOMPARE(AccessibleName(Widget<QLabel>("lblTempMax")), QStringLiteral("Temperatura m\u00E1xima: 21 grados"));
    // The visible label keeps its sign; only the accessible name spells the unit out.
    QCOMPARE(Widget<QLabel>("lblTemp")->text(), QStringLiteral("20 \u00BA"));

    // Each hour frame is one object named as a person reads it, its parts inside it, without
    // the separator; the icon's name does not say the description again.
    TfrHoras *frame = HourFrames(*FForm).first();
    QVERIFY(frame->lblNuves->text() != QStringLiteral("lblNuves"));
    QCOMPARE(AccessibleName(frame),
             frame->lblDia->text() + QStringLiteral(", ") + frame->lblHora->text() + QStringLiteral(": 18 grados, ")
                 + frame->lblNuves->text() + QStringLiteral(", m\u00EDnima 17 grados, m\u00E1xima 19 grados"));
    QCOMPARE(frame->lblTemp->text(), QStringLiteral("18 \u00BA"));
    QCOMPARE(AccessibleName(frame->imgTiempo), QStringLiteral("Icono del tiempo"));
    QAccessibleInterface *frameInterface = QAccessible::queryAccessibleInterface(frame);
    QList<QObject *> parts;
    // Each child has to give its own index back and to have a name; a screen reader moves through
    // the frame by both.
    for (int i = 0; i < frameInterface->childCount(); ++i) {
        parts.append(frameInterface->child(i)->object());
        QCOMPARE(frameInterface->indexOfChild(frameInterface->child(i)), i);
        QVERIFY(!frameInterface->child(i)->text(QAccessible::Name).isEmpty());
    }
    // The order in which a screen reader meets the parts. Being compared whole, the list also
    // shows that the separator is not among them.
    QCOMPARE(parts, (QList<QObject *>{frame->imgTiempo, frame->lblNuves, frame->lblDia, frame->lblTempMin,
                                      frame->lblTempMax, frame->lblTemp, frame->lblHora}));
    QCOMPARE(AccessibleName(frame->lblTemp), QStringLiteral("Temperatura: 18 grados"));
    QCOMPARE(AccessibleName(frame->lblTempMin), QStringLiteral("Temperatura m\u00EDnima: 17 grados"));
    QCOMPARE(AccessibleName(frame->lblTempMax), QStringLiteral("Temperatura m\u00E1xima: 19 grados"));
    // The chart's range is rounded like the labels, halves to even: -2.5 is spoken as -2 and 19.5
    // as 20.
    QCOMPARE(AccessibleName(Widget<QChartView>("Chart1")),
             QStringLiteral("Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: 3 puntos, de -2 grados a 20 grados"));

    // Each forecast names the chart anew.
    FServer->Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastWith({{4.4, "2015-12-07 21:00:00"}})));
    // A single point is spoken in the singular, "1 punto", and its range has the same value at
    // both ends, 4.4 rounded to 4.
    Widget<QPushButton>("btnProxHoras")->click();
    QCOMPARE(AccessibleName(Widget<QChartView>("Chart1")),
             QStringLiteral("Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: 1 punto, de 4 grados a 4 grados"));
    QVERIFY(FDialogs.boxes.isEmpty());
}

void TestMainWindow::temperaturesReadAsDegrees_data()
{
    // A forecast step of temperature t has its minimum at t - 1 and its maximum at t + 1.
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::newRow("mild") << 17.0 << "17 grados"
                          << "16 grados"
                          << "18 grados";
    // The singular "grado" goes with 1 and with -1; zero takes the plural. These rows place each
    // of them as temperature, minimum or maximum.
    QTest::newRow("one degree") << 1.0 << "1 grado"
                                << "0 grados"
                                << "2 grados";
    QTest::newRow("zero between minus one and one") << 0.0 << "0 grados"
                                                    << "-1 grado"
                                                    << "1 grado";
    QTest::newRow("frost") << -12.0 << "-12 grados"
                           << "-13 grados"
                           << "-11 grados";
}

// Screen readers say "\u00BA" as "ordinal": the names give the unit as a word, while the labels
// keep showing "\u00BA".
void TestMainWindow::temperaturesReadAsDegrees()
{
    QFETCH(double, temperature);
    QFETCH(QString, said);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    FServer->Route("/data/2.5/forecast",
                   TScriptedResponse::Json(ForecastWith({{temperature, "2015-12-07 21:00:00"}})));
    Widget<QPushButton>("btnProxHoras")->click();
    QCOMPARE(HourFrames(*FForm).size(), 1);
    TfrHoras *frame = HourFrames(*FForm).first();
    // Takes the number in front of the space, "-12" out of "-12 grados", and adds the sign that
    // the label shows.
    const QString shown = said.section(u' ', 0, 0) + QStringLiteral(" \u00BA");

    QCOMPARE(frame->lblTemp->text(), shown);
    QCOMPARE(AccessibleName(frame->lblTemp), QStringLiteral("Temperatura: ") + said);
    QCOMPARE(AccessibleName(frame->lblTempMin), QStringLiteral("Temperatura m\u00EDnima: ") + minimum);
    QCOMPARE(AccessibleName(frame->lblTempMax), QStringLiteral("Temperatura m\u00E1xima: ") + maximum);
    QCOMPARE(AccessibleName(frame), frame->lblDia->text() + QStringLiteral(", ") + frame->lblHora->text()
                                        + QStringLiteral(": ") + said + QStringLiteral(", ") + frame->lblNuves->text()
                                        + QStringLiteral(", m\u00EDnima ") + minimum + QStringLiteral(", m\u00E1xima ")
                                        + maximum);
    // Both places of "%1" get the same text, since one step is the lowest and the highest at once.
    QCOMPARE(AccessibleName(Widget<QChartView>("Chart1")),
             QStringLiteral("Gr\u00E1fico de temperaturas de las pr\u00F3ximas horas: 1 punto, de %1 a %1").arg(said));
    QVERIFY(FDialogs.boxes.isEmpty());
}

// ---- Failures -------------------------------------------------------------------------------

namespace {
// The names of the window's accessible objects that say they have the keyboard focus.
QStringList SayFocused(QAccessibleInterface *node)
{
    // Collects the node's own entry first and then those of its children at any depth. Role and
    // name are both kept, because a button and a tab could have similar names.
    QStringList focused;
    if (node->state().focused)
        focused.append(QStringLiteral("%1 %2").arg(int(node->role())).arg(node->text(QAccessible::Name)));
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface *child = node->child(i))
            focused += SayFocused(child);
    return focused;
}
} // namespace

// The button that was pressed has the focus, not the tab of the page the command brought up;
// once the tab row has it, its current tab does, alone.
void TestMainWindow::onlyTheFocusedControlSaysFocused()
{
    auto *button = Widget<QPushButton>("btnProxHoras");
    button->setFocus();
    // The space bar runs the command and leaves the focus on the button, while the command brings
    // the hours page forward.
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(HourFrames(*FForm).size(), 16);
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(FForm.get());
    // The list is compared whole, so a second object claiming the focus, such as the new page's
    // tab, fails the test.
    QCOMPARE(SayFocused(window), QStringList{QStringLiteral("%1 Datos de pr\u00F3ximas horas").arg(int(QAccessible::Button))});

    QTest::keyClick(button, Qt::Key_Tab);
    QCOMPARE(SayFocused(window), QStringList{QStringLiteral("%1 Pr\u00F3ximas horas").arg(int(QAccessible::PageTab))});
    auto *tabs = Widget<QTabWidget>("pcResult")->findChild<QTabBar *>();
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(tabs);
    // Focused and selected are separate states: the row names its current tab as the focused
    // child, and that tab alone of the first two is selected.
    QCOMPARE(row->focusChild(), row->child(1));
    QVERIFY(row->child(1)->state().selected);
    QVERIFY(!row->child(0)->state().selected);
    // The ampersand of "&Respuesta" is not part of the spoken name.
    QCOMPARE(row->child(2)->text(QAccessible::Name), QStringLiteral("Respuesta"));
    QCOMPARE(row->indexOfChild(row->child(3)), 3);
}

void TestMainWindow::failedRequestShowsEarlierData()
{
    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);
    const QString earlierMemo = MemoText(*FForm);
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("Madrid"));

    // Queued, so it is used for the next request only, and the standing answer for the path stays
    // in place.
    FServer->Enqueue(TScriptedResponse::Json(ReadFixture(QStringLiteral("error_404.json")), 404, "Not Found"));
    Widget<QLineEdit>("edtTiempoCiudad")->setText(QStringLiteral("Nowhere"));
    // Spoils the label on purpose. Finding "Madrid" there again shows that the window filled the
    // panel anew from its last good answer, and did not merely leave it alone.
    Widget<QLabel>("lblCiudad")->setText(QStringLiteral("changed"));
    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);

    QCOMPARE(FDialogs.boxes.size(), 1);
    QCOMPARE(FDialogs.boxes[0].kind, QStringLiteral("error"));
    QCOMPARE(FDialogs.boxes[0].text, QStringLiteral("Error:HTTP/1.1 404 Not Found"));
    QCOMPARE(MemoText(*FForm), earlierMemo);
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("Madrid"));
    // The failed answer doesn't replace the stored one.
    QCOMPARE(FForm->LastResponse(), QString::fromUtf8(ReadFixture(QStringLiteral("weather_madrid_es.json"))));
}

void TestMainWindow::unreachableServiceCitySearch()
{
    QString deadAddress;
    {
        // A server is started only to get an address and is stopped at the end of the block, so
        // nothing listens there any more when the window connects.
        TScriptedHttpServer stopped;
        deadAddress = stopped.BaseUrl();
    }
    // Replaces the window that init made. It has had no answer yet, so after the failure there is
    // no earlier one to fall back on.
    MakeForm(deadAddress);
    // This text has to vanish: with no answer to show, the memo is emptied instead of keeping what
    // was typed.
    Widget<QPlainTextEdit>("mmData")->setPlainText(QStringLiteral("typed by the user"));

    QTest::mouseClick(Widget<QPushButton>("btnBuscarCiudad"), Qt::LeftButton);

    QCOMPARE(FDialogs.boxes.size(), 1);
    QCOMPARE(FDialogs.boxes[0].kind, QStringLiteral("error"));
    QVERIFY2(FDialogs.boxes[0].text.startsWith(QStringLiteral("Error:")), qPrintable(FDialogs.boxes[0].text));
    QVERIFY(MemoText(*FForm).isEmpty());
    QCOMPARE(Widget<QListWidget>("lbCiudades")->count(), 0);
    // The list page comes forward after a failed search too, empty.
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 3);
    QVERIFY(FForm->ParsedAnswer() == nullptr);
}

// An icon that cannot be shown: the reading is on the panel whole, without an icon, and nothing
// of the reading shown before stays beside it.
void TestMainWindow::iconFailureInPanel()
{
    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);
    QVERIFY(!Widget<QLabel>("imgTiempo")->pixmap().isNull());
    // The second reading differs from the first in city, icon, humidity and wind, so any value
    // left over from the first is recognised. Temperatures and description are the same in both.
    QByteArray toledo = ReadFixture(QStringLiteral("weather_madrid_es.json"));
    for (const auto &[from, to] : {std::pair<QByteArray, QByteArray>{"\"Madrid\"", "\"Toledo\""}, {"\"03d\"", "\"04d\""}, {"\"humidity\": 63", "\"humidity\": 41"}, {"\"speed\": 3.6", "\"speed\": 5.1"}})
        toledo = Replaced(toledo, from, to);
    FServer->Route("/data/2.5/weather", TScriptedResponse::Json(toledo));
    // A cached file under the code of the new reading. The window uses it without asking the
    // server, which the unchanged count of icon requests confirms below.
    WriteIconFile(QStringLiteral("04d"), "this is no PNG");
    const int iconRequests = FServer->RequestsTo("/img/w/");

    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);

    QCOMPARE(FDialogs.boxes.size(), 1);
    QCOMPARE(FDialogs.boxes[0].kind, QStringLiteral("failure"));
    QCOMPARE(FDialogs.boxes[0].title, QStringLiteral("Brisora"));
    QVERIFY(!FDialogs.boxes[0].text.isEmpty());
    // Qt's decoder's reason for a file that is no PNG.
    QCOMPARE(FDialogs.boxes[0].text, QStringLiteral("Unable to read image data."));
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("Toledo"));
    QCOMPARE(Widget<QLabel>("lblTempMax")->text(), QStringLiteral("18 \u00BA"));
    QCOMPARE(Widget<QLabel>("lblNuves")->text(), QStringLiteral("nubes dispersas"));
    // The icon of the earlier reading is taken away and not left beside the new city, and the
    // accessible name says that there is none.
    QVERIFY(Widget<QLabel>("imgTiempo")->pixmap().isNull());
    QCOMPARE(AccessibleName(Widget<QLabel>("imgTiempo")), QStringLiteral("Sin icono del tiempo"));
    QCOMPARE(Widget<QLabel>("lblHumedad")->text(), QStringLiteral("Humedad del 41%"));
    QCOMPARE(Widget<QLabel>("lblViento")->text(), QStringLiteral("Velocidad del viento de 5.10 m/s"));
    QCOMPARE(FServer->RequestsTo("/img/w/"), iconRequests);

    // The window goes on working: the icon is fetched once its file is gone.
    QVERIFY(FForm->isVisible());
    // With the unreadable file gone the icon is fetched from the server again. The count of boxes
    // stays at 1, so the second try reports nothing.
    QVERIFY(QFile::remove(FIconFolder->filePath(QStringLiteral("04d.png"))));
    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(FDialogs.boxes.size(), 1);
    QVERIFY(!Widget<QLabel>("imgTiempo")->pixmap().isNull());
    QCOMPARE(Widget<QLabel>("lblHumedad")->text(), QStringLiteral("Humedad del 41%"));
}

void TestMainWindow::iconFailureInHourFrames()
{
    FServer->Route("/data/2.5/forecast",
                   TScriptedResponse::Json(ReadFixture(QStringLiteral("forecast_madrid_es_cnt16.json"))));
    // The first forecast fills the list and the icon cache. The second one then meets the emptied
    // icon file with sixteen earlier frames in place.
    QTest::mouseClick(Widget<QPushButton>("btnProxHoras"), Qt::LeftButton);
    QCOMPARE(HourFrames(*FForm).size(), 16);
    // The third step has the first "10n" of this forecast.
    WriteIconFile(QStringLiteral("10n"), QByteArray());

    QTest::mouseClick(Widget<QPushButton>("btnProxHoras"), Qt::LeftButton);

    QCOMPARE(FDialogs.boxes.size(), 1);
    QCOMPARE(FDialogs.boxes[0].kind, QStringLiteral("failure"));
    QCOMPARE(FDialogs.boxes[0].title, QStringLiteral("Brisora"));
    const QList<TfrHoras *> frames = HourFrames(*FForm);
    // The forecast stops at the step whose icon fails: its frame is made, those after it are not,
    // and none of the earlier sixteen remain.
    QCOMPARE(frames.size(), 3);
    QCOMPARE(Widget<QScrollArea>("sbHoras")->findChildren<TfrHoras *>().size(), 3);
    // One point fewer than frames, because the failed step never reached the chart.
    QCOMPARE(TemperatureSeries(*FForm)->count(), 2);
    TfrHoras *failed = frames[2];
    // The step's texts whole, without an icon: never the frame's design texts.
    QCOMPARE(failed->lblTemp->text(), QStringLiteral("15 \u00BA"));
    QCOMPARE(failed->lblTempMax->text(), QStringLiteral("16 \u00BA"));
    QCOMPARE(failed->lblNuves->text(), QStringLiteral("lluvia ligera"));
    QCOMPARE(failed->lblDia->text(), QStringLiteral("Sat 25"));
    QCOMPARE(failed->lblHora->text(), QStringLiteral("18:00"));
    QVERIFY(failed->imgTiempo->pixmap().isNull());
    QCOMPARE(AccessibleName(failed->imgTiempo), QStringLiteral("Sin icono del tiempo"));
    QCOMPARE(Widget<QTabWidget>("pcResult")->currentIndex(), 1);
}

void TestMainWindow::statusThatIsNoNumber()
{
    // Valid JSON whose status can't be read as a number. The window reports a failure, the memo
    // still shows the answer, and the panel stays untouched.
    const QByteArray answer = R"({"cod":"not a number","message":"broken"})";
    FServer->Route("/data/2.5/weather", TScriptedResponse::Json(answer));

    QTest::mouseClick(Widget<QPushButton>("Button3"), Qt::LeftButton);

    QCOMPARE(FDialogs.boxes.size(), 1);
    QCOMPARE(FDialogs.boxes[0].kind, QStringLiteral("failure"));
    QCOMPARE(FDialogs.boxes[0].title, QStringLiteral("Brisora"));
    QCOMPARE(MemoText(*FForm), MemoTextOf(answer));
    QCOMPARE(Widget<QLabel>("lblCiudad")->text(), QStringLiteral("lblCiudad"));
}

// ---- Skins ----------------------------------------------------------------------------------

void TestMainWindow::skinBoxArrowKeys()
{
    auto *skins = Widget<QComboBox>("cbxVclStyles");
    skins->setFocus();
    QCOMPARE(FStyles->ActiveStyleName(), QStringLiteral("Windows10 Blue"));

    // Down to the last look, where it stays; up one again.
    const QStringList looks = TStyleManager::CarriedLookNames();
    const qsizetype start = looks.indexOf(QStringLiteral("Windows10 Blue"));
    QVERIFY(start >= 0 && start + 1 < looks.size());
    // Runs one step past the last look, with the index held at the end: with five looks and a
    // start at 1, i goes 2, 3, 4, 5, and the last press expects look 4 again. Each press has to
    // change the active look at once, not only the text in the box.
    for (qsizetype i = start + 1; i <= looks.size(); ++i) {
        const QString &next = looks[std::min(i, looks.size() - 1)];
        QTest::keyClick(skins, Qt::Key_Down);
        QCOMPARE(skins->currentText(), next);
        QCOMPARE(FStyles->ActiveStyleName(), next);
    }
    QTest::keyClick(skins, Qt::Key_Up);
    // The second last, so one press on Up moves by one even after the extra Down at the end.
    QCOMPARE(FStyles->ActiveStyleName(), looks[looks.size() - 2]);
    QVERIFY(FDialogs.boxes.isEmpty());
    QCOMPARE(FServer->RequestCount(), 0);
}

// The minimum is blue and the maximum red on the white panel and in the hour frames, whatever
// the look: neither the skin's sheet nor the panel's own may turn them to the text colour.
void TestMainWindow::temperatureColoursInEveryLook()
{
    Widget<QPushButton>("Button2")->click();
    QCOMPARE(HourFrames(*FForm).size(), 16);
    const QColor blue(0, 0, 255), red(255, 0, 0);
    // A style sheet's colour reaches the palette only when the widget is polished, so that is
    // forced first. The colour is then read through the role that the label draws its text with.
    const auto colourOf = [](QLabel *label) {
        label->ensurePolished();
        return label->palette().color(label->foregroundRole());
    };
    // The frames are made once and go through all looks, so a change of look has to keep the
    // colours of frames that already exist.
    for (const QString &look : FStyles->StyleNames()) {
        FStyles->SetStyle(look);
        TfrHoras *frame = HourFrames(*FForm).first();
        QCOMPARE(colourOf(Widget<QLabel>("lblTempMin")), blue);
        QCOMPARE(colourOf(Widget<QLabel>("lblTempMax")), red);
        QCOMPARE(colourOf(frame->lblTempMin), blue);
        QCOMPARE(colourOf(frame->lblTempMax), red);
    }
    QVERIFY(FDialogs.boxes.isEmpty());
}

void TestMainWindow::windowFontInEveryLook_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QStringList>("looks");
    QTest::newRow("start skin") << false << QStringList{};
    QTest::newRow("platform look") << false << QStringList{"Windows"};
    QTest::newRow("platform look and back") << false << QStringList{"Windows", "Windows10 Blue"};
    QTest::newRow("another skin") << false << QStringList{"Glow"};
    QTest::newRow("hour frames, then another skin") << true << QStringList{"Glow"};
    QTest::newRow("another skin, then hour frames") << true << QStringList{"Windows10 Dark"};
}

// Every control that shows text keeps the window's font, whatever the look, but those the layout
// gives a font of their own: the current conditions panel and the hour frames' temperatures.
void TestMainWindow::windowFontInEveryLook()
{
    QFETCH(bool, hours);
    QFETCH(QStringList, looks);
    // The rows with "Glow" make the frames first and change the look afterwards; the others do it
    // the other way round. "hours" is tested first because the look list of the first row is
    // empty, and first() needs an entry.
    if (hours && looks.first() == QLatin1String("Glow"))
        Widget<QPushButton>("btnProxHoras")->click();
    for (const QString &look : looks) {
        FStyles->SetStyle(look);
        QCoreApplication::processEvents();
    }
    if (hours && looks.first() != QLatin1String("Glow"))
        Widget<QPushButton>("btnProxHoras")->click();
    QCOMPARE(HourFrames(*FForm).isEmpty(), !hours);

    // A label counts only when it has text, which leaves out the pictures. The other kinds listed
    // here count even when they are empty.
    const auto showsText = [](QWidget *widget) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            return !label->text().isEmpty();
        return qobject_cast<QPushButton *>(widget) || qobject_cast<QLineEdit *>(widget)
               || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractItemView *>(widget)
               || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTabBar *>(widget);
    };
    // Left out are all controls in the conditions panel and, directly inside an hour frame, the
    // labels whose names begin with "lblTemp", which takes in minimum and maximum.
    const auto hasFontOfItsOwn = [this](QWidget *widget) {
        return Widget<QWidget>("pnlDatos")->isAncestorOf(widget)
               || (qobject_cast<TfrHoras *>(widget->parentWidget()) && widget->objectName().startsWith(u"lblTemp"));
    };
    QList<QWidget *> controls;
    for (QWidget *widget : FForm->findChildren<QWidget *>())
        if (showsText(widget) && !hasFontOfItsOwn(widget))
            controls.append(widget);
    // Also the tab row, the skin box's list and, with hours, the frames' day.
    QVERIFY(controls.contains(Widget<QTabWidget>("pcResult")->tabBar()));
    QVERIFY(controls.contains(Widget<QComboBox>("cbxVclStyles")->view()));
    // Without hours the list is asked for a null pointer, which it never holds, so the result has
    // to equal "hours" in both cases.
    QCOMPARE(controls.contains(hours ? HourFrames(*FForm).first()->lblDia : nullptr), hours);
    for (QWidget *control : std::as_const(controls)) {
        control->ensurePolished();
        QVERIFY2(control->font().family() == WindowFonts::Window().family(), qPrintable(control->objectName()));
        // QFontInfo tells the size of the font really used, not the one asked for.
        QVERIFY2(QFontInfo(control->font()).pixelSize() == 11, qPrintable(control->objectName()));
    }
    QVERIFY(FDialogs.boxes.isEmpty());
}

void TestMainWindow::hourFramesSkinnedWithoutTheSheetEngine_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<bool>("changedAfterwards"); // the look chosen once the frames exist
    // A manager of its own, since the test's one is made in init, and that runs only after the
    // rows are filled.
    TStyleManager manager;
    for (const QString &look : manager.StyleNames()) {
        QTest::newRow(qPrintable(look)) << look << false;
        QTest::newRow(qPrintable(look + QStringLiteral(", frames made before"))) << look << true;
    }
}

// The hour frames, made anew on each forecast, and the widgets that hold them are polished
// without Qt's style sheet engine, while the controls are; yet the frames look as they do under
// the skin's sheet, and the holders have the palettes and backgrounds the sheet gives them.
void TestMainWindow::hourFramesSkinnedWithoutTheSheetEngine()
{
    QFETCH(QString, look);
    QFETCH(bool, changedAfterwards);
    // In one half of the rows the frames are made under the look, in the other half the look is
    // changed around frames that exist; both ways have to end in the same picture.
    if (!changedAfterwards)
        FStyles->SetStyle(look);
    Widget<QPushButton>("Button2")->click();
    if (changedAfterwards)
        FStyles->SetStyle(look);
    QCoreApplication::processEvents();
    QCOMPARE(HourFrames(*FForm).size(), 16);
    const QString sheet = TStyleManager::CurrentStyleSheet();
    // The sheet must not be on the application, where it would reach every widget, the frames
    // included.
    QCOMPARE(qApp->styleSheet(), QString());

    // Qt gives a widget that a style sheet applies to a style of this private class, so the class
    // name tells whether the sheet engine is at work on it.
    const auto bySheetEngine = [](const QWidget *widget) { return widget->style()->inherits("QStyleSheetStyle"); };
    TfrHoras *frame = HourFrames(*FForm).first();
    QWidgetList unstyled = frame->findChildren<QWidget *>();
    unstyled.append(frame);
    // Goes up from the frame to the window itself: each holder has to be free of the sheet engine,
    // because a sheet on any of them would apply to the frames too.
    for (QWidget *widget = frame->parentWidget(); widget; widget = widget->parentWidget())
        unstyled.append(widget);
    for (const QWidget *widget : std::as_const(unstyled))
        QVERIFY2(!bySheetEngine(widget), qPrintable(widget->objectName()));
    auto *hoursBox = Widget<QScrollArea>("sbHoras");
    // The bar is shown, and takes its sheet, once the window has laid out the new frames.
    QTRY_VERIFY(hoursBox->verticalScrollBar()->isVisible());
    // The controls, in contrast, do use the engine whenever the look has a sheet; a look with an
    // empty sheet uses it nowhere.
    for (const QWidget *control : {Widget<QWidget>("Button2"), Widget<QWidget>("cbxVclStyles"),
                                   static_cast<QWidget *>(Widget<QTabWidget>("pcResult")->tabBar()),
                                   static_cast<QWidget *>(hoursBox->verticalScrollBar())})
        QVERIFY2(bySheetEngine(control) == !sheet.isEmpty(), qPrintable(control->objectName()));

    // The same tree, of the same classes and names, with the sheet on its window.
    QWidget window;
    // A sheet may choose widgets by object name, class and place in the tree, so the names have to
    // match those of the real window for the same rules to apply.
    window.setObjectName(QStringLiteral("Form1"));
    window.setFont(FForm->font());
    auto *pages = new QTabWidget(&window);
    pages->setObjectName(QStringLiteral("pcResult"));
    auto *hoursPage = new QWidget;
    hoursPage->setObjectName(QStringLiteral("tsHoras"));
    pages->addTab(hoursPage, QStringLiteral("Pr\u00F3ximas horas"));
    auto *box = new TScrollBox(hoursPage);
    box->setObjectName(QStringLiteral("sbHoras"));
    box->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sbHorasContent"));
    box->setWidget(content);
    auto *reference = new TfrHoras(content);
    reference->setObjectName(frame->objectName());
    // Put on the window once the tree is complete, so it reaches every widget in it.
    window.setStyleSheet(sheet);
    window.ensurePolished();
    // This window is never shown, and polishing normally happens on showing. Without this the
    // palettes would still be those from before the sheet.
    for (QWidget *part : window.findChildren<QWidget *>())
        part->ensurePolished();

    // Pairs each real holder with its twin under the sheet, the window and the scroll box, and
    // compares the background brush and the highlight colour.
    for (const auto &[real, expected] : {std::pair{static_cast<QWidget *>(FForm.get()), &window},
                                         std::pair{static_cast<QWidget *>(hoursBox), static_cast<QWidget *>(box)}}) {
        QVERIFY2(real->palette().brush(QPalette::Window) == expected->palette().brush(QPalette::Window),
                 qPrintable(real->objectName()));
        QCOMPARE(real->palette().color(QPalette::Highlight), expected->palette().color(QPalette::Highlight));
    }
    // Behind the frames, the hour list shows the background the sheet gives what it scrolls.
    const auto shownBehind = [](QScrollArea *scroll) {
        // Takes the first layer that paints its own background, the content before the viewport;
        // if neither does, what is seen is the scroll box's.
        for (QWidget *layer : {scroll->widget(), scroll->viewport()})
            if (layer->autoFillBackground() || layer->testAttribute(Qt::WA_StyledBackground))
                return layer->palette().brush(QPalette::Window);
        return scroll->palette().brush(QPalette::Window);
    };
    QVERIFY(shownBehind(hoursBox) == shownBehind(box));

    // Size, places, texts and pictures are copied from the real frame, so any pixel that still
    // differs comes from the skin.
    reference->resize(frame->size());
    for (QLabel *label : frame->findChildren<QLabel *>()) {
        auto *twin = reference->findChild<QLabel *>(label->objectName());
        if (label->pixmap().isNull())
            twin->setText(label->text());
        else
            twin->setPixmap(label->pixmap());
        twin->setGeometry(label->geometry());
    }
    const QImage shown = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Compared pixel for pixel, with the alpha channel dropped by the conversion.
    QCOMPARE(shown, reference->grab().toImage().convertToFormat(QImage::Format_RGB32));

    // A page in the back takes the sheet when it comes to the front.
    auto *memo = Widget<QPlainTextEdit>("mmData");
    // Holds only when the look was set before the frames were made and has a sheet; a later change
    // of look is not tested for the hidden memo.
    if (!changedAfterwards && !sheet.isEmpty())
        QVERIFY(!bySheetEngine(memo));
    Widget<QTabWidget>("pcResult")->setCurrentIndex(2);
    QVERIFY(memo->isVisible());
    QCOMPARE(bySheetEngine(memo), !sheet.isEmpty());
    QVERIFY(FDialogs.boxes.isEmpty());
}

// Makes a main with a QApplication, which widgets need. The test class is declared in this source,
// so the moc output has to be included after it, on the next line.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
