// close-window [--press KEYSYM] TITLE PROGRAM [ARGUMENTS...]
// Starts PROGRAM on the X display of $DISPLAY, waits until a top-level window titled TITLE is
// mapped, prints "mapped <width>x<height>", asks the window to close as a window manager does
// (WM_DELETE_WINDOW) and exits with the program's exit code. Exit code 125 when the window never
// appeared, 124 when the program did not end after the request; the program is killed then.
// With --press, the key KEYSYM (an X keysym name such as Return) is first pressed and released in
// the window, "pressed" printed, and the close request waits for a line on standard input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "XKeyPress.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
// Safety limits only: a healthy start takes a fraction of them.
constexpr auto WindowLimit = std::chrono::seconds(90);
constexpr auto ExitLimit = std::chrono::seconds(60);
constexpr auto PollInterval = std::chrono::milliseconds(50);

bool HasTitle(Display *display, Window window, const std::string &title)
{
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value)
        return false;
    const bool same = std::string(reinterpret_cast<char *>(property.value), property.nitems) == title;
    XFree(property.value);
    return same;
}

Window FindMappedWindow(Display *display, const std::string &title)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && HasTitle(display, children[i], title))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// The exit code of a child that ended, or -1 while it runs.
int EndedChild(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int KillChild(pid_t child, int code)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *pressed = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--press") == 0) {
        pressed = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: close-window [--press KEYSYM] TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close-window: no X display\n");
        return 2;
    }
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror("close-window: cannot start the program");
        return 2;
    }

    Window window = 0;
    for (const auto limit = Clock::now() + WindowLimit; !window; std::this_thread::sleep_for(PollInterval)) {
        const int ended = EndedChild(child);
        if (ended >= 0) {
            std::fprintf(stderr, "close-window: the program ended (%d) before its window appeared\n", ended);
            return 125;
        }
        if (Clock::now() > limit) {
            std::fprintf(stderr, "close-window: no window titled \"%s\" appeared\n", title.c_str());
            return KillChild(child, 125);
        }
        window = FindMappedWindow(display, title);
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    std::printf("mapped %dx%d\n", attributes.width, attributes.height);
    std::fflush(stdout);
    if (pressed) {
        if (!PressKey(display, window, XStringToKeysym(pressed))) {
            std::fprintf(stderr, "close-window: no key for \"%s\"\n", pressed);
            return KillChild(child, 2);
        }
        std::printf("pressed\n");
        std::fflush(stdout);
        char line[256];
        if (!std::fgets(line, sizeof line, stdin))
            std::fprintf(stderr, "close-window: standard input ended; closing the window now\n");
    }

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XFlush(display);

    for (const auto limit = Clock::now() + ExitLimit;; std::this_thread::sleep_for(PollInterval)) {
        const int ended = EndedChild(child);
        if (ended >= 0) {
            XCloseDisplay(display);
            return ended;
        }
        if (Clock::now() > limit) {
            std::fprintf(stderr, "close-window: the program did not end after the close request\n");
            return KillChild(child, 124);
        }
    }
}
