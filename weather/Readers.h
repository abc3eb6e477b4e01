#pragma once

#include "weather/UTWeatherClass.h"

#include <functional>

class TJsonValue;

// Shows the modal warning box (title "Warning", one OK button) and returns when it is closed.
using TWarningBox = std::function<void(const QString &text)>;

// Each reader returns true when every step was done, and marks the record complete then (a
// forecast counts the steps read whole as it goes); the record keeps what was stored before a
// failure. A member that is missing, of no object, or a value that cannot be converted ends the
// read quietly: the view then shows that it has no data. A failure inside HasServiceError (a "cod" that is no number) is not caught here and
// reaches the caller as EConvertError.
bool ReadCurrentWeather(const TJsonValue *root, TTiempoStruct &record, int32_t &errCode, QString &errMsg);
bool ReadCityWeather(const TJsonValue *root, TTiempoStruct &record, int32_t &errCode, QString &errMsg,
                     const TWarningBox &warning);
bool ReadCityList(const TJsonValue *root, TListaCiudades &record, int32_t &errCode, QString &errMsg);
bool ReadNextHours(const TJsonValue *root, TTiempoProxHoras &record, int32_t &errCode, QString &errMsg,
                   const TWarningBox &warning);
