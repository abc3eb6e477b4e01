// Painting while Brisora waits for an answer. The real program runs on a private X server (Xvfb,
// no window manager) against a loopback server that holds every answer back for 5 s. Again and
// again a window of another program is mapped over part of Brisora's window and unmapped; each
// unmap exposes that part, and the time from the unmap until Brisora has painted all of it again
// (X DAMAGE on its window) is one repaint. Repaints are timed with the window idle and while it
// waits for the answer to "Obtener tiempo actual (Lat/Lon)" (Alt+A). The exposures come at random
// moments: the other window stays mapped for a random time, and after each repaint a random time
// passes before the next exposure, so that they fall anywhere in the program's turns of waiting
// (at most 10 ms each) rather than in step with them. Printed: the repaints' median and p10-p90
// spread, the longest of them, and the longest time between two paints of the window during the
// waits, exposures going on all the while. The goal: no repaint while waiting, and no gap between
// paints, of 50 ms or more.
//
// Usage: bench_waitpaint [waits [program]]
//   waits    waits of 5 s each (default 3)
//   program  the program measured instead of Brisora (an earlier build, say)

#include "bench/support/BenchStatistics.h"
#include "bench/support/LoopbackServer.h"
#include "bench/support/PrivateDisplay.h"
#include "tests/support/XKeyPress.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = TBenchClock;
using std::chrono::milliseconds;

constexpr auto AnswerDelay = std::chrono::seconds(5);
// The exposures of a wait stop this long before its answer is due.
constexpr auto WaitMargin = milliseconds(200);
constexpr int IdleExposures = 40;
// How long the other window stays over Brisora's before it is unmapped again, and the pause after
// a repaint before the next exposure: each a random time, in microseconds, up to these.
constexpr int MaxCoveredMicroseconds = 6000;
constexpr int MaxPauseMicroseconds = 10000;
// An exposure not repainted by then counts with this time.
constexpr auto RepaintLimit = milliseconds(2000);
constexpr auto StartLimit = std::chrono::seconds(60);
constexpr double GoalMs = 50;
// The part of the window covered and exposed: the chart, the panel and the top of the pages.
constexpr int CoverX = 100, CoverY = 150, CoverWidth = 300, CoverHeight = 250;

std::vector<pid_t> gChildren;

void StopChildren()
{
    for (auto it = gChildren.rbegin(); it != gChildren.rend(); ++it) {
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    gChildren.clear();
}

[[noreturn]] void Fail(const std::string &text)
{
    std::fprintf(stderr, "bench_waitpaint: %s\n", text.c_str());
    StopChildren();
    std::exit(1);
}

pid_t Spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    int error = 0;
    const pid_t pid = SpawnProgram(arguments, environment, error);
    if (pid < 0)
        Fail("cannot start " + arguments[0] + ": " + std::strerror(error));
    gChildren.push_back(pid);
    return pid;
}

