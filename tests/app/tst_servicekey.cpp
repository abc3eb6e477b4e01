// The service key as a desktop user gives it: the real window, its real key dialog and boxes on
// an X server of the test's own, driven through the window system (key presses and clicks sent
// to the program's X windows), against the live service's double at the live service's address.
#include "app/dialogs/Dialogs.h"
#include "app/looks/StyleManager.h"
#include "app/window/UMain.h"
#include "service/ServiceKeyFile.h"
#include "service/Settings.h"
#include "tests/support/FileContents.h"
#include "tests/support/Fixtures.h"
#include "tests/support/FormReader.h"
#include "tests/support/LiveServiceDouble.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestXSession.h"
#include "tests/support/ThreadUser.h"
#include "tests/support/WindowUnderTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Xlib last: its macros (None, Bool, Status ...) would break the headers above.
#include "tests/support/XKeyPress.h"
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

const QString RightKey = QStringLiteral("5b0e4c7d9a2f4e6b8c1d3f5a7e9b0c2d");
const QString NewKey = QStringLiteral("9f8e7d6c5b4a39281706f5e4d3c2b1a0");
const QString WrongKey = QStringLiteral("00112233445566778899aabbccddeeff"); // well formed, never issued

// Set in a child run that finds the configuration folder made read-only for it (a read-only bind
// mount of the folder that the parent names here).
const char *const ReadOnlyFolderVariable = "BRISORA_KEYTEST_READ_ONLY_FOLDER";

QByteArray RequestFor(const QByteArray &pathAndQuery, const QString &key)
{
    return "GET " + pathAndQuery + "&APPID=" + key.toLatin1() + " HTTP/1.1";
}
QByteArray CitySearch(const QString &key)
{
    return RequestFor("/data/2.5/find?&q=Vallclara,ES&type=like", key);
}
QByteArray CityData(const QString &key)
{
    return RequestFor("/data/2.5/find?&q=Vallclara,ES&units=metric&lang=es", key);
}
QByteArray NextHours(const QString &key)
{
    return RequestFor("/data/2.5/forecast?&q=Vallclara,ES&units=metric&lang=es", key);
}
QByteArray ByCoordinates(const QString &key)
{
    return RequestFor("/data/2.5/weather?lat=41.359669&lon=2.10028&units=metric&lang=es", key);
}
QByteArray ByCity(const QString &key)
{
    return RequestFor("/data/2.5/weather?q=Hospitalet%20de%20Llobregat,%20ES&units=metric&lang=es", key);
}

const QString RefusedBox = QStringLiteral("box Error: Error:HTTP/1.1 401 Unauthorized");

int ModeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The files and folders under `folder`, with their contents, as one text.
QString Listing(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        entries << entry.fileName() + (entry.isDir() ? QStringLiteral("/ [") + Listing(entry.filePath()) + u']' : u'=' + QString::fromLatin1(ReadBytes(entry.filePath()).toHex()));
    return entries.join(u' ');
}

// What a modal window shows now, read on the GUI thread.
struct TModal {
    QString kind; // "none", "key dialog", "box"
    WId window = 0;
    QString title, text;                  // a box's
    QString reason, destination, problem; // the key dialog's lines; problem empty while hidden
    bool masked = false;
    QString typed;
    int cursor = -1;
};

TModal ModalNow()
{
    TModal modal;
    QWidget *widget = ShownModal();
    if (!widget) {
        modal.kind = QStringLiteral("none");
        return modal;
    }
    modal.window = widget->winId();
    modal.title = widget->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(widget)) {
        modal.kind = QStringLiteral("box");
        modal.text = box->text();
    } else if (widget->objectName() == u"KeyDialog") {
        modal.kind = QStringLiteral("key dialog");
        modal.reason = widget->findChild<QLabel *>(QStringLiteral("lblMotivo"))->text();
        modal.destination = widget->findChild<QLabel *>(QStringLiteral("lblDestino"))->text();
        auto *problem = widget->findChild<QLabel *>(QStringLiteral("lblAviso"));
        modal.problem = problem->isVisible() ? problem->text() : QString();
        auto *field = widget->findChild<QLineEdit *>(QStringLiteral("edtClave"));
        modal.masked = field->echoMode() == QLineEdit::Password;
        modal.typed = field->text();
        modal.cursor = field->cursorPosition();
    } else {
        modal.kind = QStringLiteral("other: ") + widget->metaObject()->className();
    }
    return modal;
}

