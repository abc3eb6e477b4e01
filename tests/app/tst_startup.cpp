#include "tests/support/Fixtures.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/VirtualDisplay.h"

#include <memory>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The real program on an X server of its own (Xvfb), against the sample service: its window "Form1"
// appears at its designed size and closing it the way a window manager does ends the program,
// also while it waits for an answer that never comes.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowOpensAndClosingEndsTheProgram();
    void closingWhileAnAnswerIsAwaitedEndsTheProgram();
    void closingWhileABoxIsUpEndsTheCommand();
    void noDisplayEndsWithOneLine_data();
    void noDisplayEndsWithOneLine();

private:
    // The program's environment against the service at `serviceUrl`.
    QProcessEnvironment ProgramEnvironment(const QString &serviceUrl) const;
    // close-window on a display of its own, with `arguments` before the window's title and the
    // program.
    void StartSession(QProcess &session, const QString &serviceUrl, const QStringList &arguments = {});

    QProcess FService;
    // A member because the session goes on using the display after StartSession returns; the next
    // StartSession replaces it.
    std::unique_ptr<TVirtualDisplay> FDisplay;
    QString FServiceUrl;
    // Keeps the user's own configuration out of the runs. Both sessions share the directory.
    QTemporaryDir FConfigHome;
};

void TestStartup::initTestCase()
{

    FService.setProgram(QStringLiteral(SAMPLE_SERVICE_EXE));
    // The service's errors go straight to the test's own error output, while its standard output
    // stays readable for the address.
    FService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FService.start();
    QVERIFY2(FService.waitForStarted(), qPrintable(FService.errorString()));
    const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QByteArray output;
    // Matches against everything read so far, since other output may come before the address. The
    // 30 seconds apply to each wait, not to the whole loop.
    while (!listening.match(QString::fromUtf8(output)).hasMatch()) {
        QVERIFY2(FService.waitForReadyRead(30000), "the sample service did not report its address");
        output += FService.readAllStandardOutput();
    }
    FServiceUrl = listening.match(QString::fromUtf8(output)).captured(1);
}

void TestStartup::cleanupTestCase()
{
    // This also runs when initTestCase failed, and the service may then not be running.
    if (FService.state() != QProcess::NotRunning) {
        FService.terminate();
        if (!FService.waitForFinished(10000))
            FService.kill();
    }
}

QProcessEnvironment TestStartup::ProgramEnvironment(const QString &serviceUrl) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited platform such as "offscreen" would keep the program from opening an X window.
    // DISPLAY goes too, and StartSession sets it to the virtual display's name.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FConfigHome.path());
    environment.insert(QStringLiteral("BRISORA_SERVICE_URL"), serviceUrl);
    environment.insert(QStringLiteral("BRISORA_ICON_URL"), serviceUrl);
    environment.insert(QStringLiteral("BRISORA_SERVICE_KEY"), FakeKey);
    return environment;
}

void TestStartup::StartSession(QProcess &session, const QString &serviceUrl, const QStringList &arguments)
{
    QVERIFY(FConfigHome.isValid());
    FDisplay = std::make_unique<TVirtualDisplay>();
    QVERIFY2(!FDisplay->Name().isEmpty(), qPrintable(FDisplay->Failure()));
    QProcessEnvironment environment = ProgramEnvironment(serviceUrl);
    environment.insert(QStringLiteral("DISPLAY"), FDisplay->Name());
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::SeparateChannels);
    // With arguments, the command line reads: close-window --press Return Form1, then the
    // program's path.
    session.start(QStringLiteral(CLOSE_WINDOW_EXE),
                  arguments + QStringList{QStringLiteral("Form1"), QStringLiteral(BRISORA_EXE)});
    QVERIFY2(session.waitForStarted(), qPrintable(session.errorString()));
}

void TestStartup::windowOpensAndClosingEndsTheProgram()
{
    QProcess session;
    StartSession(session, FServiceUrl);
    QVERIFY2(session.waitForFinished(240000), "the X session did not end");
    const QString output = QString::fromUtf8(session.readAllStandardOutput());
    const QString errors = QString::fromUtf8(session.readAllStandardError());

    QVERIFY2(output.contains(QStringLiteral("mapped 546x671")), qPrintable(output + errors));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QVERIFY2(session.exitCode() == 0, qPrintable(QStringLiteral("exit code %1\n").arg(session.exitCode()) + errors));
}

