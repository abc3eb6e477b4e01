// Clicks and keys given while an answer is awaited, on the real window with its real boxes, on an
// X server of its own under a window manager: the user clicks and types through the X server
// (xdotool, XTEST) while the answer is held back, and answers each box that the command then shows
// with a click on its button. Whatever boxes come, each input is carried out afterwards, in the
// order it was given.
#include "app/dialogs/Dialogs.h"
#include "app/looks/StyleManager.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/FormReader.h"
#include "tests/support/LiveServiceDouble.h"
#include "tests/support/TestXSession.h"
#include "tests/support/ThreadUser.h"
#include "tests/support/XdotoolRun.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Faults;

namespace {

// Far beyond any wait here: the answers held back come when the test releases them.
constexpr int PatientLimitMs = 120000;

const QString RightKey = QStringLiteral("5b0e4c7d9a2f4e6b8c1d3f5a7e9b0c2d");
const QString WrongKey = QStringLiteral("00112233445566778899aabbccddeeff");

// The request a data request line stands for, by the command's wording.
QString RequestName(const QByteArray &line)
{
    const QByteArray target = line.split(' ').value(1);
    QString name;
    if (target.startsWith("/data/2.5/find?") && target.contains("&type=like"))
        name = QStringLiteral("city search");
    else if (target.startsWith("/data/2.5/find?"))
        name = QStringLiteral("city data");
    else if (target.startsWith("/data/2.5/forecast?"))
        name = QStringLiteral("next hours");
    else if (target.startsWith("/data/2.5/weather?lat="))
        name = QStringLiteral("weather by coordinates");
    else if (target.startsWith("/data/2.5/weather?q="))
        name = QStringLiteral("weather by city");
    else
        name = QString::fromLatin1(target);
    if (!target.contains("&q=Vallclara,ES&") && target.contains("&q="))
        name += QStringLiteral(" of ") + QString::fromLatin1(target.mid(target.indexOf("&q=") + 3).split('&').first());
    if (target.contains("&APPID=" + WrongKey.toLatin1()))
        name += QStringLiteral(", refused key");
    else if (!target.contains("&APPID=" + FakeKey.toLatin1()) && !target.contains("&APPID=" + RightKey.toLatin1()))
        name += QStringLiteral(", no key");
    return name;
}

// The window's clicks and key presses as they arrive at it from the X server, before the window
// itself looks at them.
class TInputCounter final : public QObject {
public:
    explicit TInputCounter(QWindow *window) : FWindow(window) { qApp->installEventFilter(this); }
    ~TInputCounter() override { qApp->removeEventFilter(this); }
    TInputCounter(const TInputCounter &) = delete;
    TInputCounter &operator=(const TInputCounter &) = delete;
    int Given() const { return FGiven; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == FWindow && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
            ++FGiven;
        return false;
    }

private:
    QWindow *FWindow;
    int FGiven = 0;
};

// The user, on a thread of its own: clicks and keys go through the X server as a mouse's and a
// keyboard's do; what the user sees is read on the GUI thread.
class TUser : public TThreadUser {
public:
    TUser() : TThreadUser(15000) {}

    void Xdotool(const QStringList &arguments)
    {
        if (!TXdotoolRun(arguments).ok)
            Stop(QStringLiteral("xdotool %1 failed").arg(arguments.join(u' ')));
    }