// The user at the keyboard and the mouse, on a thread of its own: what it sends goes through
// the X server to the program's windows, as a keyboard's and a mouse's input does. What it sees
// it reads back from the GUI thread. Each step that does not come about in time ends the script.
class TUser : public TThreadUser {
public:
    // `requests` counts the requests the service has had.
    TUser(const QString &display, std::function<qsizetype()> requests)
        : TThreadUser(30000), FDisplay(XOpenDisplay(display.toLocal8Bit().constData())), FRequests(std::move(requests))
    {
        // A key sent to a window that has just closed is lost, as a user's would be.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    ~TUser()
    {
        if (FDisplay)
            XCloseDisplay(FDisplay);
    }
    TUser(const TUser &) = delete;
    TUser &operator=(const TUser &) = delete;

    void Key(WId window, const char *keysym, unsigned state = 0)
    {
        if (!PressKey(FDisplay, Window(window), XStringToKeysym(keysym), state))
            Stop(QStringLiteral("no key for ") + QLatin1String(keysym));
    }

    // A key held down: its press now, then `repeats` of the presses the keyboard repeats while it
    // is held (each after a release of the same moment, as the X server sends them).
    void Hold(WId window, const char *keysym, int repeats)
    {
        const KeyCode code = XKeysymToKeycode(FDisplay, XStringToKeysym(keysym));
        const auto send = [&](int type) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = FDisplay;
            event.xkey.window = Window(window);
            event.xkey.root = DefaultRootWindow(FDisplay);
            event.xkey.time = FHoldTime;
            event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
            event.xkey.keycode = code;
            event.xkey.same_screen = True;
            XSendEvent(FDisplay, Window(window), True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        };
        if (repeats == 0)
            send(KeyPress);
        for (int i = 0; i < repeats; ++i) {
            ++FHoldTime;
            send(KeyRelease);
            send(KeyPress);
        }
        XFlush(FDisplay);
    }

    void Type(WId window, const QString &text)
    {
        for (const QChar c : text) {
            const QByteArray name = c == u' ' ? QByteArray("space") : QByteArray(1, char(c.toLower().toLatin1()));
            Key(window, name.constData(), c.isUpper() ? ShiftMask : 0);
        }
    }

    // A click of the left button on the widget that `find` gives on the GUI thread: in its middle,
    // or on a check box's box.
    void Click(const std::function<QWidget *()> &find)
    {
        const auto [window, where] = OnGui([&find] {
            QWidget *widget = find();
            const QRect area = widget->rect();
            const QPoint inside = qobject_cast<QCheckBox *>(widget) ? QPoint(area.height() / 2, area.center().y()) : area.center();
            const QPoint point = widget->mapTo(widget->window(), inside) * widget->devicePixelRatio();
            return std::pair<WId, QPoint>(widget->window()->winId(), point);
        });
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = FDisplay;
            event.xbutton.window = Window(window);
            event.xbutton.root = DefaultRootWindow(FDisplay);
            event.xbutton.time = CurrentTime;
            event.xbutton.x = where.x();
            event.xbutton.y = where.y();
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent(FDisplay, Window(window), True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(FDisplay);
    }

    TModal WaitForModal(const QString &kind)
    {
        WaitFor(kind, [kind] { return ModalNow().kind == kind; });
        return OnGui(ModalNow);
    }

    // Closes every box that comes until the command has ended, noting each one. The command
    // runs under the busy cursor; a box or the dialog shows its own above it.
    void CloseBoxesUntilDone()
    {
        for (;;) {
            WaitFor(QStringLiteral("a box or the command's end"), [] {
                const QString kind = ModalNow().kind;
                return kind == u"box" || (kind == u"none" && !QApplication::overrideCursor());
            });
            const TModal modal = OnGui(ModalNow);
            if (modal.kind != u"box")
                return; // no box: the command has ended, or something else needs noting
            Note(QStringLiteral("box %1: %2").arg(modal.title, modal.text));
            Key(modal.window, "Return");
            // The next box may follow at once: this one is gone when its window is.
            WaitFor(QStringLiteral("the box to close"), [&modal] { return ModalNow().window != modal.window; });
        }
    }

    // Runs a command the way `act` starts it, and waits for its first request and its end.
    void Command(const std::function<void()> &act)
    {
        const qsizetype before = FRequests();
        act();
        WaitFor(QStringLiteral("the command's first request"), [&] { return FRequests() > before; });
        CloseBoxesUntilDone();
    }

private:
    Display *FDisplay;
    std::function<qsizetype()> FRequests;
    Time FHoldTime = 1000;
};

} // namespace

class TestServiceKey : public QObject {
    Q_OBJECT

public:
    explicit TestServiceKey(QString display) : FDisplayName(std::move(display)) {}

private slots:
    void init();
    void cleanup();

