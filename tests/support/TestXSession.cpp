/*
 * Brings up a private X server, points this process at it through the environment and, where
 * asked, runs openbox there until it announces itself. FRuns turns true only in the constructor's
 * last step, so each early failure leaves it false.
 */
#include "tests/support/TestXSession.h"

#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace {

bool WindowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
}

} // namespace

TTestXSession::TTestXSession(const char *testName, const QString &screen, TManager manager) : FDisplay(screen)
{
    if (FDisplay.Name().isEmpty()) {
        std::fprintf(stderr, "%s: no X server of its own: %s\n", testName, qPrintable(FDisplay.Failure()));
        return;
    }
    // Qt reads both variables when the application object is made, and xprop and openbox inherit
    // DISPLAY, so this must come before all three.
    qputenv("DISPLAY", FDisplay.Name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    FRuns = manager == TManager::Without || StartManager(testName);
}

TTestXSession::~TTestXSession()
{
    if (FManager.state() != QProcess::NotRunning) {
        FManager.terminate();
        FManager.waitForFinished(5000);
    }
}

bool TTestXSession::StartManager(const char *testName)
{
    for (const char *tool : {"xdotool", "xprop", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s: %s is missing (tools/deps.sh installs it)\n", testName, tool);
            return false;
        }
    FManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The manager announces itself on the root window once it runs.
    for (int i = 0; i < 200 && !WindowManagerRuns(); ++i)
        QThread::msleep(50);
    // The loop also ends after 200 tries, at least 10 s of pauses, so the answer is asked for once
    // more.
    if (!WindowManagerRuns()) {
        std::fprintf(stderr, "%s: openbox did not start\n", testName);
        return false;
    }
    return true;
}
