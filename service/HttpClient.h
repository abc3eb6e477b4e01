#pragma once

#include "common/BrisoraError.h"
#include "service/Settings.h"
#include "service/TransferWait.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <new>

// A failed fetch; the message is what the error box shows after "Error:".
class EHttpError : public EBrisoraError {
public:
    // `status`: the HTTP status of the answer that failed the fetch, 0 when no answer did.
    explicit EHttpError(QString message, int status = 0) : EBrisoraError(std::move(message)), FStatus(status) {}
    int Status() const noexcept { return FStatus; }

private:
    int FStatus = 0;
};

// A transfer that the thread's wait gave up (Esc, or the window closing): the message is
// "Operación cancelada.".
class ETransferCancelled : public EHttpError {
public:
    ETransferCancelled();
};

// Memory ran out while an answer was taken in or decoded; its body has `Bytes()` bytes (as declared,
// or as many as had come when it was not).
class EAnswerOutOfMemory : public std::bad_alloc {
public:
    explicit EAnswerOutOfMemory(qint64 bytes) noexcept : FBytes(bytes) {}
    qint64 Bytes() const noexcept { return FBytes; }

private:
    qint64 FBytes = 0;
};

struct THttpClientOptions : TTransferLimits {
    bool followRedirects = true;
    int maxRedirects = 14; // the next one ends the fetch with an empty answer
    QByteArray accept = "text/html, */*";
    bool sendContentType = true; // "Content-Type: text/html", as the service's old client did
    QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    // PEM file of the certificate authorities that HTTPS servers must be signed by; empty means the
    // system's bundle. Certificates and host names are verified either way.
    QString caFile;
    // Connections meant for one host and port made to another (CURLOPT_CONNECT_TO): for tests.
    QStringList connectTo;

    // The window's client for the five requests.
    static THttpClientOptions ForRequests(const TServiceSettings &settings);
    // A fresh client for one icon download: no redirects, the browser-like Accept, no Content-Type.
    static THttpClientOptions ForIconDownload(const TServiceSettings &settings);
};

struct THttpAnswer {
    int status = 0;
    QByteArray statusLine;  // as received, without the line break
    QByteArray contentType; // the Content-Type header's value
    QByteArray body;
};

// Address as it goes on the wire: cut at the first "#" of the query, every character outside
// 7-bit ASCII percent-encoded as UTF-8, and control characters and blanks percent-encoded so the
// request line cannot be broken or split.
QByteArray EncodeAddressForWire(const QString &address);

// Text of an answer body by the "charset" of its Content-Type; ISO-8859-1 when none or unknown.
QString DecodeAnswerBody(const QByteArray &body, const QByteArray &contentType);

// One libcurl easy handle for its whole life, made at its first request (libcurl itself is loaded
// then, see TCurlLibrary): cookies in memory, connection kept alive. The clients made on one thread
// share resolved names, TLS sessions and open connections (never cookies); a client is used on the
// thread that made it, one request at a time. While a request waits for the network, the thread's
// transfer wait (TransferWait.h) runs, and may give the request up.
class THttpClient {
public:
    explicit THttpClient(THttpClientOptions options = {});
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    void SetFollowRedirects(bool on);
    bool FollowRedirects() const;

    // GET of the address; the answer of a 2xx or 304 (after redirects), or an empty answer at the
    // redirect past the limit. Throws EHttpError for every other status, every network failure and
    // a request given up by the thread's transfer wait, EBrisoraError while libcurl cannot be loaded,
    // EAnswerOutOfMemory when the body cannot be held.
    THttpAnswer GetAnswer(const QString &address);
    // GetAnswer, its body decoded to text (EAnswerOutOfMemory too when there is no memory for that).
    QString Get(const QString &address);

    // Sends the GET of the address now, on a connection of the client's that no other request
    // uses, and lets it go on while the thread waits for its other transfers. The next GetAnswer
    // of the same address takes its answer up (and follows its redirects), however long after.
    // Cookies that one connection's answers set go out on the client's other connections too;
    // a request already sent goes without those of an answer that came after it.
    void Start(const QString &address);
    // Runs the thread's transfers until every request begun by Start has gone out (or failed).
    // Throws ETransferCancelled when the thread's wait gives up.
    void SendStarted();
    // Whether the transfer begun by Start for the address has ended, its answer (or failure)
    // in; runs the thread's transfers once, without waiting.
    bool Arrived(const QString &address);
    // Ends the transfers begun by Start and not yet taken up: no answer of them is read, their
    // connections are closed.
    void GiveUpStarted();
    // The connections the client has used at once at most.
    int Connections() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
