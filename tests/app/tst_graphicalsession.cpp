/*
 * Checks two decisions made before a window can open: whether a platform list needs a display
 * server, and which line to report when none can be reached. Platforms and display names are
 * passed in as plain strings, so the rows don't depend on the environment the tests run in.
 */
#include "app/window/GraphicalSession.h"

#include <QtTest>

// Whether the program can reach a display server, from the environment it was started with.
class TestGraphicalSession : public QObject {
    Q_OBJECT

private slots:
    void needsDisplayServer_data();
    void needsDisplayServer();
    void missingSession_data();
    void missingSession();
};

// An entry may carry options after a colon, and entries are separated by semicolons. The answer is
// true only if no entry in the list can do without a display server.
void TestGraphicalSession::needsDisplayServer_data()
{
    QTest::addColumn<QString>("platforms");
    QTest::addColumn<bool>("needs");
    // An empty list stands for the default platform, which counts as needing a server.
    QTest::newRow("the default platform") << QString() << true;
    QTest::newRow("X11") << QStringLiteral("xcb") << true;
    QTest::newRow("X11 with options") << QStringLiteral("xcb:nograb") << true;
    QTest::newRow("Wayland") << QStringLiteral("wayland") << true;
    QTest::newRow("Wayland on EGL") << QStringLiteral("wayland-egl") << true;
    QTest::newRow("Wayland, then X11") << QStringLiteral("wayland;xcb") << true;
    QTest::newRow("blanks and empty entries") << QStringLiteral(" xcb ;;") << true;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << false;
    QTest::newRow("minimal") << QStringLiteral("minimal") << false;
    QTest::newRow("VNC with a port") << QStringLiteral("vnc:port=5901") << false;
    QTest::newRow("the frame buffer") << QStringLiteral("linuxfb") << false;
    // One entry that works without a server is enough for false, even as the second choice.
    QTest::newRow("Wayland, then offscreen") << QStringLiteral("wayland;offscreen") << false;
}

void TestGraphicalSession::needsDisplayServer()
{
    QFETCH(QString, platforms);
    QFETCH(bool, needs);
    QCOMPARE(NeedsDisplayServer(platforms), needs);
}

// The message is expected only when a server is needed and both display names are empty.
void TestGraphicalSession::missingSession_data()
{
    QTest::addColumn<QString>("platforms");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<bool>("missing");
    QTest::newRow("neither display") << QString() << QString() << QString() << true;
    QTest::newRow("an X11 display") << QString() << QStringLiteral(":0") << QString() << false;
    QTest::newRow("a Wayland display") << QString() << QString() << QStringLiteral("wayland-0") << false;
    // Either display name counts, whichever platform is asked for: xcb with only a Wayland display
    // gives no message.
    QTest::newRow("X11 asked for, only a Wayland display") << QStringLiteral("xcb") << QString() << QStringLiteral("wayland-0")
                                                           << false;
    // Here both names are empty too, but offscreen needs no server, so nothing is missing.
    QTest::newRow("offscreen, neither display") << QStringLiteral("offscreen") << QString() << QString() << false;
}

// With no display server to reach, one line in the program's Spanish names what it needs.
void TestGraphicalSession::missingSession()
{
    QFETCH(QString, platforms);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(bool, missing);
    // An empty line means that nothing is missing, so the result serves as both the answer and the
    // text.
    const QString line = MissingGraphicalSession(platforms, display, waylandDisplay);
    if (missing)
        QCOMPARE(line, QStringLiteral("Brisora necesita una sesi\u00F3n gr\u00E1fica (DISPLAY o WAYLAND_DISPLAY) y no encuentra ninguna."));
    else
        QCOMPARE(line, QString());
}

QTEST_GUILESS_MAIN(TestGraphicalSession)
#include "tst_graphicalsession.moc"
