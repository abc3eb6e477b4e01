/*
 * Runs the openssl program twice for a test TLS server: once to make a key and certificate in a
 * temporary folder, then as a server process that lives as long as the object. The constructor
 * blocks until the port is known or a step fails; the first failure is kept as text and ends the
 * start, so callers check Failure() before they use the port or address.
 */
#include "tests/support/OpenSslServer.h"

#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int StartLimitMs = 60000; // a safety net only: a healthy start takes well under a second

} // namespace

QString OpenSslProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("openssl"));
}

QString MakeTestCertificate(const QString &folder, const QString &name)
{
    const QString program = OpenSslProgram();
    if (program.isEmpty())
        return QStringLiteral("the openssl program is not installed (Debian package openssl)");
    QProcess req;
    // Both channels in one, so that readAll() below also returns what openssl wrote to its error
    // output.
    req.setProcessChannelMode(QProcess::MergedChannels);
    // The key is left unencrypted (-nodes), so the server can load it without asking for a
    // passphrase. The address stands in subjectAltName because clients check an IP address there.
    req.start(program, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
                        QStringLiteral("-keyout"), folder + u'/' + name + QStringLiteral(".key"),
                        QStringLiteral("-out"), folder + u'/' + name + QStringLiteral(".pem")});
    if (!req.waitForFinished(StartLimitMs) || req.exitStatus() != QProcess::NormalExit || req.exitCode() != 0)
        return QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(req.readAll());
    return {};
}

TOpenSslServer::TOpenSslServer()
{
    if (!FFolder.isValid()) {
        FFailure = QStringLiteral("no temporary folder");
        return;
    }
    FFailure = MakeTestCertificate(FFolder.path(), QStringLiteral("server"));
    if (!FFailure.isEmpty())
        return;
    FProcess.setWorkingDirectory(FFolder.path());
    // Port 0 lets the system choose, so servers running side by side do not collide.
    FProcess.start(OpenSslProgram(), {QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:0"),
                                      QStringLiteral("-cert"), FFolder.filePath(QStringLiteral("server.pem")),
                                      QStringLiteral("-key"), FFolder.filePath(QStringLiteral("server.key")),
                                      QStringLiteral("-www")});
    if (!FProcess.waitForStarted(StartLimitMs)) {
        FFailure = QStringLiteral("openssl s_server did not start: ") + FProcess.errorString();
        return;
    }
    // It tells the port it was given on a line "ACCEPT 127.0.0.1:<port>".
    static const QRegularExpression accept(QStringLiteral("^ACCEPT 127\\.0\\.0\\.1:(\\d+)\\r?$"),
                                           QRegularExpression::MultilineOption);
    // Collected over all reads, since the line may arrive in parts or after other output.
    QByteArray output;
    while (FPort == 0) {
        // The limit counts anew for each wait. It also returns false when the process ends, and
        // the error output then helps to tell why.
        if (!FProcess.waitForReadyRead(StartLimitMs)) {
            FFailure = QStringLiteral("openssl s_server gave no port: ") + QString::fromLocal8Bit(output)
                       + QString::fromLocal8Bit(FProcess.readAllStandardError());
            return;
        }
        output += FProcess.readAllStandardOutput();
        const QRegularExpressionMatch match = accept.match(QString::fromLatin1(output));
        if (match.hasMatch())
            FPort = static_cast<quint16>(match.captured(1).toUInt());
    }
}

TOpenSslServer::~TOpenSslServer()
{
    // The server would run on by itself, so it is killed and waited for here, before the members
    // go and the folder with its key and certificate is removed.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(StartLimitMs);
    }
}

QString TOpenSslServer::BaseUrl(const QString &host) const
{
    return QStringLiteral("https://%1:%2").arg(host).arg(FPort);
}

QString TOpenSslServer::CertificateFile() const
{
    return FFolder.filePath(QStringLiteral("server.pem"));
}
