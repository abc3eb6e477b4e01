#include "Settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

namespace {

QString WithoutTrailingSlashes(QString address)
{
    address = address.trimmed();
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

// The environment variable when it is set and not empty, else the file's key, else the default.
QString SettingValue(const char *variable, const QSettings &file, const QString &key,
                     const QString &fallback)
{
    if (!qEnvironmentVariableIsEmpty(variable))
        return qEnvironmentVariable(variable);
    const QString fromFile = file.value(key).toString();
    return fromFile.isEmpty() ? fallback : fromFile;
}

int PositiveMilliseconds(const char *variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

QString TServiceSettings::ConfigFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/brisora.ini");
}

TServiceSettings TServiceSettings::Load()
{
    const QSettings file(ConfigFilePath(), QSettings::IniFormat);
    TServiceSettings settings;
    settings.serviceBaseAddress = WithoutTrailingSlashes(
        SettingValue("BRISORA_SERVICE_URL", file, QStringLiteral("ServiceUrl"),
                     QString::fromLatin1(DefaultServiceBaseAddress)));
    settings.serviceKey = SettingValue("BRISORA_SERVICE_KEY", file, QStringLiteral("ServiceKey"), QString())
                              .trimmed();
    settings.iconBaseAddress = WithoutTrailingSlashes(
        SettingValue("BRISORA_ICON_URL", file, QStringLiteral("IconUrl"),
                     QString::fromLatin1(DefaultIconBaseAddress)));
    settings.connectTimeoutMs = PositiveMilliseconds("BRISORA_CONNECT_TIMEOUT_MS", settings.connectTimeoutMs);
    settings.stallTimeoutMs = PositiveMilliseconds("BRISORA_STALL_TIMEOUT_MS", settings.stallTimeoutMs);
    return settings;
}
