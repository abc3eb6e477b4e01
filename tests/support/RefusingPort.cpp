/*
 * Reserves a loopback port by binding a socket without calling listen, and holds it until the
 * destructor closes the socket; a failed socket or bind call ends the process through qFatal.
 */
#include "tests/support/RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TRefusingPort::TRefusingPort()
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        qFatal("TRefusingPort: socket: %s", std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0)
        qFatal("TRefusingPort: bind: %s", std::strerror(errno));
    // The address was bound with port 0, so the system picked the port and getsockname has to tell
    // which.
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length);
    FPort = ntohs(address.sin_port);
}

TRefusingPort::~TRefusingPort()
{
    ::close(FSocket);
}

QString TRefusingPort::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}
