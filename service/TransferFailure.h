#pragma once

#include "service/HttpClient.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QString>

// What the client saw of a transfer that libcurl ended with an error.
struct TTransferFacts {
    bool tooLarge = false;              // the answer went past the size limit
    bool headerTooLarge = false;        // its headers went past their limit
    bool tooManyInterimAnswers = false; // more interim (1xx) answers than the client takes
    bool conflictingLengths = false;    // Content-Length headers that disagree
    bool stalled = false;               // the server sent nothing for the stall limit
    bool overdue = false;               // the fetch did not end within its time limit
    bool connected = false;             // a connection to the server was made
    bool gotStatusLine = false;
    qint64 bodyBytes = 0;
    long osError = 0;      // the system error of this transfer (TransferOsError), 0 when none
    long verifyResult = 0; // OpenSSL's verdict on the server's certificate
    QString libcurlText;   // libcurl's fixed text for the code
};

// The system error behind this transfer's failure, or 0. A handle keeps the last system error it
// met (CURLINFO_OS_ERRNO) until another failure replaces it, across any number of transfers, so
// the value is taken only where this transfer set it: every failed connect sets it, and any other
// failure that was a system error says so in libcurl's text for this transfer's failure (its
// error buffer, emptied before the transfer), which names the system's description of the error.
long TransferOsError(CURLcode code, long handleOsError, const QByteArray &failureText);

// The message of a failed transfer, as the error box shows it after "Error:". Never carries the
// address: libcurl's own error text can hold it, so only its fixed text for the code is used.
QString TransferFailureMessage(CURLcode code, const TTransferFacts &facts, const THttpClientOptions &options);
