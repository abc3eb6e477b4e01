/*
 * Listens to the application's native events and notes a close request addressed to one window.
 * Arm comes before the modal box and Disarm after it, which returns the answer and clears it. The
 * filter never consumes an event, so Qt's own handling is unchanged.
 */
#include "app/commands/BlockedCloseWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace {

std::uint32_t Atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, false, std::uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // 0 stands for no atom; the reply is allocated by xcb and has to be freed here.
    if (!reply)
        return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

TBlockedCloseWatch::TBlockedCloseWatch(QWidget &window) : FWindow(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TBlockedCloseWatch::~TBlockedCloseWatch()
{
    // The application object may already be gone when the window is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TBlockedCloseWatch::Arm()
{
    FCloseAsked = false;
    FArmed = true;
    // The atoms are looked up once; after a failure FProtocols stays 0 and the next Arm tries
    // again.
    if (FProtocols)
        return;
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    FProtocols = Atom(x11->connection(), "WM_PROTOCOLS");
    FDeleteWindow = Atom(x11->connection(), "WM_DELETE_WINDOW");
}

bool TBlockedCloseWatch::Disarm()
{
    FArmed = false;
    return std::exchange(FCloseAsked, false);
}

bool TBlockedCloseWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!FArmed || !FProtocols || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, as window managers do: 161 & 0x7f is 33, a
    // client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    if (client->format == 32 && client->type == FProtocols && client->data.data32[0] == FDeleteWindow
        && client->window == FWindow.internalWinId())
        FCloseAsked = true;
    // Qt goes on with it as ever (and drops it while the window is blocked).
    return false;
}
