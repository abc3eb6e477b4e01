/*
 * Runs xdotool once, blocking, in the constructor; a tool that cannot start makes the wait fail
 * and leaves ok false.
 */
#include "tests/support/XdotoolRun.h"

#include <QProcess>

TXdotoolRun::TXdotoolRun(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ok = xdotool.waitForFinished(30000) && xdotool.exitCode() == 0;
    output = QString::fromUtf8(xdotool.readAllStandardOutput());
    errors = QString::fromLocal8Bit(xdotool.readAllStandardError());
}
