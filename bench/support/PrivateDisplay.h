#pragma once

// The X server of a benchmark that watches real windows, and its connection.

#include "bench/support/BenchPrograms.h"

#include <X11/Xlib.h>

#include <string>

// StartXvfb and a connection to the server that ignores the errors of windows gone while being
// read back. `pid` as StartXvfb gives it; null with `problem` said when either failed.
inline Display *OpenPrivateDisplay(const std::string &screen, pid_t &pid, std::string &name, std::string &problem)
{
    name = StartXvfb(screen, pid);
    if (name.empty()) {
        problem = "Xvfb did not start (Debian package xvfb)";
        return nullptr;
    }
    Display *display = XOpenDisplay(name.c_str());
    if (!display) {
        problem = "cannot open display " + name;
        return nullptr;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    return display;
}