    // A click in the middle of the widget that `find` gives on the GUI thread.
    void Click(const std::function<QWidget *()> &find)
    {
        const QPoint where = OnGui([&find] {
            QWidget *widget = find();
            return widget ? widget->mapToGlobal(widget->rect().center()) * widget->devicePixelRatio() : QPoint(-1, -1);
        });
        if (where.x() < 0)
            Stop(QStringLiteral("nothing to click"));
        Xdotool({QStringLiteral("mousemove"), QString::number(where.x()), QString::number(where.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    void Key(const QString &key) { Xdotool({QStringLiteral("key"), key}); }
};

bool Idle()
{
    return !QApplication::activeModalWidget() && !QApplication::overrideCursor();
}

} // namespace

class TestHeldInput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heldInputIsCarriedOutAfterTheBoxes_data();
    void heldInputIsCarriedOutAfterTheBoxes();
    void heldInputOutlastsTheKeyDialogAndCancelar_data();
    void heldInputOutlastsTheKeyDialogAndCancelar();

private:
    void OpenWindow(const TServiceSettings &settings);
    // Runs `script` as the user, on a thread of its own, while this thread runs the window.
    QStringList AsUser(const std::function<void(TUser &)> &script);
    std::function<QWidget *()> Find(const char *name)
    {
        return [this, name] { return Control(*FForm, name); };
    }
    // Gives the inputs one by one ("click <control>" or "key <keysym>") and waits until the window
    // has had them all.
    void GiveInputs(TUser &user, const QStringList &inputs);
    // Answers every box and the key dialog as they come (a box with a click on its button, the
    // dialog with a click on "Cancelar"), noting each, until `done` holds with nothing left on
    // screen and no command running.
    void AnswerBoxesUntil(TUser &user, const std::function<bool()> &done);

    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<TStyleManager> FStyles;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TInputCounter> FInputs;
};

void TestHeldInput::init()
{
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome->filePath(QStringLiteral("config"))));
}

void TestHeldInput::cleanup()
{
    FInputs.reset();
    SetDialogsWindow(nullptr);
    FForm.reset();
    FStyles.reset();
    FHome.reset();
}

void TestHeldInput::OpenWindow(const TServiceSettings &settings)
{
    FStyles = std::make_unique<TStyleManager>(QStringLiteral(":/skins"),
                                              [](const QString &text) { DefaultDialogs().ShowStyleError(text); });
    FStyles->TrySetStyle(QStringLiteral("Windows10 Blue"), true);
    FForm = std::make_unique<TForm1>(settings, DefaultDialogs(), *FStyles, FHome->filePath(QStringLiteral("Temporal")));
    SetDialogsWindow(FForm.get());
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(FForm->winId())});
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    FInputs = std::make_unique<TInputCounter>(FForm->windowHandle());
}

QStringList TestHeldInput::AsUser(const std::function<void(TUser &)> &script)
{
    TUser user;
    TThreadUser::Run([&] { script(user); },
                     [&] {
                         // A script that stopped half-way leaves no box open for the test to wait behind.
                         for (int i = 0; i < 10 && OnGui(ShownModal); ++i) {
                             user.Note(QStringLiteral("left open: ") + OnGui([] { return ShownModal()->windowTitle(); }));
                             OnGui([] { return ShownModal()->close(); });
                         }
                     },
                     600000);
    return user.findings;
}

void TestHeldInput::GiveInputs(TUser &user, const QStringList &inputs)
{
    const int before = OnGui([this] { return FInputs->Given(); });
    for (const QString &input : inputs) {
        const QString what = input.section(u' ', 1);
        if (input.startsWith(QLatin1String("click ")))
            user.Click(Find(qPrintable(what)));
        else
            user.Key(what);
    }
    user.WaitFor(QStringLiteral("the window to have the inputs"),
                 [&] { return FInputs->Given() >= before + int(inputs.size()); });
}

void TestHeldInput::AnswerBoxesUntil(TUser &user, const std::function<bool()> &done)
{
    for (;;) {
        user.WaitFor(QStringLiteral("a box, or the end"), [&] { return ShownModal() || (Idle() && done()); });
        struct TShown {
            QString note;
            QWidget *window = nullptr;
        };
        const TShown shown = OnGui([]() -> TShown {
            QWidget *modal = ShownModal();
            if (!modal)
                return {};
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                return {QStringLiteral("box %1: %2").arg(box->windowTitle(), box->text()), modal};
            return {QStringLiteral("key dialog"), modal};
        });
        if (!shown.window)
            return;
        user.Note(shown.note);
        user.Click([window = shown.window]() -> QWidget * {
            if (ShownModal() != window)
                return nullptr;
            if (auto *box = qobject_cast<QMessageBox *>(window))
                return box->buttons().value(0);
            return window->findChild<QPushButton *>(QStringLiteral("btnCancelar"));
        });
        user.WaitFor(QStringLiteral("the box to close"), [&] { return ShownModal() != shown.window; });
    }
}