    void keyGivenInTheDialogServesAllFiveCommandsAndARefusedKeyIsReplaced();
    void cancelSendsNothingAndTheDialogStaysAway();
    void keyFromTheEnvironmentIsNeverWritten();
    void withoutAConfigurationFolderTheKeyServesThisRun_data();
    void withoutAConfigurationFolderTheKeyServesThisRun();
    void fileThatCannotTakeTheKey_data();
    void fileThatCannotTakeTheKey();
    void enterHeldFromTheCityBoxIsNoGuardar();
    void otherAddressesNeverAsk();

private:
    // The window as the program starts it, its settings read from the environment and the file.
    void OpenWindow();
    // Runs `script` as the user, from a thread of its own, while this thread runs the window.
    QStringList AsUser(const std::function<void(TUser &)> &script);
    QString ConfigFile() const { return TServiceSettings::ConfigFilePath(); }
    QString ConfigFolder() const { return QFileInfo(ConfigFile()).absolutePath(); }
    // Enter in the city box: the city search.
    void SearchCities(TUser &user);
    // The control of that name in the window, found on the GUI thread.
    std::function<QWidget *()> Find(const char *name)
    {
        return [this, name] { return Control(*FForm, name); };
    }
    // Notes what the key dialog shows.
    void NoteDialog(TUser &user, const TModal &dialog);
    // Types the text into the open key dialog and presses Enter (Guardar is its default button);
    // returns once the dialog has taken both.
    void GiveKey(TUser &user, const TModal &dialog, const QString &typed);

    QString FDisplayName;
    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<TLiveServiceDouble> FLive;
    std::unique_ptr<TStyleManager> FStyles;
    std::unique_ptr<TForm1> FForm;
};

void TestServiceKey::init()
{
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    FLive = std::make_unique<TLiveServiceDouble>(RightKey);
    QVERIFY2(FLive->Failure().isEmpty(), qPrintable(FLive->Failure()));
    FLive->Route("/data/2.5/find?&q=Vallclara,ES&", ReadFixture(QStringLiteral("find_vallclara_es.json")));
    FLive->Route("/data/2.5/forecast?&q=Vallclara,ES&", ReadFixture(QStringLiteral("forecast_vallclara_es_40.json")));
    FLive->Route("/data/2.5/weather?", ReadFixture(QStringLiteral("weather_hospitalet_es.json")));

    // The program's own settings: the live addresses, reached here through the test settings.
    for (const char *name : {"BRISORA_SERVICE_URL", "BRISORA_ICON_URL", "BRISORA_SERVICE_KEY"})
        qunsetenv(name);
    if (qEnvironmentVariableIsEmpty(ReadOnlyFolderVariable))
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome->filePath(QStringLiteral("config"))));
    qputenv("BRISORA_CA_FILE", QFile::encodeName(FLive->CaFile()));
    qputenv("BRISORA_TEST_CONNECT_TO", FLive->ConnectTo().join(u',').toLatin1());
}

void TestServiceKey::cleanup()
{
    FForm.reset();
    FStyles.reset();
    FLive.reset();
    FHome.reset();
}

