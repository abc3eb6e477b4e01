#include "service/WeatherRequests.h"

#include "weather/Json.h"

#include <algorithm>

namespace {

QString WithBlanksEncoded(QString text)
{
    // The copy is changed, not the caller's text: "New York" becomes "New%20York".
    return text.replace(u' ', QStringLiteral("%20"));
}

} // namespace

TRequestAddress BuildRequestAddress(TWeatherRequest kind, const QString &text, const QString &lon,
                                    const TServiceSettings &settings)
{
    const QString key = QStringLiteral("&APPID=") + settings.serviceKey;
    const QString query = WithBlanksEncoded(text);
    QString pathAndQuery;
    switch (kind) {
    case TWeatherRequest::CitySearch:
        pathAndQuery = QStringLiteral("/data/2.5/find?&q=") + query + QStringLiteral("&type=like") + key;
        break;
    case TWeatherRequest::CityData:
        pathAndQuery = QStringLiteral("/data/2.5/find?&q=") + query + QStringLiteral("&units=metric&lang=es") + key;
        break;
    case TWeatherRequest::CurrentByCoords:
        // The coordinates go in exactly as typed.
        pathAndQuery = QStringLiteral("/data/2.5/weather?lat=") + text + QStringLiteral("&lon=") + lon
                       + QStringLiteral("&units=metric&lang=es") + key;
        break;
    case TWeatherRequest::CurrentByCity:
        pathAndQuery = QStringLiteral("/data/2.5/weather?q=") + query + QStringLiteral("&units=metric&lang=es") + key;
        break;
    case TWeatherRequest::NextHours:
        pathAndQuery = QStringLiteral("/data/2.5/forecast?&q=") + query + QStringLiteral("&units=metric&lang=es") + key;
        break;
    }
    TRequestAddress request;
    request.address = settings.serviceBaseAddress + pathAndQuery;
    // The key comes last, so any "#" before it ends the query on the wire (EncodeAddressForWire)
    // and the key is never sent.
    request.carriesKey = !settings.serviceKey.isEmpty() && !request.address.contains(u'#');
    return request;
}

// Every value takes at least five characters of the readable text (a line break, an indent and
// one character), so any answer whose readable text is shown whole also has its document.
static_assert(MaxReadableLength < 5 * qsizetype(TJsonDocument::MaxValues));

QString ReadableTextCutLine()
{
    return QStringLiteral("[El resto de la respuesta no se muestra: su texto legible pasa de %1 caracteres.]")
        .arg(MaxReadableLength);
}

QString GetReadableJSON(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Read straight from the text: no document of its own, whatever the answer holds.
    bool complete = true;
    QString readable = JsonReadableTextOf(text, MaxReadableLength, &complete);
    // The note is added after the cut, so a cut text ends up longer than MaxReadableLength.
    if (!complete)
        readable += QStringLiteral("\r\n") + ReadableTextCutLine();
    return readable;
}

QString ReadableTextOf(const QString &answer, const TJsonDocument *document)
{
    // An answer without a document still gets readable text, taken from its characters.
    if (!document)
        return GetReadableJSON(answer);
    bool complete = true;
    QString readable = JsonReadableText(document->Root(), MaxReadableLength, &complete);
    if (!complete)
        readable += QStringLiteral("\r\n") + ReadableTextCutLine();
    return readable;
}

QString TRequestResult::ReadableText() const
{
    return ReadableTextOf(answer, document.get());
}

namespace {

QString OutOfMemoryText(const char *toDo, qint64 bytes)
{
    const qint64 megabytes = std::max<qint64>(1, (bytes + 500000) / 1000000);
    return QStringLiteral("No hay memoria suficiente para %1 la respuesta (%2 MB).").arg(QLatin1StringView(toDo)).arg(megabytes);
}

} // namespace

QString ReadingOutOfMemoryText(qint64 bytes)
{
    return OutOfMemoryText("leer", bytes);
}

QString ReadableTextOutOfMemoryText(qint64 bytes)
{
    return OutOfMemoryText("mostrar", bytes);
}

TRequestResult RunRequest(THttpClient &client, const QString &address, const QString &earlierAnswer)
{
    TRequestResult result = FetchRequest(client, address, earlierAnswer);
    if (!result.outOfMemory)
        ParseRequestAnswer(result);
    return result;
}

TRequestResult FetchRequest(THttpClient &client, const QString &address, const QString &earlierAnswer)
{
    TRequestResult result;
    try {
        try {
            result.answer = client.Get(address);
        } catch (const ETransferCancelled &) {
            throw; // given up on purpose: the command ends, it does not go on with the earlier answer
        } catch (const EBrisoraError &error) {
            result.answer = earlierAnswer;
            result.failure = error.Message();
            if (const auto *httpError = dynamic_cast<const EHttpError *>(&error))
                result.failedStatus = httpError->Status();
        }
    } catch (const EAnswerOutOfMemory &failure) {
        result.answer = QString();
        result.outOfMemory = ReadingOutOfMemoryText(failure.Bytes());
    } catch (const std::bad_alloc &) {
        result.answer = QString();
        result.outOfMemory = ReadingOutOfMemoryText(0);
    }
    return result;
}

void ParseRequestAnswer(TRequestResult &result)
{
    const qint64 answerLength = result.answer.size();
    try {
        result.document = TJsonDocument::Parse(result.answer);
    } catch (const std::bad_alloc &) {
        // What the parse had made is freed by now; the answer goes too, so that what comes next
        // has the memory, and the views show that they have no data.
        result.answer = QString();
        result.document.reset();
        result.outOfMemory = ReadingOutOfMemoryText(answerLength);
    }
}
