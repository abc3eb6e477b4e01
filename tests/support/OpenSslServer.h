#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A self-signed certificate for 127.0.0.1 (RSA 2048, one day) made with the openssl program into
// `folder` as <name>.pem and <name>.key. Returns an empty text, or why it could not be made.
QString MakeTestCertificate(const QString &folder, const QString &name);

// The openssl program, or an empty text when it is not installed.
QString OpenSslProgram();

// "openssl s_server -www" on 127.0.0.1 (ephemeral port) with a certificate made at start. Every
// GET gets a status page that says whether the TLS session was new ("New, ...") or resumed
// ("Reused, ..."). The server takes one connection at a time and closes it after the answer.
class TOpenSslServer {
public:
    TOpenSslServer();
    ~TOpenSslServer();
    TOpenSslServer(const TOpenSslServer &) = delete;
    TOpenSslServer &operator=(const TOpenSslServer &) = delete;

    // Empty when the server runs; otherwise why not (the openssl program missing, among others).
    QString Failure() const { return FFailure; }
    quint16 Port() const { return FPort; }
    QString BaseUrl(const QString &host = QStringLiteral("127.0.0.1")) const; // "https://<host>:<port>"
    QString CertificateFile() const;                                          // the server's certificate, to trust it as its own authority
    QString Folder() const { return FFolder.path(); }

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    quint16 FPort = 0;
    QString FFailure;
};
