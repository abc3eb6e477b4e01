/*
 * Keeps one forecast request between its early sending and its use. Send starts it,
 * TakeInIfArrived turns the answer into FResult, and Take or GiveUp empties FResult again.
 */
#include "app/commands/ForecastAhead.h"

#include "service/HttpClient.h"
#include "weather/Json.h"
#include "weather/Readers.h"

void TForecastAhead::Send(THttpClient &client, const QString &citySearch, const QString &forecast)
{
    FForecast = forecast;
    FResult.reset();
    client.Start(citySearch);
    client.Start(forecast);
    client.SendStarted();
}

std::optional<TTiempoProxHoras> TForecastAhead::TakeInIfArrived(THttpClient &client, const QString &earlierAnswer)
{
    if (FForecast.isEmpty() || !client.Arrived(FForecast))
        return std::nullopt;
    // Stored before the parse below, so Take can still hand over an answer that ReadNextHours
    // throws on.
    FResult = RunRequest(client, FForecast, earlierAnswer);
    TTiempoProxHoras hours;
    int32_t code = 0;
    QString message;
    try {
        ReadNextHours(FResult->document ? FResult->document->Root() : nullptr, hours, code, message,
                      [](const QString &) {});
    } catch (...) {
        // The next-hours request meets the failure again where it belongs.
    }
    return hours;
}

std::optional<TRequestResult> TForecastAhead::Take(const QString &address)
{
    std::optional<TRequestResult> taken;
    if (FResult && address == FForecast)
        taken = std::move(FResult);
    // A moved-from optional still holds a value; without this reset a second Take for the same
    // address would return an emptied result.
    FResult.reset();
    return taken;
}

void TForecastAhead::GiveUp(THttpClient *client)
{
    FResult.reset();
    FForecast.clear();
    if (client)
        client->GiveUpStarted();
}
