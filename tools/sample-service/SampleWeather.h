#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The weather service part of the sample: city search, current weather and forecast answered from
// recorded answers, chosen by the city that the query names ("q=Valencia", "q=valencia, es") or,
// for current weather and forecast, by coordinates near a recorded city. Whatever it does not know
// gets the live service's answer for a place it cannot find.
class TSampleWeather {
public:
    struct TReply {
        int status = 200;
        QByteArray body;
    };

    // How far from a recorded city coordinates may lie and still be that city.
    static constexpr double NearKilometres = 25;

    // Recorded answers in the live service's shape: every city in the "list" of a city search,
    // the city of a current weather answer, the "city" of a forecast. False, with the reason, for
    // an answer that is not of its kind.
    bool AddFind(const QByteArray &answer, QString *why);
    bool AddWeather(const QByteArray &answer, QString *why);
    bool AddForecast(const QByteArray &answer, QString *why);

    // The answer to a GET of one of the service's paths with its query (the text after "?"), or
    // nothing for any other path.
    std::optional<TReply> Answer(const QByteArray &path, const QByteArray &query) const;

    // "Name, CC" of each city with a recorded current weather answer, in the order added.
    QStringList Cities() const;

private:
    struct TPlace {
        QString name;
        QString country;
        double latitude = 0;
        double longitude = 0;
        QByteArray text; // the whole recorded answer, or one city of a city search
    };

    TReply Find(const QByteArray &query) const;
    TReply OfOnePlace(const std::vector<TPlace> &places, const QByteArray &query) const;

    std::vector<TPlace> FFound;
    std::vector<TPlace> FWeather;
    std::vector<TPlace> FForecasts;
};
