#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The weather service as the live one answers, for tests that reach it at its own address:
// HTTPS on 127.0.0.1 (ephemeral port) with a certificate for api.openweathermap.org and
// openweathermap.org from an authority made for the test. The client trusts CaFile() and sends
// the connections for both names here (ConnectTo(), for CURLOPT_CONNECT_TO), so that every
// certificate check stays on.
//
// A GET under /data/2.5/ without the one key it takes in its APPID parameter, or with another,
// gets the live service's 401 answer. With the key: the answer of the longest route its target
// begins with (200) or its redirect, else the live service's 404 "city not found". A GET of /img/w/<code>.png
// gets a drawn condition icon, key or none. Every request is recorded.
class TLiveServiceDouble {
public:
    explicit TLiveServiceDouble(const QString &key);
    ~TLiveServiceDouble();
    TLiveServiceDouble(const TLiveServiceDouble &) = delete;
    TLiveServiceDouble &operator=(const TLiveServiceDouble &) = delete;

    // Empty when it serves; otherwise why not.
    QString Failure() const { return FFailure; }
    quint16 Port() const;
    QString CaFile() const;
    // "api.openweathermap.org:443:127.0.0.1:<port>" and the same for openweathermap.org.
    QStringList ConnectTo() const;

    // From now on only this key is taken (a key revoked, another issued).
    void SetKey(const QString &key);
    // Requests that arrive from now on are recorded but get no answer until ReleaseAnswers().
    void HoldAnswers();
    void ReleaseAnswers();
    // The JSON answer for GETs with the key whose target (path and query) starts with `prefix`.
    void Route(const QByteArray &prefix, const QByteArray &body);
    // A redirect (`status`, "Location: <location>") for GETs with the key whose target starts
    // with `prefix`; it comes before any route.
    void Redirect(const QByteArray &prefix, int status, const QByteArray &location);

    QList<QByteArray> RequestLines() const; // "GET <target> HTTP/1.1", in order
    // The request lines of the service's own paths (/data/2.5/), the icons left out.
    QList<QByteArray> DataRequestLines() const;

private:
    struct TImpl;
    QTemporaryDir FFolder;
    std::unique_ptr<TImpl> FImpl;
    QString FFailure;
};