void TestServiceKey::OpenWindow()
{
    FStyles = std::make_unique<TStyleManager>(QStringLiteral(":/skins"),
                                              [](const QString &text) { DefaultDialogs().ShowStyleError(text); });
    FStyles->TrySetStyle(QStringLiteral("Windows10 Blue"), true);
    FForm = std::make_unique<TForm1>(TServiceSettings::Load(), DefaultDialogs(), *FStyles,
                                     FHome->filePath(QStringLiteral("Temporal")));
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

QStringList TestServiceKey::AsUser(const std::function<void(TUser &)> &script)
{
    TUser user(FDisplayName, [this] { return FLive->DataRequestLines().size(); });
    TThreadUser::Run([&] { script(user); },
                     [&] {
                         // A script that stopped half-way leaves no window open for the test to wait behind.
                         for (int i = 0; i < 10 && OnGui(ModalNow).kind != u"none"; ++i) {
                             user.Note(QStringLiteral("left open: ") + OnGui(ModalNow).kind);
                             OnGui([] {
                                 QApplication::activeModalWidget()->close();
                                 return true;
                             });
                         }
                     },
                     240000);
    return user.findings;
}

void TestServiceKey::SearchCities(TUser &user)
{
    user.Click(Find("edtCiudad"));
    user.WaitFor(QStringLiteral("the city box's focus"), [this] { return Control(*FForm, "edtCiudad")->hasFocus(); });
    user.Key(OnGui([this] { return FForm->winId(); }), "Return");
}

void TestServiceKey::NoteDialog(TUser &user, const TModal &dialog)
{
    user.Note(QStringLiteral("dialog: %1 | %2 | masked %3 | requests %4")
                  .arg(dialog.reason, dialog.destination, dialog.masked ? QStringLiteral("yes") : QStringLiteral("no"))
                  .arg(FLive->DataRequestLines().size()));
}

void TestServiceKey::GiveKey(TUser &user, const TModal &dialog, const QString &typed)
{
    // Home and End mark where the dialog has got to: the keys before them have been taken once the
    // cursor is there.
    user.Type(dialog.window, typed);
    user.Key(dialog.window, "Home");
    user.WaitFor(QStringLiteral("the text typed"), [&] {
        const TModal now = ModalNow();
        return now.window != dialog.window || (now.cursor == 0 && now.typed.endsWith(typed));
    });
    user.Key(dialog.window, "Return");
    user.Key(dialog.window, "End");
    user.WaitFor(QStringLiteral("Guardar taken"), [&] {
        const TModal now = ModalNow();
        return now.window != dialog.window || now.cursor == now.typed.size();
    });
}

// No key at the start: the first command asks before it sends anything; a bad text is refused
// in the dialog; Guardar writes the key into the configuration file, keeping what it held, and
// every request carries it. When the service stops taking the key, the command that meets the
// refusal goes on as always; the next one asks again, and the new key replaces the old one.
void TestServiceKey::keyGivenInTheDialogServesAllFiveCommandsAndARefusedKeyIsReplaced()
{
    const QByteArray before = "; Ajustes de Brisora\r\nIconUrl=https://openweathermap.org\r\n\r\n[Ventana]\r\nServiceKey=no-es-esta\r\n";
    QVERIFY(QDir().mkpath(ConfigFolder()));
    {
        QFile file(ConfigFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    OpenWindow();
    QWidget &window = *FForm;

    const QStringList findings = AsUser([&](TUser &user) {
        SearchCities(user);
        TModal dialog = user.WaitForModal(QStringLiteral("key dialog"));
        NoteDialog(user, dialog);

        // Not a key: refused next to the field, the dialog stays with what was typed.
        GiveKey(user, dialog, QStringLiteral("mi clave"));
        user.WaitFor(QStringLiteral("the message"), [] { return !ModalNow().problem.isEmpty(); });
        dialog = OnGui(ModalNow);
        user.Note(QStringLiteral("refused: %1 | kept \"%2\" | requests %3 | file unchanged %4")
                      .arg(dialog.problem, dialog.typed)
                      .arg(FLive->DataRequestLines().size())
                      .arg(ReadBytes(ConfigFile()) == before ? QStringLiteral("yes") : QStringLiteral("no")));
        // What was typed shows only when asked for.
        user.Click([] { return QApplication::activeModalWidget()->findChild<QCheckBox *>(QStringLiteral("chkMostrar")); });
        user.WaitFor(QStringLiteral("the text shown"), [] { return !ModalNow().masked; });
        user.Key(dialog.window, "m", Mod1Mask); // Alt+M, the box's accelerator
        user.WaitFor(QStringLiteral("the text masked again"), [] { return ModalNow().masked; });
        user.Note(QStringLiteral("shown and masked again"));

        user.Click([] { return QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("edtClave")); });
        user.Key(dialog.window, "a", ControlMask);
        user.Key(dialog.window, "BackSpace");
        GiveKey(user, dialog, QStringLiteral(" ") + RightKey.toUpper() + QStringLiteral(" "));
        user.CloseBoxesUntilDone();
        user.Note(QStringLiteral("after Guardar: modal %1 | cities %2").arg(OnGui(ModalNow).kind).arg(OnGui([&] {
            return Control<QListWidget>(window, "lbCiudades")->count();
        })));

        // The other four commands, as a user reaches them: two buttons, the accelerator of the
        // one under the chart, and the other one under it from the city box with Tab and Space.
        user.Command([&] { user.Click(Find("Button2")); });
        user.Command([&] { user.Click(Find("btnProxHoras")); });
        const WId main = OnGui([&] { return window.winId(); });
        user.Command([&] { user.Key(main, "a", Mod1Mask); });
        user.Click(Find("edtCiudad"));
        user.WaitFor(QStringLiteral("the city box's focus"), [&] { return Control(window, "edtCiudad")->hasFocus(); });
        user.Key(main, "Tab");
        user.WaitFor(QStringLiteral("Button3's focus"), [&] { return Control<QPushButton>(window, "Button3")->hasFocus(); });
        user.Command([&] { user.Key(main, "space"); });
        user.Note(QStringLiteral("five commands: city %1 | hours %2")
                      .arg(OnGui([&] { return Control<QLabel>(window, "lblCiudad")->text(); }))
                      .arg(OnGui([&] { return HourFrames(window).size(); })));

        // The key is revoked: the city data command gets the refusal for both its requests and no
        // dialog in between.
        FLive->SetKey(NewKey);
        user.Command([&] { user.Click(Find("Button2")); });
        SearchCities(user);
        dialog = user.WaitForModal(QStringLiteral("key dialog"));
        NoteDialog(user, dialog);
        GiveKey(user, dialog, NewKey);
        user.CloseBoxesUntilDone();
        user.Note(QStringLiteral("after the new key: modal %1").arg(OnGui(ModalNow).kind));
    });

    const QString file = QDir::toNativeSeparators(ConfigFile());
    const QString toTheFile = QStringLiteral("\u00ABGuardar\u00BB la guarda en %1, un archivo que solo usted puede leer.").arg(file);
    QVERIFY(SameFindings(findings,
                         {QStringLiteral("dialog: Brisora a\u00FAn no tiene ninguna clave. | ") + toTheFile
                              + QStringLiteral(" | masked yes | requests 0"),
                          QStringLiteral("refused: Una clave son 32 caracteres hexadecimales: cifras del 0 al 9 y letras "
                                         "de la \u00ABa\u00BB a la \u00ABf\u00BB. | kept \"mi clave\" | requests 0 | "
                                         "file unchanged yes"),
                          QStringLiteral("shown and masked again"),
                          QStringLiteral("after Guardar: modal none | cities 1"),
                          QStringLiteral("five commands: city L'Hospitalet de Llobregat | hours 16"),
                          RefusedBox, RefusedBox,
                          QStringLiteral("dialog: El servicio no ha aceptado la clave que tiene Brisora. | ") + toTheFile
                              + QStringLiteral(" | masked yes | requests 8"),
                          QStringLiteral("after the new key: modal none")}));
    QCOMPARE(FLive->DataRequestLines(),
             (QList<QByteArray>{CitySearch(RightKey), CityData(RightKey), NextHours(RightKey), NextHours(RightKey),
                                ByCoordinates(RightKey), ByCity(RightKey), CityData(RightKey), NextHours(RightKey),
                                CitySearch(NewKey)}));
    // The key went into the general part, after its last entry; the rest is as it was.
    const QByteArray written = "; Ajustes de Brisora\r\nIconUrl=https://openweathermap.org\r\nServiceKey=" + NewKey.toLatin1()
                               + "\r\n\r\n[Ventana]\r\nServiceKey=no-es-esta\r\n";
    QCOMPARE(ReadBytes(ConfigFile()), written);
    QCOMPARE(ModeOf(ConfigFile()), 0600);
    QCOMPARE(QDir(ConfigFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("brisora.ini")});
    // Read back as the next start reads it.
    QCOMPARE(TServiceSettings::Load().serviceKey, NewKey);
}

// Cancelar, or Esc, gives the command up before anything is sent, with no box, and the window
// stays as it was; the dialog then stays away for the rest of the run, and the requests go
// without a key, to the service's refusal.
void TestServiceKey::cancelSendsNothingAndTheDialogStaysAway()
{
    OpenWindow();
    QWidget &window = *FForm;
    const QStringList findings = AsUser([&](TUser &user) {
        SearchCities(user);
        TModal dialog = user.WaitForModal(QStringLiteral("key dialog"));
        user.Type(dialog.window, RightKey.left(10));
        user.Key(dialog.window, "Escape");
        user.CloseBoxesUntilDone();
        user.Note(QStringLiteral("after Esc: requests %1 | page %2 | cities %3 | memo \"%4\"")
                      .arg(FLive->DataRequestLines().size())
                      .arg(OnGui([&] { return Control<QTabWidget>(window, "pcResult")->currentIndex(); }))
                      .arg(OnGui([&] { return Control<QListWidget>(window, "lbCiudades")->count(); }))
                      .arg(OnGui([&] { return MemoText(window); })));
        user.Command([&] { user.Click(Find("btnProxHoras")); });
        user.Command([&] { user.Click(Find("Button2")); });
    });

    QVERIFY(SameFindings(findings, {QStringLiteral("after Esc: requests 0 | page 0 | cities 0 | memo \"\""), RefusedBox,
                                    RefusedBox, RefusedBox}));
    QCOMPARE(FLive->DataRequestLines(),
             (QList<QByteArray>{NextHours(QString()), CityData(QString()), NextHours(QString())}));
    QVERIFY(!QFileInfo::exists(ConfigFolder()));
}

// A key from BRISORA_SERVICE_KEY is used as it is; once the service refuses it, the dialog says
// where it comes from, and the key given serves the rest of the run without being written.
void TestServiceKey::keyFromTheEnvironmentIsNeverWritten()
{
    qputenv("BRISORA_SERVICE_KEY", WrongKey.toLatin1());
    OpenWindow();
    QWidget &window = *FForm;
    const QStringList findings = AsUser([&](TUser &user) {
        user.Command([&] { user.Click(Find("btnProxHoras")); });
        SearchCities(user);
        const TModal dialog = user.WaitForModal(QStringLiteral("key dialog"));
        NoteDialog(user, dialog);
        GiveKey(user, dialog, RightKey);
        user.CloseBoxesUntilDone();
        user.Command([&] { user.Click(Find("btnProxHoras")); });
        user.Note(QStringLiteral("hours %1").arg(OnGui([&] { return HourFrames(window).size(); })));
    });

    QVERIFY(SameFindings(findings,
                         {RefusedBox,
                          QStringLiteral("dialog: El servicio no ha aceptado la clave que tiene Brisora. | La clave en uso "
                                         "viene de la variable de entorno BRISORA_SERVICE_KEY. La que escriba aqu\u00ED "
                                         "servir\u00E1 hasta que cierre Brisora y no se guardar\u00E1 en ning\u00FAn "
                                         "archivo. | masked yes | requests 1"),
                          QStringLiteral("hours 16")}));
    QCOMPARE(FLive->DataRequestLines(), (QList<QByteArray>{NextHours(WrongKey), CitySearch(RightKey), NextHours(RightKey)}));
    QVERIFY(!QFileInfo::exists(ConfigFolder()));
}

void TestServiceKey::withoutAConfigurationFolderTheKeyServesThisRun_data()
{
    const QByteArray unset = TScopedEnvironment::Unset;
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("home");
    QTest::newRow("relative XDG_CONFIG_HOME, no HOME") << QByteArray(".config") << unset;
    QTest::newRow("neither XDG_CONFIG_HOME nor HOME") << unset << unset;
    QTest::newRow("relative HOME") << unset << QByteArray("casa");
}

// With no configuration folder by the XDG rules, the dialog says that the key serves this run
// only; Guardar takes it for the rest of the run, and nothing is written, least of all into the
// folder the program was started from.
void TestServiceKey::withoutAConfigurationFolderTheKeyServesThisRun()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, home);
    const QString startedFrom = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FHome->path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedFrom); });
    const TScopedEnvironment environment({{"XDG_CONFIG_HOME", configHome}, {"HOME", home}});
    OpenWindow();
    QWidget &window = *FForm;
    const QStringList findings = AsUser([&](TUser &user) {
        SearchCities(user);
        const TModal dialog = user.WaitForModal(QStringLiteral("key dialog"));
        NoteDialog(user, dialog);
        GiveKey(user, dialog, RightKey);
        user.CloseBoxesUntilDone();
        user.Note(QStringLiteral("after Guardar: modal %1 | cities %2").arg(OnGui(ModalNow).kind).arg(OnGui([&] {
            return Control<QListWidget>(window, "lbCiudades")->count();
        })));
        user.Command([&] { user.Click(Find("btnProxHoras")); });
        user.Note(QStringLiteral("hours %1").arg(OnGui([&] { return HourFrames(window).size(); })));
    });

    QVERIFY(SameFindings(findings,
                         {QStringLiteral("dialog: Brisora a\u00FAn no tiene ninguna clave. | No hay carpeta de "
                                         "configuraci\u00F3n (ni HOME ni XDG_CONFIG_HOME dan una ruta absoluta): la "
                                         "clave que escriba aqu\u00ED servir\u00E1 solo hasta que cierre Brisora y no "
                                         "se guardar\u00E1 en ning\u00FAn archivo. | masked yes | requests 0"),
                          QStringLiteral("after Guardar: modal none | cities 1"), QStringLiteral("hours 16")}));
    QCOMPARE(FLive->DataRequestLines(), (QList<QByteArray>{CitySearch(RightKey), NextHours(RightKey)}));
    // Only the icon folder the test gave the window.
    QCOMPARE(QDir(FHome->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Temporal")});
}

void TestServiceKey::fileThatCannotTakeTheKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");  // "%1": the file's path, "%2": its folder's, "%3": the system's reason
    QTest::addColumn<bool>("knownAtOnce"); // shown as the dialog opens, before Guardar

    QTest::newRow("a folder at its path") << "folder"
                                          << "No se puede guardar la clave: %1 es una carpeta, no un archivo."
                                          << true;
    QTest::newRow("bytes that are not text")
        << "binary"
        << "No se puede guardar la clave: %1 no es un archivo de ajustes que Brisora entienda (tiene bytes "
           "que no son texto); corr\u00EDjalo a mano o qu\u00EDtelo."
        << true;
    QTest::newRow("a line that is no setting")
        << "unparsable"
        << "No se puede guardar la clave: %1 no es un archivo de ajustes que Brisora entienda (la l\u00EDnea "
           "2 no es un ajuste \u00ABnombre=valor\u00BB, una secci\u00F3n ni un comentario); "
           "corr\u00EDjalo a mano o qu\u00EDtelo."
        << true;
    QTest::newRow("a read-only folder")
        << "read-only"
        << "No se puede guardar la clave: no se puede escribir en la carpeta %2 (%3)." << false;
    QTest::newRow("a file its owner may not write (mode 0400)")
        << "owner-read-only"
        << "No se puede guardar la clave: %1 es de solo lectura (modo 0400), y Brisora no cambia un archivo que su "
           "due\u00F1o no puede escribir; para guardar la clave en \u00E9l, dele permiso de escritura (chmod u+w)."
        << true;
    QTest::newRow("a file-size limit of 0 bytes (ulimit -f 0)")
        << "file-size-limit"
        << "No se puede guardar la clave: no se pudo escribir %1 (%3); el archivo no ha cambiado." << false;
}

