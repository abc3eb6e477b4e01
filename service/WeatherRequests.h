#pragma once

#include "service/HttpClient.h"
#include "service/Settings.h"
#include "weather/Json.h"

#include <QString>
#include <memory>
#include <optional>

enum class TWeatherRequest {
    CitySearch,
    CityData,
    CurrentByCoords,
    CurrentByCity,
    NextHours
};

// A request's address, and whether the service key goes to the server with it.
struct TRequestAddress {
    QString address;
    // False when there is no key, or when a "#" cuts the query before it on the wire.
    bool carriesKey = false;
};

// The request address: settings' base address, path template with the typed text (blanks as
// "%20", except in the coordinates), and the appended parameters, the last of them "&APPID=" and
// the key on every kind. For CurrentByCoords `text` is the latitude and `lon` the longitude; the
// other kinds ignore `lon`.
TRequestAddress BuildRequestAddress(TWeatherRequest kind, const QString &text, const QString &lon,
                                    const TServiceSettings &settings);

// The readable text that the memo shows of an answer is cut after this many characters: what the
// memo and the text cost in memory stays within some tens of megabytes, whatever the answer.
constexpr qsizetype MaxReadableLength = 1024 * 1024;
// The line that follows a readable text cut at MaxReadableLength.
QString ReadableTextCutLine();

// Readable text of a JSON text; empty when it parses to no document. Beyond MaxReadableLength
// characters the rest is left out, and a line break and ReadableTextCutLine() follow.
QString GetReadableJSON(const QString &text);

// What a request produced: the window stores the answer in FResponse, the document in objResp,
// shows the readable text in mmData and the failure in its box.
struct TRequestResult {
    // The answer text; the earlier one when the fetch failed.
    QString answer;
    // The answer parsed (Parse of `answer`), or none.
    std::unique_ptr<TJsonDocument> document;
    // The failed fetch's message, which the box shows after "Error:"; none when it succeeded.
    std::optional<QString> failure;
    // The HTTP status of the answer that failed the fetch; 0 when it succeeded or no answer came.
    int failedStatus = 0;
    // Why there is neither answer nor document when memory ran out while the answer was taken
    // in, decoded or parsed (the earlier answer is not read again then); the box shows it whole.
    std::optional<QString> outOfMemory;

    // The readable text of the answer, as GetReadableJSON gives it, from the document when there
    // is one: made when asked for, since the memo shows it only when it is looked at.
    QString ReadableText() const;
};

// The readable text that GetReadableJSON gives of `answer`, read from `document`, its parse,
// when there is one; from the text itself when it has no document.
QString ReadableTextOf(const QString &answer, const TJsonDocument *document);

// The box's text when there is not memory enough to read an answer of `bytes` bytes, or to make
// the readable text of one: "No hay memoria suficiente para leer la respuesta (30 MB)." (whole
// megabytes, at least 1).
QString ReadingOutOfMemoryText(qint64 bytes);
QString ReadableTextOutOfMemoryText(qint64 bytes);

// Fetches the address and parses the answer, or, when the fetch fails, the earlier answer again.
// When memory runs out on the way, the result holds no answer and no document, and says so.
// A fetch given up by the thread's wait (ETransferCancelled) and failures other than the fetch's
// are not caught.
TRequestResult RunRequest(THttpClient &client, const QString &address, const QString &earlierAnswer);
// RunRequest without the parse: `document` stays none, for the caller to make (ParseRequestAnswer)
// once it has let the document it holds go.
TRequestResult FetchRequest(THttpClient &client, const QString &address, const QString &earlierAnswer);
// Parses `result.answer` into `result.document`; when memory runs out, the answer goes too and
// `result.outOfMemory` says why.
void ParseRequestAnswer(TRequestResult &result);
