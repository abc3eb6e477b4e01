#pragma once

#include "common/BrisoraError.h"
#include "weather/DateTime.h"

#include <QList>
#include <QString>
#include <cstdint>

class TJsonValue;
struct TJsonContent;

// ---- Records ----------------------------------------------------------------------------------

struct TCoord {
    double Lat = 0;
    double Lon = 0;
};

struct TSys {
    int32_t tipo = 0;
    double msg = 0;
    QString country;
    TDateTime sunrise = 0;
    TDateTime sunset = 0;
};

struct TWeather {
    int32_t id = 0;
    QString main;
    QString desc;
    QString icon;
};

struct TMain {
    double temp = 0;
    double humidity = 0;
    double pressure = 0;
    double tempmin = 0;
    double tempmax = 0;
    double sealevel = 0;
    double grnlevel = 0;
};

struct TWind {
    double speed = 0;
    int32_t deg = 0;
    double gust = 0;
};

struct TRain {
    int32_t Last3h = 0;
};

struct TSnow {
    int32_t Last3h = 0;
};

struct TClouds {
    int32_t All = 0;
};

struct TTiempoStruct {
    // Set by a reader that did every one of its steps: a record it left earlier holds no
    // complete reading.
    bool complete = false;
    int64_t dt = 0;
    int64_t id = 0;
    QString name;
    QString Base;
    int32_t Cod = 0;
    TCoord Coord;
    TSys Sys;
    QList<TWeather> Weather;
    TMain Main;
    TWind Wind;
    TRain Rain;
    TClouds Clouds;
    TSnow Snow;
};

struct TTiempoProxHora {
    TDateTime dt = 0;
    QString dt_text;
    TMain main;
    TWeather weather;
};

struct TTiempoProxHoras {
    int32_t Cod = 0;
    QList<TTiempoProxHora> TiempoHora;
    // How many steps from the first the reader read whole; those after them hold no data.
    qsizetype complete = 0;
};

struct TCiudad {
    QString nombre;
    QString pais;
    TCoord coord;
};

struct TListaCiudades {
    int32_t cod = 0;
    int32_t cont = 0;
    QList<TCiudad> ciudades;
};

// ---- Field reading and service status --------------------------------------------------------

// Conversions of a JSON value's content; a failure throws EConvertError.
int32_t ValueToInteger(const TJsonContent &content);
int64_t ValueToInt64(const TJsonContent &content);
double ValueToDouble(const TJsonContent &content);
QString ValueToString(const TJsonContent &content);

// Content of the member `name` of `object` (Null when absent). `object` must be an existing
// object; otherwise the read in progress fails (EMissingValue).
TJsonContent GetOptionalValue(const TJsonValue *object, const QString &name);

// Recognises the service's error form in the root object: {"cod": ..., "message": ...}.
bool HasServiceError(const TJsonValue *root, int32_t &code, QString &message);