// The file cannot take the key: the dialog says why next to the field, keeps what was typed and
// can still be cancelled; nothing is sent and nothing on the disk changes.
void TestServiceKey::fileThatCannotTakeTheKey()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QFETCH(bool, knownAtOnce);

    QString errorText;
    bool restoreFolder = false;
    struct rlimit fileSize {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &fileSize) == 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        if (restoreFolder)
            QFile::setPermissions(ConfigFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (kind == u"read-only") {
        const QByteArray prepared = qgetenv(ReadOnlyFolderVariable);
        if (prepared.isEmpty()) {
            // As root permission bits stop nothing: the case runs again in a child process for
            // which the folder is a read-only mount.
            QVERIFY(QDir().mkpath(ConfigFolder()));
            QVERIFY(QFile::setPermissions(ConfigFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            restoreFolder = true;
            QFile probe(ConfigFolder() + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.close();
                probe.remove();
                QFile::setPermissions(ConfigFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
                    QSKIP("running as root, and unshare (util-linux) is missing: no read-only folder to try");
                QProcess child;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QString::fromLatin1(ReadOnlyFolderVariable), ConfigFolder());
                environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(ConfigFolder()).absolutePath());
                child.setProcessEnvironment(environment);
                child.setProcessChannelMode(QProcess::MergedChannels);
                child.start(QStringLiteral("unshare"),
                            {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                             QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" \"$3\""),
                             QStringLiteral("sh"), ConfigFolder(), QCoreApplication::applicationFilePath(),
                             QStringLiteral("fileThatCannotTakeTheKey:a read-only folder")});
                QVERIFY(child.waitForFinished(240000));
                const QString output = QString::fromLocal8Bit(child.readAll());
                if (output.contains(QStringLiteral("mount:")) && child.exitCode() != 0)
                    QSKIP(qPrintable(QStringLiteral("running as root, and no read-only mount could be made: ") + output));
                QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
                QVERIFY2(output.contains(QStringLiteral("PASS   : TestServiceKey::fileThatCannotTakeTheKey(a read-only folder)")),
                         qPrintable(output));
                return;
            }
            errorText = qt_error_string(EACCES);
        } else {
            QCOMPARE(ConfigFolder(), QString::fromLocal8Bit(prepared));
            errorText = qt_error_string(EROFS);
        }
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(ConfigFile()));
        QFile inside(ConfigFile() + QStringLiteral("/nota.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("lo que haya aqu\xC3\xAD");
    } else if (kind == u"owner-read-only" || kind == u"file-size-limit") {
        QVERIFY(QDir().mkpath(ConfigFolder()));
        QFile file(ConfigFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("IconUrl=https://openweathermap.org\n") > 0);
        file.close();
        if (kind == u"owner-read-only") {
            // Root may write it all the same: the mode is what the user chose.
            QVERIFY(QFile::setPermissions(ConfigFile(), QFileDevice::ReadOwner));
        } else {
            // For this process alone; the program ignores the signal such a write raises.
            struct rlimit none = fileSize;
            none.rlim_cur = 0;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
            errorText = qt_error_string(EFBIG);
        }
    } else {
        QVERIFY(QDir().mkpath(ConfigFolder()));
        QFile file(ConfigFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == u"binary" ? QByteArray("IconUrl=x\n\x89PNG\r\n\x1a\n\0\0\0", 22)
                                     : QByteArray("IconUrl=https://openweathermap.org\nesto no es un ajuste\n"));
    }
    const QString before = Listing(ConfigFolder());
    const QString expected = QString(problem)
                                 .replace(QStringLiteral("%1"), QDir::toNativeSeparators(ConfigFile()))
                                 .replace(QStringLiteral("%2"), QDir::toNativeSeparators(ConfigFolder()))
                                 .replace(QStringLiteral("%3"), errorText);
    OpenWindow();

    const QStringList findings = AsUser([&](TUser &user) {
        SearchCities(user);
        TModal dialog = user.WaitForModal(QStringLiteral("key dialog"));
        user.Note(QStringLiteral("at once: ") + dialog.problem);
        GiveKey(user, dialog, RightKey);
        dialog = OnGui(ModalNow);
        user.Note(QStringLiteral("after Guardar: %1 | kept %2")
                      .arg(dialog.problem, dialog.typed == RightKey ? QStringLiteral("yes") : QStringLiteral("no")));
        user.Click([] { return QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("btnCancelar")); });
        user.CloseBoxesUntilDone();
        user.Note(QStringLiteral("cancelled: modal %1").arg(OnGui(ModalNow).kind));
    });

    QVERIFY(SameFindings(findings, {QStringLiteral("at once: ") + (knownAtOnce ? expected : QString()),
                                    QStringLiteral("after Guardar: %1 | kept yes").arg(expected),
                                    QStringLiteral("cancelled: modal none")}));
    QCOMPARE(FLive->RequestLines(), QList<QByteArray>());
    QCOMPARE(Listing(ConfigFolder()), before);
}

