#include "WeatherRequests.h"

#include "Json.h"

namespace {

QString WithBlanksEncoded(QString text)
{
    return text.replace(u' ', QStringLiteral("%20"));
}

} // namespace

QString BuildRequestAddress(TWeatherRequest kind, const QString &text, const QString &lon,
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
                       + QStringLiteral("&units=metric&lang=es");
        break;
    case TWeatherRequest::CurrentByCity:
        pathAndQuery = QStringLiteral("/data/2.5/weather?q=") + query + QStringLiteral("&units=metric&lang=es");
        break;
    case TWeatherRequest::NextHours:
        pathAndQuery = QStringLiteral("/data/2.5/forecast?&q=") + query + QStringLiteral("&units=metric&lang=es") + key;
        break;
    }
    return settings.serviceBaseAddress + pathAndQuery;
}

QString GetReadableJSON(const QString &text)
{
    if (text.isEmpty())
        return {};
    const std::unique_ptr<TJsonDocument> document = TJsonDocument::Parse(text);
    return document ? JsonReadableText(document->Root()) : QString();
}

void RunRequest(THttpClient &client, const QString &address, IRequestTarget &target)
{
    try {
        QString answer = client.Get(address);
        target.Response() = std::move(answer);
    } catch (const EBrisoraError &error) {
        target.ShowRequestError(QStringLiteral("Error:") + error.Message());
    }
    target.SetMemoText(GetReadableJSON(target.Response()));
    target.SetParsedAnswer(TJsonDocument::Parse(target.Response()));
}
