// close-window [--press KEY]... [--box BOXTITLE] TITLE PROGRAM [ARGUMENTS...]
// Starts PROGRAM on the X display of $DISPLAY, waits until a top-level window titled TITLE is
// mapped, prints "mapped <width>x<height>+<x>+<y>", asks the window to close as a window manager
// does (WM_DELETE_WINDOW) and exits with the program's exit code. Exit code 125 when the window
// never appeared, 124 when the program did not end after the request; the program is killed then.
// With --press, the key KEY (an X keysym name such as Return, "Shift+" before it for Shift held)
// is first pressed and released in the window, each in the order given, and "pressed" printed.
// Without --box, the close request then waits for a line on standard input. With --box, it waits
// for a window titled BOXTITLE, prints "box <width>x<height>+<x>+<y>", sends the close request
// while that box is up, and after a moment presses Return in the box.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/support/XKeyPress.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
// Safety limits only: a healthy start takes a fraction of them.
constexpr auto WindowLimit = std::chrono::seconds(90);
constexpr auto ExitLimit = std::chrono::seconds(60);
constexpr auto PollInterval = std::chrono::milliseconds(50);
constexpr auto BoxAnswerDelay = std::chrono::milliseconds(500);
constexpr auto FocusDelay = std::chrono::milliseconds(300);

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

// The window's size and its place on the screen.
void PrintGeometry(Display *display, Window window, const char *what)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::printf("%s %dx%d+%d+%d\n", what, attributes.width, attributes.height, x, y);
    std::fflush(stdout);
}

int KillChild(pid_t child, int code)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return code;
}

// The mapped top-level window titled `title`, or 0 when the program ended (it has been waited
// for) or none appeared in time (it has been killed).
Window WaitForWindow(Display *display, pid_t child, const std::string &title)
{
    for (const auto limit = Clock::now() + WindowLimit;; std::this_thread::sleep_for(PollInterval)) {
        const int ended = EndedChild(child);
        if (ended >= 0) {
            std::fprintf(stderr, "close-window: the program ended (%d) before a window titled \"%s\" appeared\n", ended,
                         title.c_str());
            return 0;
        }
        if (Clock::now() > limit) {
            std::fprintf(stderr, "close-window: no window titled \"%s\" appeared\n", title.c_str());
            KillChild(child, 0);
            return 0;
        }
        if (const Window window = FindMappedWindow(display, title))
            return window;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<std::string> presses;
    const char *box = nullptr;
    while (argc >= 3 && (std::strcmp(argv[1], "--press") == 0 || std::strcmp(argv[1], "--box") == 0)) {
        if (std::strcmp(argv[1], "--press") == 0)
            presses.emplace_back(argv[2]);
        else
            box = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: close-window [--press KEY]... [--box BOXTITLE] TITLE PROGRAM [ARGUMENTS...]\n");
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

    Window window = WaitForWindow(display, child, title);
    if (!window)
        return 125;
    PrintGeometry(display, window, "mapped");
    if (!presses.empty()) {
        // With no window manager to do it: the window takes the keyboard, as a clicked one does,
        // and has a moment to become the active window.
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(FocusDelay);
    }
    for (const std::string &press : presses) {
        const bool shift = press.rfind("Shift+", 0) == 0;
        const std::string name = shift ? press.substr(6) : press;
        if (!PressKey(display, window, XStringToKeysym(name.c_str()), shift ? ShiftMask : 0)) {
            std::fprintf(stderr, "close-window: no key for \"%s\"\n", press.c_str());
            return KillChild(child, 2);
        }
    }
    if (!presses.empty()) {
        std::printf("pressed\n");
        std::fflush(stdout);
    }
    Window boxWindow = 0;
    if (box) {
        boxWindow = WaitForWindow(display, child, box);
        if (!boxWindow)
            return 125;
        PrintGeometry(display, boxWindow, "box");
    } else if (!presses.empty()) {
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
    if (boxWindow) {
        // The request has reached the program and the box is still up; then the user answers it.
        std::this_thread::sleep_for(BoxAnswerDelay);
        PressKey(display, boxWindow, XK_Return);
    }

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
