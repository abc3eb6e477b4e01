#pragma once

#include "TestPictures.h"
#include "WeatherIcons.h"
#include "ScriptedHttpServer.h"
#include "Settings.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline const QString FakeKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// A port on 127.0.0.1 that is bound but never listens, so a connection to it is refused; holding
// the socket keeps any other process from taking the port meanwhile.
class TRefusingPort {
public:
    TRefusingPort()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length);
        FPort = ntohs(address.sin_port);
    }
    ~TRefusingPort() { ::close(FSocket); }
    TRefusingPort(const TRefusingPort &) = delete;
    TRefusingPort &operator=(const TRefusingPort &) = delete;

    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

private:
    int FSocket = -1;
    quint16 FPort = 0;
};

inline TServiceSettings SettingsFor(const QString &serviceBase, const QString &iconBase = {})
{
    TServiceSettings settings;
    settings.serviceBaseAddress = serviceBase;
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