void TestStartup::closingWhileAnAnswerIsAwaitedEndsTheProgram()
{
    // Enter in the city box runs the city search, whose answer never comes.
    TScriptedHttpServer server;
    TScriptedResponse silence;
    // The request is taken but gets no reply, which keeps the program waiting for as long as the
    // test needs.
    silence.neverAnswer = true;
    server.Route("/data/2.5/find", silence);

    QProcess session;
    StartSession(session, server.BaseUrl(), {QStringLiteral("--press"), QStringLiteral("Return")});
    QByteArray output;
    // Also ends when the session stops by itself, so a program that fails early does not keep the
    // test here.
    while (!output.contains("pressed\n") && session.state() == QProcess::Running) {
        session.waitForReadyRead(1000);
        output += session.readAllStandardOutput();
    }
    // The key press alone does not show that the search is under way. Closing before the request
    // has arrived would test an idle window instead.
    QVERIFY2(server.WaitForRequests(1, 60000), output.constData());
    // The expected text is exactly 40 characters long; what follows "&type=" is left unchecked.
    QCOMPARE(server.RequestLines().value(0).left(40), QByteArray("GET /data/2.5/find?&q=Vallclara,ES&type="));
    // Now the window waits; the close request comes.
    session.write("close\n");
    // The helper sees the end of its input after the "close" line; Qt closes the channel only once
    // that line is written.
    session.closeWriteChannel();
    QVERIFY2(session.waitForFinished(240000), "the X session did not end");
    const QString errors = QString::fromUtf8(session.readAllStandardError());

    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QVERIFY2(session.exitCode() == 0, qPrintable(QStringLiteral("exit code %1\n").arg(session.exitCode()) + errors));
    // Still one request: closing the window neither repeated the search nor sent another.
    QCOMPARE(server.RequestCount(), 1);
}

// "Obtener datos de una ciudad" for a city the service does not know: its first box is up when
// the close request comes. Once the box is answered, the command gives up the rest (the forecast
// sent with the city search is not waited for, no further request or box) and the program ends.
void TestStartup::closingWhileABoxIsUpEndsTheCommand()
{
    TScriptedHttpServer server;
    server.Route("/data/2.5/find", TScriptedResponse::Json(ReadFixture(QStringLiteral("find_count0.json"))));
    server.Route("/data/2.5/forecast", TScriptedResponse::Json(ReadFixture(QStringLiteral("error_404.json")), 404));

    QProcess session;
    // Shift+Tab from the city box reaches the button; Enter clicks it.
    StartSession(session, server.BaseUrl(),
                 {QStringLiteral("--press"), QStringLiteral("Shift+Tab"), QStringLiteral("--press"), QStringLiteral("Return"),
                  QStringLiteral("--box"), QStringLiteral("Warning")});
    QVERIFY2(session.waitForFinished(240000), "the X session did not end");
    const QString output = QString::fromUtf8(session.readAllStandardOutput());
    const QString errors = QString::fromUtf8(session.readAllStandardError());

    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QVERIFY2(session.exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1\n").arg(session.exitCode()) + output + errors));
    QCOMPARE(server.RequestCount(), 2);
    QCOMPARE(server.RequestsTo("/data/2.5/find?"), 1);
    QCOMPARE(server.RequestsTo("/data/2.5/forecast?"), 1);
    // The box stood in the middle of the window. With no window manager to tell the size of
    // window frames, Qt places it as if the box had a frame of 10 by 40 pixels.
    const QRegularExpression geometry(QStringLiteral("(mapped|box) (\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    QMap<QString, QRect> windows;
    for (auto match = geometry.globalMatch(output); match.hasNext();) {
        const QRegularExpressionMatch line = match.next();
        windows[line.captured(1)] = QRect(line.captured(4).toInt(), line.captured(5).toInt(), line.captured(2).toInt(),
                                          line.captured(3).toInt());
    }
    const QRect box = windows.value(QStringLiteral("box")), main = windows.value(QStringLiteral("mapped"));
    QVERIFY2(!box.isEmpty() && main.contains(box), qPrintable(output));
    const QPoint offset = box.center() - main.center();
    QVERIFY2(qAbs(offset.x()) <= 10 && qAbs(offset.y()) <= 40, qPrintable(output));
}

void TestStartup::noDisplayEndsWithOneLine_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    // Each null value is left out of the environment; an empty one is set to nothing.
    QTest::newRow("neither display, the default platform") << QString() << QString() << QString();
    QTest::newRow("both displays set to nothing") << QString() << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("X11 asked for") << QStringLiteral("xcb") << QString() << QString();
    QTest::newRow("Wayland, then X11 asked for") << QStringLiteral("wayland;xcb") << QString() << QString();
}

// Started outside a graphical session, the program says so in one line and ends with status 1,
// not with Qt's abort.
void TestStartup::noDisplayEndsWithOneLine()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QProcessEnvironment environment = ProgramEnvironment(FServiceUrl);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const auto set = [&](const char *name, const QString &value) {
        if (!value.isNull())
            environment.insert(QString::fromLatin1(name), value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRISORA_EXE), QStringList());
    QVERIFY2(program.waitForFinished(60000), "the program did not end");

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             QStringLiteral("Brisora necesita una sesi\u00F3n gr\u00E1fica (DISPLAY o WAYLAND_DISPLAY) y no encuentra ninguna.\n"));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// No GUI application is needed here, since the window belongs to the child process; the test
// itself runs without a display.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