std::string ReadFile(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Fail(std::string("cannot read ") + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Brisora's top-level window and every paint into it.
class TWindowWatch {
public:
    explicit TWindowWatch(Display *display) : FDisplay(display), FRoot(DefaultRootWindow(display))
    {
        int error = 0;
        if (!XDamageQueryExtension(FDisplay, &FDamageEvent, &error))
            Fail("the X server has no DAMAGE extension");
        XSelectInput(FDisplay, FRoot, SubstructureNotifyMask);
        XSync(FDisplay, False);
    }

    Window Handle() const { return FWindow; }
    const std::vector<Clock::time_point> &Paints() const { return FPaints; }

    // Until the first top-level window of `pid`'s program is mapped and painted whole.
    void WaitForWindow(pid_t pid)
    {
        const auto limit = Clock::now() + StartLimit;
        while (!FPaintedWhole) {
            if (Clock::now() > limit)
                Fail("no window was mapped and painted within the time limit");
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                Fail("Brisora ended before its window was painted");
            ReadEvents(Clock::now() + milliseconds(100));
        }
    }

    // Reads events until `deadline`, or until the paints since `since` cover `area` (window
    // coordinates); gives the time of the paint that completed it.
    std::optional<Clock::time_point> WaitForPaint(const XRectangle &area, Clock::time_point deadline)
    {
        FWanted = XCreateRegion();
        XUnionRectWithRegion(const_cast<XRectangle *>(&area), FWanted, FWanted);
        XDestroyRegion(FPaintedSince);
        FPaintedSince = XCreateRegion();
        FCovered.reset();
        while (!FCovered && Clock::now() < deadline)
            ReadEvents(deadline);
        XDestroyRegion(FWanted);
        FWanted = nullptr;
        return FCovered;
    }

    // Reads events until `deadline`.
    void Idle(Clock::time_point deadline)
    {
        while (Clock::now() < deadline)
            ReadEvents(deadline);
    }

    ~TWindowWatch()
    {
        if (FWanted)
            XDestroyRegion(FWanted);
        if (FPaintedSince)
            XDestroyRegion(FPaintedSince);
        if (FFirstPaint)
            XDestroyRegion(FFirstPaint);
    }
    TWindowWatch(const TWindowWatch &) = delete;
    TWindowWatch &operator=(const TWindowWatch &) = delete;

private:
    // Handles the events that have come, waiting for one until `deadline` when none has.
    void ReadEvents(Clock::time_point deadline)
    {
        if (!XPending(FDisplay)) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
            poll(&p, 1, int(std::min<long long>(left, 50)));
        }
        while (XPending(FDisplay)) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            Handle(event);
        }
    }

    void Handle(XEvent &event)
    {
        if (event.type == CreateNotify && event.xcreatewindow.parent == FRoot && !event.xcreatewindow.override_redirect
            && !FWindow) {
            // Watched from its creation, before anything can be drawn into it; the program makes
            // windows that never show, too.
            FCreated.push_back(event.xcreatewindow.window);
            XDamageCreate(FDisplay, event.xcreatewindow.window, XDamageReportRawRectangles);
            XFlush(FDisplay);
        } else if (event.type == MapNotify && event.xmap.event == FRoot && !FWindow
                   && std::find(FCreated.begin(), FCreated.end(), event.xmap.window) != FCreated.end()) {
            FWindow = event.xmap.window;
            XWindowAttributes attributes{};
            XGetWindowAttributes(FDisplay, FWindow, &attributes);
            FWidth = attributes.width;
            FHeight = attributes.height;
            FFirstPaint = XCreateRegion();
        } else if (event.type == FDamageEvent + XDamageNotify) {
            const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&event);
            if (!FWindow || damage->drawable != FWindow)
                return;
            const auto now = Clock::now();
            FPaints.push_back(now);
            XRectangle area = damage->area;
            if (!FPaintedWhole) {
                XUnionRectWithRegion(&area, FFirstPaint, FFirstPaint);
                FPaintedWhole = XRectInRegion(FFirstPaint, 0, 0, unsigned(FWidth), unsigned(FHeight)) == RectangleIn;
            }
            if (FWanted && !FCovered) {
                XUnionRectWithRegion(&area, FPaintedSince, FPaintedSince);
                Region left = XCreateRegion();
                XSubtractRegion(FWanted, FPaintedSince, left);
                if (XEmptyRegion(left))
                    FCovered = now;
                XDestroyRegion(left);
            }
        }
    }

    Display *FDisplay;
    Window FRoot;
    int FDamageEvent = 0;
    std::vector<Window> FCreated;
    Window FWindow = 0;
    int FWidth = 0, FHeight = 0;
    bool FPaintedWhole = false;
    Region FFirstPaint = nullptr;
    Region FWanted = nullptr;
    Region FPaintedSince = XCreateRegion();
    std::optional<Clock::time_point> FCovered;
    std::vector<Clock::time_point> FPaints;
};

// Another program's window over part of Brisora's, mapped and unmapped on request.
class TCover {
public:
    TCover(Display *display, Window over) : FDisplay(display)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(FDisplay, over, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(FDisplay, DefaultScreen(FDisplay));
        FWindow = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), x + CoverX, y + CoverY, CoverWidth, CoverHeight,
                                0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                &attributes);
    }
    ~TCover() { XDestroyWindow(FDisplay, FWindow); }
    TCover(const TCover &) = delete;
    TCover &operator=(const TCover &) = delete;

    void Map()
    {
        XMapRaised(FDisplay, FWindow);
        XSync(FDisplay, False);
    }
    // The time at which the X server had unmapped it.
    Clock::time_point Unmap()
    {
        XUnmapWindow(FDisplay, FWindow);
        XSync(FDisplay, False);
        return Clock::now();
    }

private:
    Display *FDisplay;
    Window FWindow = 0;
};

struct TExposures {
    std::vector<double> repaintMs;
    int notRepainted = 0;
};

// The random times of the exposures.
std::mt19937 &RandomTimes()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

std::chrono::microseconds RandomTime(int maxMicroseconds)
{
    return std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicroseconds)(RandomTimes()));
}

// One exposure after a random pause: covered for a random time, uncovered, and the time until the
// uncovered part is painted again.
void ExposeOnce(TWindowWatch &watch, TCover &cover, TExposures &into)
{
    watch.Idle(Clock::now() + RandomTime(MaxPauseMicroseconds));
    cover.Map();
    watch.Idle(Clock::now() + RandomTime(MaxCoveredMicroseconds));
    const auto exposed = cover.Unmap();
    const XRectangle area{CoverX, CoverY, CoverWidth, CoverHeight};
    const std::optional<Clock::time_point> painted = watch.WaitForPaint(area, exposed + RepaintLimit);
    if (painted) {
        into.repaintMs.push_back(Milliseconds(*painted - exposed));
    } else {
        into.repaintMs.push_back(Milliseconds(RepaintLimit));
        ++into.notRepainted;
    }
}

