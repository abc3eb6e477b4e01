/*
 * Starts Xvfb and builds the display name from the number it prints. Each early return of the
 * constructor fills FFailure and leaves FName empty, so an empty name is the mark of failure.
 */
#include "tests/support/VirtualDisplay.h"

#include <QStandardPaths>

namespace {
// A safety net only: a healthy start takes a fraction of a second.
constexpr int StartLimitMs = 30000;
} // namespace

TVirtualDisplay::TVirtualDisplay(const QString &screen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        FFailure = QStringLiteral("Xvfb is missing (Debian package xvfb)");
        return;
    }
    // The server writes its display number to its standard output, a line of its own.
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    FServer.setStandardErrorFile(QProcess::nullDevice());
    FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                           QStringLiteral("-noreset")});
    if (!FServer.waitForStarted(StartLimitMs)) {
        FFailure = QStringLiteral("Xvfb did not start: ") + FServer.errorString();
        return;
    }
    QByteArray number;
    // The number may arrive in pieces, so reading goes on to the line break; a server that ends or
    // stays silent for the whole limit ends the loop too. The output "99\n" gives the name ":99".
    while (!number.contains('\n') && FServer.state() == QProcess::Running && FServer.waitForReadyRead(StartLimitMs))
        number += FServer.readAllStandardOutput();
    number = number.trimmed();
    bool ok = false;
    // Only ok matters here: empty or partly non-numeric output fails the conversion.
    number.toUInt(&ok);
    if (!ok) {
        FFailure = QStringLiteral("Xvfb reported no display");
        return;
    }
    FName = QLatin1Char(':') + QString::fromLatin1(number);
}

TVirtualDisplay::~TVirtualDisplay()
{
    if (FServer.state() == QProcess::NotRunning)
        return;
    FServer.terminate();
    // An orderly end gets 10 s before the server is killed.
    if (!FServer.waitForFinished(10000)) {
        FServer.kill();
        FServer.waitForFinished();
    }
}