void TestHeldInput::heldInputIsCarriedOutAfterTheBoxes_data()
{
    QTest::addColumn<QString>("command");       // the button that starts the command
    QTest::addColumn<QByteArray>("lateAnswer"); // its first request's answer, held back: status line, then body
    QTest::addColumn<QStringList>("inputs");    // given while that answer is awaited
    QTest::addColumn<QStringList>("boxes");     // the boxes the user answers, in order
    QTest::addColumn<QStringList>("requests");  // every data request, in order

    const QString unavailable = QStringLiteral("box Error: Error:HTTP/1.1 503 Service Unavailable");
    const QString unauthorized = QStringLiteral("box Error: Error:HTTP/1.1 401 Unauthorized");
    const QString noCity = QStringLiteral("box Warning: No hay ninguna ciudad que coincida con ese c\u00F3digo [nombre,pais].");
    const QString noHours = QStringLiteral("box Warning: No hay ninguna ciudad que coincida con ese c\u00F3digo <nombre,pais>.");

    QTest::newRow("503 to the city data, two clicks")
        << QStringLiteral("Button2") << QByteArray("503 Service Unavailable")
        << QStringList{QStringLiteral("click btnBuscarCiudad"), QStringLiteral("click btnProxHoras")}
        << QStringList{unavailable}
        << QStringList{QStringLiteral("city data"), QStringLiteral("next hours"), QStringLiteral("city search"),
                       QStringLiteral("next hours")};
    QTest::newRow("503 to the city search, a click, a click into the city box and Enter")
        << QStringLiteral("btnBuscarCiudad") << QByteArray("503 Service Unavailable")
        << QStringList{QStringLiteral("click Button2"), QStringLiteral("click edtCiudad"), QStringLiteral("key Return")}
        << QStringList{unavailable}
        << QStringList{QStringLiteral("city search"), QStringLiteral("city data"), QStringLiteral("next hours"),
                       QStringLiteral("city search")};
    QTest::newRow("401 to the next hours, two clicks")
        << QStringLiteral("btnProxHoras") << QByteArray("401 Unauthorized")
        << QStringList{QStringLiteral("click btnBuscarCiudad"), QStringLiteral("click Button2")}
        << QStringList{unauthorized}
        << QStringList{QStringLiteral("next hours"), QStringLiteral("city search"), QStringLiteral("city data"),
                       QStringLiteral("next hours")};
    QTest::newRow("401 to the city data, three clicks")
        << QStringLiteral("Button2") << QByteArray("401 Unauthorized")
        << QStringList{QStringLiteral("click btnProxHoras"), QStringLiteral("click btnBuscarCiudad"),
                       QStringLiteral("click btnProxHoras")}
        << QStringList{unauthorized}
        << QStringList{QStringLiteral("city data"), QStringLiteral("next hours"), QStringLiteral("next hours"),
                       QStringLiteral("city search"), QStringLiteral("next hours")};
    QTest::newRow("count 0 to the next hours, two clicks")
        << QStringLiteral("btnProxHoras") << QByteArray("200 OK")
        << QStringList{QStringLiteral("click Button2"), QStringLiteral("click btnBuscarCiudad")}
        << QStringList{noHours}
        << QStringList{QStringLiteral("next hours"), QStringLiteral("city data"), QStringLiteral("next hours"),
                       QStringLiteral("city search")};
    QTest::newRow("count 0 to the city data, three inputs")
        << QStringLiteral("Button2") << QByteArray("200 OK")
        << QStringList{QStringLiteral("click btnProxHoras"), QStringLiteral("click edtCiudad"), QStringLiteral("key Return")}
        << QStringList{noCity}
        << QStringList{QStringLiteral("city data"), QStringLiteral("next hours"), QStringLiteral("next hours"),
                       QStringLiteral("city search")};
}

// The command's first answer comes late, and with an error status or no city; while it is awaited
// the user gives two or three inputs. Each box is answered, and then every input is carried out,
// in order.
void TestHeldInput::heldInputIsCarriedOutAfterTheBoxes()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, lateAnswer);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, requests);

    TScriptedHttpServer server;
    server.Route("/data/2.5/find", TScriptedResponse::Json(CitiesAnswer()));
    server.Route("/data/2.5/weather", TScriptedResponse::Json(WeatherAnswer()));
    server.Route("/data/2.5/forecast", TScriptedResponse::Json(ForecastAnswer()));
    server.Route("/img/w/", TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, IconPng()));
    const int status = lateAnswer.left(3).toInt();
    TScriptedResponse late = status == 200
                                 ? TScriptedResponse::Json(ReadFixture(QStringLiteral("find_count0.json")))
                                 : TScriptedResponse::Json(R"({"cod":)" + lateAnswer.left(3) + R"(,"message":"late"})", status,
                                                           lateAnswer.mid(4));
    late.untilReleased = true;
    server.Enqueue(late);

    TServiceSettings settings;
    settings.serviceBaseAddress = server.BaseUrl();
    settings.iconBaseAddress = server.BaseUrl();
    settings.serviceKey = FakeKey;
    settings.stallTimeoutMs = PatientLimitMs;
    settings.transferTimeoutMs = PatientLimitMs;
    OpenWindow(settings);
    const auto dataRequests = [&server] {
        QStringList names;
        for (const QByteArray &line : server.RequestLines())
            if (line.contains(" /data/"))
                names.append(RequestName(line));
        return names;
    };

    const QStringList findings = AsUser([&](TUser &user) {
        user.Click(Find(qPrintable(command)));
        user.WaitFor(QStringLiteral("the first request"), [&] { return server.RequestCount() > 0; });
        GiveInputs(user, inputs);
        server.Release();
        AnswerBoxesUntil(user, [&] { return dataRequests().size() >= requests.size(); });
    });

    QVERIFY(SameFindings(findings, boxes));
    QVERIFY(SameFindings(dataRequests(), requests));
}