// The longest time between two paints, or from `from` to the first, within [from, to].
double LongestGap(const std::vector<Clock::time_point> &paints, Clock::time_point from, Clock::time_point to)
{
    double longest = 0;
    Clock::time_point last = from;
    for (const Clock::time_point paint : paints) {
        if (paint < from || paint > to)
            continue;
        longest = std::max(longest, Milliseconds(paint - last));
        last = paint;
    }
    return std::max(longest, Milliseconds(to - last));
}

void PrintRow(const char *name, const TExposures &exposures)
{
    const std::vector<double> &t = exposures.repaintMs;
    std::printf("%-36s %7.1f ms (%4.1f-%4.1f) %7.1f ms %6zu\n", name, Median(t), Percentile(t, 0.1),
                Percentile(t, 0.9), t.empty() ? 0.0 : *std::max_element(t.begin(), t.end()), t.size());
}

} // namespace

int main(int argc, char **argv)
{
    const int waits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string program = argc > 2 ? argv[2] : BRISORA_EXE;
    signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        signal(sig, [](int) { Fail("interrupted"); });

    pid_t xvfb = -1;
    std::string displayName, problem;
    Display *display = OpenPrivateDisplay("1024x768x24", xvfb, displayName, problem);
    if (xvfb > 0)
        gChildren.push_back(xvfb);
    if (!display)
        Fail(problem);

    TLoopbackServer server({{"/", {"application/json; charset=utf-8", ReadFile(WEATHER_ANSWER_FILE)}}});
    server.SetAnswerDelay(AnswerDelay);

    char configHome[] = "/tmp/bench-waitpaint-XXXXXX";
    if (!mkdtemp(configHome))
        Fail("cannot make a configuration folder");
    const std::vector<std::string> environment = BrisoraEnvironment(displayName, configHome, server.BaseUrl());

    TExposures idle, waiting;
    double longestGap = 0;
    {
        TWindowWatch watch(display);
        const pid_t brisora = Spawn({program}, environment);
        watch.WaitForWindow(brisora);
        // With no window manager to do it: the window becomes the active one, whose shortcuts work.
        XSetInputFocus(display, watch.Handle(), RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        watch.Idle(Clock::now() + milliseconds(500));
        TCover cover(display, watch.Handle());

        for (int i = 0; i < IdleExposures; ++i)
            ExposeOnce(watch, cover, idle);

        for (int wait = 0; wait < waits; ++wait) {
            const int requestsBefore = server.RequestCount();
            PressKey(display, watch.Handle(), XK_a, Mod1Mask); // Alt+A
            const auto asked = Clock::now();
            while (server.RequestCount() == requestsBefore) {
                if (Clock::now() - asked > std::chrono::seconds(10))
                    Fail("Alt+A made no request");
                watch.Idle(Clock::now() + milliseconds(1));
            }
            const auto requested = Clock::now();
            const auto stop = requested + AnswerDelay - WaitMargin;
            while (Clock::now() < stop)
                ExposeOnce(watch, cover, waiting);
            longestGap = std::max(longestGap, LongestGap(watch.Paints(), requested, Clock::now()));
            // The answer, then a moment for the window to show it.
            watch.Idle(requested + AnswerDelay + milliseconds(500));
        }
    }

    XCloseDisplay(display);
    StopChildren();
    rmdir(configHome);

    std::printf("repaint of a %d x %d part of the window exposed by unmapping another window over it,\n", CoverWidth,
                CoverHeight);
    std::printf("Brisora on Xvfb %s, no window manager, X DAMAGE on its window; the loopback service\n",
                displayName.c_str());
    std::printf("holds each answer back %lld s; %d waits for Alt+A's answer\n",
                static_cast<long long>(AnswerDelay.count()), waits);
    std::printf("exposed at random moments: covered 0-%d ms, then a pause of 0-%d ms after each repaint\n",
                MaxCoveredMicroseconds / 1000, MaxPauseMicroseconds / 1000);
    std::printf("%-36s %23s %10s %6s\n", "", "median (p10-p90)", "longest", "count");
    PrintRow("repaint, window idle", idle);
    PrintRow("repaint, while the answer is awaited", waiting);
    std::printf("%-36s %7.1f ms\n", "longest gap between paints, waiting", longestGap);
    std::printf("exposures not repainted within %lld ms: %d idle, %d waiting\n",
                static_cast<long long>(RepaintLimit.count()), idle.notRepainted, waiting.notRepainted);
    const double worstRepaint = waiting.repaintMs.empty() ? 0 : *std::max_element(waiting.repaintMs.begin(), waiting.repaintMs.end());
    std::printf("goals: longest repaint while waiting < %.0f ms: %s (%.1f ms); longest gap between paints while "
                "waiting < %.0f ms: %s (%.1f ms)\n",
                GoalMs, worstRepaint < GoalMs ? "met" : "NOT MET", worstRepaint, GoalMs,
                longestGap < GoalMs ? "met" : "NOT MET", longestGap);
    return 0;
}
