#pragma once

#include "service/Settings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/WeatherIcons.h"

#include <QByteArray>
#include <QImage>
#include <QString>

inline TServiceSettings SettingsFor(const QString &serviceBase, const QString &iconBase = {})
{
    TServiceSettings settings;
    settings.serviceBaseAddress = serviceBase;
    // Without an address of their own, icons are asked of the same server as the weather.
    settings.iconBaseAddress = iconBase.isEmpty() ? serviceBase : iconBase;
    settings.serviceKey = FakeKey;
    return settings;
}

// A condition icon as the service serves them: 50 x 50, clear around the picture, soft edges.
inline QImage SampleIcon()
{
    return WeatherIcons::Draw(QStringLiteral("01n"));
}

inline TScriptedResponse PngResponse(const QByteArray &png)
{
    return TScriptedResponse::Make(200, "OK", {{"Content-Type", "image/png"}}, png);
}
