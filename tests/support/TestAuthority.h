#pragma once

#include <QString>
#include <QStringList>

// A certificate authority made for one test, and a server certificate that it signed for some
// host names and for 127.0.0.1 (P-256 keys, valid for a day), written into `folder` as ca.pem,
// server.pem and server.key. A client that trusts ca.pem alone reaches the server under those
// names with every certificate check on.
class TTestAuthority {
public:
    TTestAuthority(const QString &folder, const QStringList &hostNames);

    // Empty when the files were made; otherwise why not.
    QString Failure() const { return FFailure; }
    QString CaFile() const { return FFolder + QStringLiteral("/ca.pem"); }
    QString CertificateFile() const { return FFolder + QStringLiteral("/server.pem"); }
    QString KeyFile() const { return FFolder + QStringLiteral("/server.key"); }

private:
    QString FFolder;
    QString FFailure;
};
