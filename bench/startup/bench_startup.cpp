// Start-up of Brisora against a floor: from the exec of a program on a private X server (Xvfb,
// no window manager) until its top-level window is mapped and then painted whole, and the
// program's peak resident memory a short while after that.
//
// Two floors: the window floor (startup-window-floor), a plain Qt window that shows what
// Brisora's window shows when it opens (the same controls, texts, fonts, pictures and chart) in
// the platform's own look, with none of the program's code; and startup-floor, a bare Qt window
// of the same size holding one chart view with a 16-point line. Brisora runs with its start skin
// against the sample service (start-up makes no request). Runs rotate among the programs; the
// ratios are paired, Brisora's figure over a floor's in the same turn, printed as their median
// with the p10-p90 spread. The goals: painted within 1.15x the window floor and 1.3x the floor.
//
// "Painted" is the moment the damage the program has drawn into its window since it was mapped
// covers the whole window (X DAMAGE extension). Without the extension the window is read back
// until it shows something other than the black it starts with.
//
// Usage: bench_startup [runs [program floor]]
//   runs     runs of each program, after 2 warm-up runs (default 30)
//   program  the program measured instead of Brisora, floor the one it is compared to; the
//            window floor is then left out

#include "bench/support/BenchStatistics.h"
#include "bench/support/PrivateDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef BRISORA_HAVE_XDAMAGE
#include <X11/extensions/Xdamage.h>
#endif

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DesignWidth = 546;
constexpr int DesignHeight = 671;
constexpr int WarmUpRuns = 2;
// How long the program keeps running after its first whole paint before its memory is read.
constexpr auto SettleTime = std::chrono::milliseconds(300);
constexpr auto RunLimit = std::chrono::seconds(60);

// The helpers this benchmark started and the folder it made, gone however it ends.
std::vector<pid_t> gHelpers;
std::string gConfigHome;

void StopHelpers()
{
    for (auto it = gHelpers.rbegin(); it != gHelpers.rend(); ++it) {
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    gHelpers.clear();
    if (!gConfigHome.empty())
        rmdir(gConfigHome.c_str());
}

[[noreturn]] void Fail(const std::string &text)
{
    std::fprintf(stderr, "bench_startup: %s\n", text.c_str());
    StopHelpers();
    std::exit(1);
}

pid_t Spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
            int stdoutFd = -1)
{
    int error = 0;
    const pid_t pid = SpawnProgram(arguments, environment, error, stdoutFd);
    if (pid < 0)
        Fail("cannot start " + arguments[0] + ": " + std::strerror(error));
    return pid;
}

// Reads from the pipe until the text so far contains `marker` followed by a line end; returns
// what followed the marker on that line.
std::string ReadAfter(int fd, const std::string &marker)
{
    std::string text;
    char buffer[256];
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < limit) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        const size_t at = text.find(marker);
        if (at != std::string::npos) {
            const size_t end = text.find('\n', at);
            if (end != std::string::npos)
                return text.substr(at + marker.size(), end - at - marker.size());
        }
    }
    return {};
}

