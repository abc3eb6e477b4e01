#pragma once

// A key pressed and released in an X window, as the X server delivers the keyboard's: for the
// programs that drive the real window on a private X server (tests and benchmarks alike).
// Header only, Xlib alone.

#include <X11/Xlib.h>

#include <initializer_list>

// `keysym` with the modifiers of `state` (ShiftMask, Mod1Mask for Alt, ...) held; false when the
// keyboard has no key for it.
inline bool PressKey(Display *display, Window window, KeySym keysym, unsigned int state = 0)
{
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0)
        return false;
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
        event.xkey.state = state;
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
    return true;
}