// Enter held down in the city box opens the dialog and goes on repeating into it: the repeats are
// not Guardar, which would refuse the empty field.
void TestServiceKey::enterHeldFromTheCityBoxIsNoGuardar()
{
    OpenWindow();
    const QStringList findings = AsUser([&](TUser &user) {
        user.Click(Find("edtCiudad"));
        user.WaitFor(QStringLiteral("the city box's focus"), [this] { return Control(*FForm, "edtCiudad")->hasFocus(); });
        user.Hold(OnGui([this] { return FForm->winId(); }), "Return", 0);
        const TModal dialog = user.WaitForModal(QStringLiteral("key dialog"));
        user.Hold(dialog.window, "Return", 5);
        user.Key(dialog.window, "End"); // taken after the repeats
        user.Type(dialog.window, QStringLiteral("x"));
        user.WaitFor(QStringLiteral("the dialog to take the keys"), [] { return ModalNow().typed == u"x"; });
        user.Note(QStringLiteral("after the repeats: %1, message \"%2\"").arg(OnGui(ModalNow).kind, OnGui(ModalNow).problem));
        user.Key(dialog.window, "Escape");
        user.CloseBoxesUntilDone();
    });
    QVERIFY(SameFindings(findings, {QStringLiteral("after the repeats: key dialog, message \"\"")}));
    QCOMPARE(FLive->RequestLines(), QList<QByteArray>());
}

// The sample service, or any address other than the live service's, never asks: the request
// goes as it is, without a key.
void TestServiceKey::otherAddressesNeverAsk()
{
    qputenv("BRISORA_SERVICE_URL", "https://api.openweathermap.org:8443");
    qputenv("BRISORA_TEST_CONNECT_TO", QStringLiteral("api.openweathermap.org:8443:127.0.0.1:%1").arg(FLive->Port()).toLatin1());
    OpenWindow();
    const QStringList findings = AsUser([&](TUser &user) { user.Command([&] { SearchCities(user); }); });
    QVERIFY(SameFindings(findings, {RefusedBox}));
    QCOMPARE(FLive->DataRequestLines(), QList<QByteArray>{CitySearch(QString())});
}

int main(int argc, char *argv[])
{
    const TTestXSession session("tst_servicekey", QStringLiteral("1280x1024x24"), TTestXSession::TManager::Without);
    if (!session.Runs())
        return 1;
    TWindowApplication application(argv[0]);
    TestServiceKey test(session.DisplayName());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicekey.moc"
