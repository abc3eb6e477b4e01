/*
 * Decides from the platform list and the two display variables whether startup has to end with a
 * message.
 */
#include "app/window/GraphicalSession.h"

#include <QStringList>

bool NeedsDisplayServer(const QString &platforms)
{
    // An empty list skips the loop and gives true; "xcb;offscreen" gives false, since one other
    // platform is enough.
    for (const QString &entry : platforms.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0).trimmed();
        if (!name.isEmpty() && name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return false;
    }
    return true;
}

QString MissingGraphicalSession(const QString &platforms, const QString &display, const QString &waylandDisplay)
{
    if (!display.isEmpty() || !waylandDisplay.isEmpty() || !NeedsDisplayServer(platforms))
        return {};
    return QStringLiteral("Brisora necesita una sesi\u00F3n gr\u00E1fica (DISPLAY o WAYLAND_DISPLAY) y no encuentra ninguna.");
}
