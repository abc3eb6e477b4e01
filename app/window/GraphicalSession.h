#pragma once

#include <QString>

// Whether the program can open its window, from the environment it was started with: the Qt
// platform asked for (QT_QPA_PLATFORM: empty for the default, or a list of names tried in turn,
// each with options after ':'), DISPLAY and WAYLAND_DISPLAY. Only the X11 and Wayland platforms
// need a display server; Qt ends such a program with an abort when there is none.
bool NeedsDisplayServer(const QString &platforms);
// The line to print and end with when no display server can be reached, or empty.
QString MissingGraphicalSession(const QString &platforms, const QString &display, const QString &waylandDisplay);
