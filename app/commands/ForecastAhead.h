#pragma once

#include "service/WeatherRequests.h"
#include "weather/UTWeatherClass.h"

#include <QString>
#include <optional>

class THttpClient;

// The forecast that "Obtener datos de una ciudad" sends together with its city search, on a second
// connection of the window's client, for its next-hours request to take up: the window takes the
// answers up one after the other, as if the forecast were asked for after the find.
class TForecastAhead {
public:
    // Sends the city search and the forecast at once, and returns when both are on the wire.
    void Send(THttpClient &client, const QString &citySearch, const QString &forecast);
    // When the forecast's answer is in, takes it in, nothing of it stored or shown: the result the
    // next-hours request would make of it (a failed fetch reads `earlierAnswer` again). Gives the
    // hours it reads, for their icons to be fetched before either view shows one.
    std::optional<TTiempoProxHoras> TakeInIfArrived(THttpClient &client, const QString &earlierAnswer);
    // What was taken in for `address`, handed over once; none when nothing was. What was taken in
    // is let go either way: a request for another address comes between.
    std::optional<TRequestResult> Take(const QString &address);
    // The command ends: the forecast not taken up is given up.
    void GiveUp(THttpClient *client);

private:
    QString FForecast;
    std::optional<TRequestResult> FResult;
};
