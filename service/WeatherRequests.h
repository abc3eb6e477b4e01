#pragma once

#include "HttpClient.h"
#include "Settings.h"

#include <QString>
#include <memory>

class TJsonDocument;

enum class TWeatherRequest { CitySearch, CityData, CurrentByCoords, CurrentByCity, NextHours };

// The request address: settings' base address, path template with the typed text (blanks as
// "%20", except in the coordinates), and the appended parameters. For CurrentByCoords `text` is
// the latitude and `lon` the longitude; the other kinds ignore `lon`.
QString BuildRequestAddress(TWeatherRequest kind, const QString &text, const QString &lon,
                            const TServiceSettings &settings);

// The readable text that the memo shows of an answer is cut after this many characters: what the
// memo and the text cost in memory stays within some tens of megabytes, whatever the answer.
constexpr qsizetype MaxReadableLength = 1024 * 1024;
// The line that follows a readable text cut at MaxReadableLength.
QString ReadableTextCutLine();

// Readable text of a JSON text; empty when it parses to no document. Beyond MaxReadableLength
// characters the rest is left out, and a line break and ReadableTextCutLine() follow.
QString GetReadableJSON(const QString &text);

// What a request writes: the window implements it with FResponse, mmData, objResp and its box.
class IRequestTarget {
public:
    virtual ~IRequestTarget() = default;
    virtual QString &Response() = 0;
    virtual void SetMemoText(const QString &text) = 0;
    virtual void SetParsedAnswer(std::unique_ptr<TJsonDocument> document) = 0;
    // Modal box titled "Error" with the error icon and one OK button.
    virtual void ShowRequestError(const QString &text) = 0;
};

// Fetch, store the answer, write its readable text, parse it. A failed fetch shows "Error:" +
// message and the request goes on with the earlier answer.
void RunRequest(THttpClient &client, const QString &address, IRequestTarget &target);
