#pragma once

#include "weather/UTWeatherClass.h"

#include <functional>

class TJsonValue;

// Shows the modal warning box (title "Warning", one OK button) and returns when it is closed.
using TWarningBox = std::function<void(const QString &text)>;
// Told why a read ended at a value that is there but cannot be converted (a word for a number, a
// number beyond its range, an impossible date): the answer is not what it should be. A member
// that is missing or of no object ends the read without it: that data is just not there. So does
// a sunrise or sunset in the hour the computer's zone skips, which no local time can show.
using TUnreadableAnswer = std::function<void(const QString &message)>;

// Each reader returns true when every step was done, and marks the record complete then (a
// forecast counts the steps read whole as it goes); the record keeps what was stored before a
// failure. A failure inside HasServiceError (a "cod" that is no number) is not caught here and
// reaches the caller as EConvertError.
bool ReadCurrentWeather(const TJsonValue *root, TTiempoStruct &record, int32_t &errCode, QString &errMsg,
                        const TUnreadableAnswer &unreadable = {});
bool ReadCityWeather(const TJsonValue *root, TTiempoStruct &record, int32_t &errCode, QString &errMsg,
                     const TWarningBox &warning, const TUnreadableAnswer &unreadable = {});
bool ReadCityList(const TJsonValue *root, TListaCiudades &record, int32_t &errCode, QString &errMsg,
                  const TUnreadableAnswer &unreadable = {});
bool ReadNextHours(const TJsonValue *root, TTiempoProxHoras &record, int32_t &errCode, QString &errMsg,
                   const TWarningBox &warning, const TUnreadableAnswer &unreadable = {});
