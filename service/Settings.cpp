#include "service/Settings.h"

#include "service/UserFolders.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace {

QString WithoutTrailingSlashes(QString address)
{
    // Blanks go first, as one after the last slash would stop the loop: "host// " ends as "host".
    address = address.trimmed();
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

// Whether the environment gives the setting: set to more than blanks.
bool InEnvironment(const char *variable)
{
    return !qEnvironmentVariable(variable).trimmed().isEmpty();
}

// The environment variable when it gives the setting, else the file's key (when there is a
// file), else the default.
QString SettingValue(const char *variable, const QSettings *file, const QString &key,
                     const QString &fallback)
{
    if (InEnvironment(variable))
        return qEnvironmentVariable(variable);
    const QString fromFile = file ? file->value(key).toString() : QString();
    return fromFile.isEmpty() ? fallback : fromFile;
}

int PositiveMilliseconds(const char *variable, int fallback)
{
    bool ok = false;
    // Unset, "15s" and numbers too large for an int leave ok false; "0" and "-5" fail the second
    // test. The fallback stands in each case.
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

// A path as the shell takes it: quoted when it holds anything beyond the plainest characters.
QString ShellWord(const QString &path)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./-+,:@%");
    // An empty path is quoted too, so that the shell still sees a word there.
    const bool isPlain = !path.isEmpty() && std::all_of(path.begin(), path.end(), [](QChar c) {
        return plain.contains(c);
    });
    if (isPlain)
        return path;
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so each quote closes them, adds an escaped one
    // and reopens them: a'b becomes 'a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

QString TServiceSettings::ConfigFilePath()
{
    const QString folder = UserConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/brisora.ini");
}

TServiceSettings TServiceSettings::Load()
{
    // With no configuration file nothing is read, least of all from the current folder.
    const QString path = ConfigFilePath();
    std::optional<QSettings> inFile;
    if (!path.isEmpty())
        inFile.emplace(path, QSettings::IniFormat);
    const QSettings *file = inFile ? &*inFile : nullptr;
    TServiceSettings settings;
    settings.serviceBaseAddress = WithoutTrailingSlashes(
        SettingValue("BRISORA_SERVICE_URL", file, QStringLiteral("ServiceUrl"),
                     QString::fromLatin1(DefaultServiceBaseAddress)));
    settings.serviceKey = SettingValue("BRISORA_SERVICE_KEY", file, QStringLiteral("ServiceKey"), QString())
                              .trimmed();
    settings.keyFromEnvironment = InEnvironment("BRISORA_SERVICE_KEY");
    settings.iconBaseAddress = WithoutTrailingSlashes(
        SettingValue("BRISORA_ICON_URL", file, QStringLiteral("IconUrl"),
                     QString::fromLatin1(DefaultIconBaseAddress)));
    settings.connectTimeoutMs = PositiveMilliseconds("BRISORA_CONNECT_TIMEOUT_MS", settings.connectTimeoutMs);
    settings.stallTimeoutMs = PositiveMilliseconds("BRISORA_STALL_TIMEOUT_MS", settings.stallTimeoutMs);
    settings.transferTimeoutMs = PositiveMilliseconds("BRISORA_TRANSFER_TIMEOUT_MS", settings.transferTimeoutMs);
    settings.caFile = qEnvironmentVariable("BRISORA_CA_FILE");
    for (const QString &entry : qEnvironmentVariable("BRISORA_TEST_CONNECT_TO").split(u',', Qt::SkipEmptyParts))
        if (!entry.trimmed().isEmpty())
            settings.connectTo.append(entry.trimmed());
    return settings;
}

bool TServiceSettings::IsLiveService(const QString &baseAddress)
{
    const QUrl url(baseAddress, QUrl::StrictMode);
    const QUrl live(QString::fromLatin1(DefaultServiceBaseAddress));
    return url.isValid() && url.scheme() == live.scheme() && url.host() == live.host()
           && url.port(443) == 443 && url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == u"/")
           && !url.hasQuery() && !url.hasFragment();
}

QStringList TServiceSettings::StartupWarnings(const QString &configFile) const
{
    QStringList warnings;
    const QFileInfo info(configFile);
    if (info.isFile()) {
        const QSettings file(configFile, QSettings::IniFormat);
        const bool holdsKey = !file.value(QStringLiteral("ServiceKey")).toString().trimmed().isEmpty();
        const QFileDevice::Permissions permissions = info.permissions();
        const QString path = ShellWord(configFile);
        if (holdsKey && (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
            warnings << QStringLiteral("Aviso: el archivo de configuración %1 con la clave del servicio es "
                                       "legible por otros usuarios (chmod 600 %1).")
                            .arg(path);
        else if (!serviceKey.isEmpty() && (permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther)))
            warnings << QStringLiteral("Aviso: otros usuarios pueden cambiar el archivo de configuración %1 "
                                       "y con él adónde va la clave del servicio (chmod 600 %1).")
                            .arg(path);
    }
    if (IsLiveService(serviceBaseAddress) && serviceKey.isEmpty() && configFile.isEmpty())
        warnings << QStringLiteral("Brisora: no hay clave del servicio; la ventana la pedir\u00E1 antes de la primera "
                                   "consulta y solo servir\u00E1 hasta que Brisora se cierre: no hay archivo de configuraci\u00F3n "
                                   "(ni HOME ni XDG_CONFIG_HOME dan una ruta absoluta; o ponga BRISORA_SERVICE_KEY, "
                                   "vea README).");
    else if (IsLiveService(serviceBaseAddress) && serviceKey.isEmpty())
        warnings << QStringLiteral("Brisora: no hay clave del servicio; la ventana la pedirá antes de la primera "
                                   "consulta (o ponga ServiceKey en %1 o BRISORA_SERVICE_KEY, vea README).")
                        .arg(ShellWord(configFile));
    if (!caFile.isEmpty())
        warnings << QStringLiteral("Brisora: BRISORA_CA_FILE, un ajuste para pruebas, está en uso: los servidores "
                                   "HTTPS se comprueban con las autoridades de %1 y no con las del sistema.")
                        .arg(ShellWord(caFile));
    if (!connectTo.isEmpty())
        warnings << QStringLiteral("Brisora: BRISORA_TEST_CONNECT_TO, un ajuste para pruebas, está en uso: "
                                   "las conexiones van a otra dirección (%1).")
                        .arg(connectTo.join(QStringLiteral(", ")));
    return warnings;
}