void TestHeldInput::heldInputOutlastsTheKeyDialogAndCancelar_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<QStringList>("requests");

    const QString refused = QStringLiteral("box Error: Error:HTTP/1.1 401 Unauthorized");
    // The refused key's command ends with its box; the first command held asks for a key, and
    // "Cancelar" gives it up; the rest then go with the key in use, each to its refusal.
    QTest::newRow("two clicks") << QStringList{QStringLiteral("click Button2"), QStringLiteral("click btnProxHoras")}
                                << QStringList{refused, QStringLiteral("key dialog"), refused}
                                << QStringList{QStringLiteral("city search, refused key"), QStringLiteral("next hours, refused key")};
    QTest::newRow("three inputs") << QStringList{QStringLiteral("click btnProxHoras"), QStringLiteral("click edtCiudad"),
                                                 QStringLiteral("key Return")}
                                  << QStringList{refused, QStringLiteral("key dialog"), refused}
                                  << QStringList{QStringLiteral("city search, refused key"), QStringLiteral("city search, refused key")};
}

// Against the live service's address, whose refusal of the key makes the next command ask for one:
// the clicks and keys given while the refusal was awaited outlast its box, the key dialog and
// "Cancelar".
void TestHeldInput::heldInputOutlastsTheKeyDialogAndCancelar()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, findings);
    QFETCH(QStringList, requests);

    TLiveServiceDouble live(RightKey);
    QVERIFY2(live.Failure().isEmpty(), qPrintable(live.Failure()));
    live.HoldAnswers();
    qputenv("BRISORA_CA_FILE", QFile::encodeName(live.CaFile()));
    qputenv("BRISORA_TEST_CONNECT_TO", live.ConnectTo().join(u',').toLatin1());
    TServiceSettings settings = TServiceSettings::Load();
    settings.serviceBaseAddress = QStringLiteral("https://api.openweathermap.org");
    settings.iconBaseAddress = QStringLiteral("https://openweathermap.org");
    settings.serviceKey = WrongKey;
    settings.stallTimeoutMs = PatientLimitMs;
    settings.transferTimeoutMs = PatientLimitMs;
    OpenWindow(settings);
    const auto dataRequests = [&live] {
        QStringList names;
        for (const QByteArray &line : live.DataRequestLines())
            names.append(RequestName(line));
        return names;
    };

    const QStringList seen = AsUser([&](TUser &user) {
        user.Click(Find("btnBuscarCiudad"));
        user.WaitFor(QStringLiteral("the first request"), [&] { return !live.DataRequestLines().isEmpty(); });
        GiveInputs(user, inputs);
        live.ReleaseAnswers();
        AnswerBoxesUntil(user, [&] { return dataRequests().size() >= requests.size(); });
    });
    qunsetenv("BRISORA_CA_FILE");
    qunsetenv("BRISORA_TEST_CONNECT_TO");

    QVERIFY(SameFindings(seen, findings));
    QVERIFY(SameFindings(dataRequests(), requests));
}

int main(int argc, char *argv[])
{
    const TTestXSession session("tst_heldinput", QStringLiteral("1280x1024x24"), TTestXSession::TManager::Openbox);
    if (!session.Runs())
        return 1;
    UseQtEventLoop();
    TBrisoraApplication application(argc, argv, DefaultDialogs());
    QCoreApplication::setApplicationName(QStringLiteral("Brisora"));
    TestHeldInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldinput.moc"