long StatusKilobytes(pid_t pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

struct TRun {
    double mapMs = 0;
    double paintMs = 0;
    long peakKb = 0;
    int width = 0, height = 0;
    int colours = 0; // distinct colours in the window after settling (first measured run only)
};

class TDriver {
public:
    TDriver(Display *display, std::vector<std::string> environment)
        : FDisplay(display), FRoot(DefaultRootWindow(display)), FEnvironment(std::move(environment))
    {
        XSelectInput(FDisplay, FRoot, SubstructureNotifyMask);
#ifdef BRISORA_HAVE_XDAMAGE
        int error = 0;
        FHaveDamage = XDamageQueryExtension(FDisplay, &FDamageEvent, &error);
#endif
        XSync(FDisplay, False);
    }

    bool HaveDamage() const { return FHaveDamage; }

    TRun Measure(const std::string &program, bool countColours)
    {
        Drain();
        TRun run;
        const auto start = Clock::now();
        const pid_t pid = Spawn({program}, FEnvironment);

        std::set<Window> created;
        Window window = 0;
        Region painted = XCreateRegion();
        Clock::time_point mapped{}, done{};
        while (done == Clock::time_point{}) {
            if (Clock::now() - start > RunLimit) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                Fail(program + ": no whole paint of a window within the time limit");
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                Fail(program + " ended before its window was painted");
            if (!XPending(FDisplay)) {
                if (window && !FHaveDamage && ShowsSomething(window, run.width, run.height)) {
                    done = Clock::now();
                    break;
                }
                pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
                poll(&p, 1, window && !FHaveDamage ? 1 : 100);
                continue;
            }
            XEvent event;
            XNextEvent(FDisplay, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == FRoot
                && !event.xcreatewindow.override_redirect) {
                created.insert(event.xcreatewindow.window);
#ifdef BRISORA_HAVE_XDAMAGE
                // Watched from its creation, before anything can be drawn into it.
                if (FHaveDamage) {
                    XDamageCreate(FDisplay, event.xcreatewindow.window, XDamageReportRawRectangles);
                    XFlush(FDisplay);
                }
#endif
            } else if (event.type == MapNotify && event.xmap.event == FRoot && !window
                       && created.count(event.xmap.window)) {
                mapped = Clock::now();
                window = event.xmap.window;
                XWindowAttributes attributes{};
                XGetWindowAttributes(FDisplay, window, &attributes);
                run.width = attributes.width;
                run.height = attributes.height;
            }
#ifdef BRISORA_HAVE_XDAMAGE
            else if (FHaveDamage && event.type == FDamageEvent + XDamageNotify) {
                const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&event);
                if (window && damage->drawable == window) {
                    XRectangle area = damage->area;
                    XUnionRectWithRegion(&area, painted, painted);
                    if (XRectInRegion(painted, 0, 0, unsigned(run.width), unsigned(run.height)) == RectangleIn)
                        done = Clock::now();
                }
            }
#endif
        }
        XDestroyRegion(painted);
        run.mapMs = Milliseconds(mapped - start);
        run.paintMs = Milliseconds(done - start);

        // Let it finish what follows the first paint, then read its peak.
        const auto settleEnd = Clock::now() + SettleTime;
        while (Clock::now() < settleEnd) {
            Drain();
            usleep(10000);
        }
        if (countColours)
            run.colours = DistinctColours(window, run.width, run.height);
        run.peakKb = StatusKilobytes(pid, "VmHWM");
        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (run.peakKb < 0)
            run.peakKb = usage.ru_maxrss;
        Drain();
        return run;
    }

private:
    void Drain()
    {
        XSync(FDisplay, False);
        while (XPending(FDisplay)) {
            XEvent event;
            XNextEvent(FDisplay, &event);
        }
    }

    // True once a window reads back as anything other than the black it starts out with.
    bool ShowsSomething(Window window, int width, int height)
    {
        XImage *image = XGetImage(FDisplay, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        long lit = 0;
        for (int y = 0; y < height; y += 4)
            for (int x = 0; x < width; x += 4)
                lit += (XGetPixel(image, x, y) & 0xffffff) != 0;
        XDestroyImage(image);
        const long samples = long((width + 3) / 4) * ((height + 3) / 4);
        return lit * 10 >= samples * 9;
    }

    int DistinctColours(Window window, int width, int height)
    {
        XImage *image = XGetImage(FDisplay, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                colours.insert(XGetPixel(image, x, y) & 0xffffff);
        XDestroyImage(image);
        return int(colours.size());
    }

    Display *FDisplay;
    Window FRoot;
    std::vector<std::string> FEnvironment;
    bool FHaveDamage = false;
    int FDamageEvent = 0;
};

struct TSeries {
    std::vector<double> map, paint, peak;
    int width = 0, height = 0, colours = 0;
    void Add(const TRun &run)
    {
        map.push_back(run.mapMs);
        paint.push_back(run.paintMs);
        peak.push_back(double(run.peakKb));
        width = run.width;
        height = run.height;
        colours = std::max(colours, run.colours);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const std::string brisora = argc > 3 ? argv[2] : BRISORA_EXE;
    const std::string floor = argc > 3 ? argv[3] : STARTUP_FLOOR_EXE;
    signal(SIGPIPE, SIG_IGN);
    // Interrupted by the user: the helpers go too.
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        signal(sig, [](int) { Fail("interrupted"); });

    // A private X server on a free display, which it picks and reports itself.
    pid_t xvfb = -1;
    std::string displayName, problem;
    Display *display = OpenPrivateDisplay("1280x1024x24", xvfb, displayName, problem);
    if (xvfb > 0)
        gHelpers.push_back(xvfb);
    if (!display)
        Fail(problem);

    // The sample service, so that the program has a service to name; start-up asks it nothing.
    int servicePipe[2];
    if (pipe(servicePipe) != 0)
        Fail("pipe");
    const pid_t service = Spawn({SAMPLE_SERVICE_EXE}, ProcessEnvironment(), servicePipe[1]);
    gHelpers.push_back(service);
    close(servicePipe[1]);
    const std::string port = ReadAfter(servicePipe[0], "listening on http://127.0.0.1:");
    if (port.empty())
        Fail("the sample service did not report its address");
    const std::string serviceUrl = "http://127.0.0.1:" + port;

    char configHome[] = "/tmp/bench-startup-XXXXXX";
    if (!mkdtemp(configHome))
        Fail("cannot make a configuration folder");
    gConfigHome = configHome;

    const std::vector<std::string> environment = BrisoraEnvironment(displayName, configHome, serviceUrl);

    TDriver driver(display, environment);
    struct TProgram {
        std::string path;
        TSeries series;
    };
    std::vector<TProgram> programs{{brisora, {}}, {floor, {}}};
    if (argc <= 3)
        programs.push_back({STARTUP_WINDOW_FLOOR_EXE, {}});
    for (int run = 0; run < WarmUpRuns + runs; ++run) {
        const bool measured = run >= WarmUpRuns;
        const bool first = run == WarmUpRuns;
        // Each run starts with the next program in turn, so that none always follows the same one.
        for (size_t i = 0; i < programs.size(); ++i) {
            TProgram &program = programs[(size_t(run) + i) % programs.size()];
            const TRun result = driver.Measure(program.path, first);
            if (measured)
                program.series.Add(result);
        }
    }
    const TSeries &ours = programs[0].series;
    const TSeries &base = programs[1].series;
    const TSeries *window = programs.size() > 2 ? &programs[2].series : nullptr;

    XCloseDisplay(display);
    StopHelpers();

    std::printf("start-up from exec to the top-level window mapped and painted whole, Xvfb %s, no window manager\n",
                displayName.c_str());
    std::printf("painted = %s; %d runs of each program, in turn, after %d warm-up runs;\n",
                driver.HaveDamage() ? "damage covers the whole window (X DAMAGE)" : "window reads back lit (no X DAMAGE)",
                runs, WarmUpRuns);
    std::printf("medians (p10-p90); paired: Brisora's figure over the other program's in the same turn, median\n");
    std::printf("(p10-p90) of those ratios\n");
    std::printf("%-22s %22s %22s %20s", "", "Brisora", "floor", "paired ratio");
    if (window)
        std::printf(" %22s %20s", "window floor", "paired ratio");
    std::printf("\n%-22s %22s %22s %20s", "window size",
                (std::to_string(ours.width) + " x " + std::to_string(ours.height)).c_str(),
                (std::to_string(base.width) + " x " + std::to_string(base.height)).c_str(), "");
    if (window)
        std::printf(" %22s", (std::to_string(window->width) + " x " + std::to_string(window->height)).c_str());
    std::printf("\n");
    // The ratio of each turn: the programs of one turn run one after the other, so a machine that
    // slows down and speeds up during the run disturbs the ratio less than the figures.
    const auto paired = [](const std::vector<double> &a, const std::vector<double> &b) {
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            ratios.push_back(a[i] / b[i]);
        return ratios;
    };
    const auto figure = [](const std::vector<double> &values, const char *unit) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %s (%.1f-%.1f)", Median(values), unit, Percentile(values, 0.1),
                      Percentile(values, 0.9));
        std::printf(" %22s", text);
    };
    const auto ratio = [](const std::vector<double> &ratios) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2fx (%.2f-%.2f)", Median(ratios), Percentile(ratios, 0.1),
                      Percentile(ratios, 0.9));
        std::printf(" %20s", text);
    };
    const auto row = [&](const char *name, const std::vector<double> &a, const std::vector<double> &b,
                         const std::vector<double> *c, const char *unit) {
        std::printf("%-22s", name);
        figure(a, unit);
        figure(b, unit);
        ratio(paired(a, b));
        if (c) {
            figure(*c, unit);
            ratio(paired(a, *c));
        }
        std::printf("\n");
    };
    row("mapped", ours.map, base.map, window ? &window->map : nullptr, "ms");
    row("mapped and painted", ours.paint, base.paint, window ? &window->paint : nullptr, "ms");
    const auto inMiB = [](const std::vector<double> &kb) {
        std::vector<double> mib;
        mib.reserve(kb.size());
        for (double value : kb)
            mib.push_back(value / 1024);
        return mib;
    };
    const std::vector<double> windowMb = window ? inMiB(window->peak) : std::vector<double>{};
    row("peak resident (VmHWM)", inMiB(ours.peak), inMiB(base.peak), window ? &windowMb : nullptr, "MiB");
    std::printf("%-22s %22d %22d %20s", "distinct colours shown", ours.colours, base.colours, "");
    if (window)
        std::printf(" %22d", window->colours);
    std::printf("\n");
    const auto goal = [&](const char *name, const std::vector<double> &a, const std::vector<double> &b,
                          double limit) {
        const std::vector<double> ratios = paired(a, b);
        std::printf("%s <= %.2fx: %s (%.2fx paired, p10-p90 %.2fx-%.2fx)", name, limit,
                    Median(ratios) <= limit ? "met" : "NOT MET", Median(ratios), Percentile(ratios, 0.1),
                    Percentile(ratios, 0.9));
    };
    std::printf("goals: ");
    if (window) {
        goal("painted against the window floor", ours.paint, window->paint, 1.15);
        std::printf("; ");
    }
    goal("painted against the floor", ours.paint, base.paint, 1.3);
    std::printf("; ");
    goal("peak resident against the floor", ours.peak, base.peak, 1.3);
    std::printf("\n");
    if (ours.width != DesignWidth || ours.height != DesignHeight)
        std::printf("note: Brisora's window is %dx%d, not the designed %dx%d\n", ours.width, ours.height, DesignWidth,
                    DesignHeight);
    return 0;
}
