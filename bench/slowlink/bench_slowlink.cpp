// "Obtener datos de una ciudad" on a slow link: the real main window on a private X server
// (Xvfb) talks to the loopback service through a delaying proxy on 127.0.0.1 that holds each
// connection's set-up for one round trip and each piece of data for half a round trip each way
// (100 ms a round trip unless given). Clicked as a user does, each run is timed from the click
// until the window has painted what the command changed, and its connections, requests and the
// requests in flight together at most are counted at the proxy. Warm: the icons in the cache
// and the connections of the run before kept. Cold: the icon folder emptied and every
// connection closed first, so the click sets up its connections again and fetches the icons it
// shows: four of them (the others left in the cache), and every one (the recorded answers show
// eight). The times are given as ratios to one warm "Datos de próximas horas" (one request) in
// the same run. The goals at a 100 ms round trip: warm city data within 1.3x one request, cold
// with four new icons within 4.5x.
//
// Usage: bench_slowlink [rounds [round-trip-ms]]      (default 7 rounds of each, 100 ms)

#include "bench/slowlink/DelayingProxy.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStatistics.h"
#include "bench/support/LoopbackServer.h"
#include "bench/support/PaintedWindow.h"

#include "app/window/UMain.h"
#include "tests/support/FormReader.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TKind {
    const char *name;
    const char *button;
    int newIcons; // icons taken out of the cache before the click (-1: all), connections closed; 0: warm
    std::vector<double> ratios;
    std::vector<double> times;
    TDelayingProxy::TCounts counts;
};

} // namespace

int Run(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    const int roundTripMs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    TPaintedApplication application(argv[0]);
    const auto UntilPainted = [&application](TBenchClock::time_point start) { return application.UntilPainted(start); };

    TLoopbackServer server({
        {"/data/2.5/find", {"application/json; charset=utf-8", Fixture("find_valencia_es.json")}},
        {"/data/2.5/forecast", {"application/json; charset=utf-8", Fixture("forecast_madrid_es_40.json")}},
        {"/img/w/", {"image/png", IconPng()}},
    });
    const QUrl serverUrl(QString::fromStdString(server.BaseUrl()));
    TDelayingProxy proxy(quint16(serverUrl.port()), std::chrono::milliseconds(roundTripMs));

    QTemporaryDir iconFolder;
    if (!iconFolder.isValid())
        return 1;
    TWindowUnderTest window(proxy.BaseUrl(), iconFolder.path());
    TForm1 &form = window.form;
    form.move(0, 0);
    UntilPainted(TBenchClock::now());

    // What the first run that did not show its 16 hours, or showed a box, left.
    QString unfilled;
    const auto click = [&](const char *button, int newIcons) {
        if (newIcons != 0) {
            const QStringList files = QDir(iconFolder.path()).entryList(QDir::Files, QDir::Name);
            for (qsizetype i = 0; i < files.size() && (newIcons < 0 || i < newIcons); ++i)
                QFile::remove(QDir(iconFolder.path()).filePath(files.at(i)));
            proxy.CloseAll();
        }
        auto *pushButton = form.findChild<QPushButton *>(QString::fromLatin1(button));
        // The proxy has closed what it was told to before the click.
        UntilPainted(TBenchClock::now());
        proxy.ResetCounts();
        const auto start = TBenchClock::now();
        pushButton->click();
        const double ms = UntilPainted(start);
        if (unfilled.isEmpty() && (HourFrames(form).size() != 16 || !window.dialogs.boxes.isEmpty())) {
            unfilled = QStringLiteral("%1: %2 hours").arg(QString::fromLatin1(button)).arg(HourFrames(form).size());
            for (const auto &box : std::as_const(window.dialogs.boxes))
                unfilled += QStringLiteral("; box \"%1\"").arg(box.text);
        }
        return ms;
    };
    // Connections and icons in place for the first warm runs.
    click("Button2", 0);
    click("btnProxHoras", 0);

    std::vector<TKind> kinds{{"one warm request (Datos de pr\u00F3ximas horas)", "btnProxHoras", 0, {}, {}, {}},
                             {"city data, warm", "Button2", 0, {}, {}, {}},
                             {"city data, cold, 4 new icons", "Button2", 4, {}, {}, {}},
                             {"city data, cold, every icon new", "Button2", -1, {}, {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        // The warm ones first, on the connections the run before left; the cold one last.
        const double single = click(kinds[0].button, 0);
        kinds[0].counts = proxy.Counts();
        kinds[0].times.push_back(single);
        kinds[0].ratios.push_back(1.0);
        for (std::size_t k = 1; k < kinds.size(); ++k) {
            const double ms = click(kinds[k].button, kinds[k].newIcons);
            kinds[k].counts = proxy.Counts();
            kinds[k].times.push_back(ms);
            kinds[k].ratios.push_back(ms / single);
        }
    }
    if (!unfilled.isEmpty()) {
        std::fprintf(stderr, "a run did not show its 16 hours, or showed a box (%s)\n", qPrintable(unfilled));
        return 1;
    }

    std::printf("the real window on Xvfb through a delaying proxy on 127.0.0.1: %d ms a round trip, the\n"
                "connection's set-up one round trip, each piece half of one each way; %d runs of each,\n"
                "from the click until painted; medians (p10-p90); ratio: over the warm single request of\n"
                "the same round; counts at the proxy in the last run\n",
                roundTripMs, rounds);
    std::printf("%-46s %22s %22s %6s %9s %10s\n", "case", "time", "ratio", "conns", "requests", "together");
    for (const TKind &kind : kinds)
        std::printf("%-46s %8.1f ms (%5.1f-%5.1f) %7.2fx (%4.2f-%4.2f) %6d %9d %10d\n", kind.name, Median(kind.times),
                    Percentile(kind.times, 0.1), Percentile(kind.times, 0.9), Median(kind.ratios),
                    Percentile(kind.ratios, 0.1), Percentile(kind.ratios, 0.9), kind.counts.connections,
                    kind.counts.requests, kind.counts.mostInFlight);
    const double warm = Median(kinds[1].ratios);
    const double cold = Median(kinds[2].ratios);
    std::printf("goals: warm city data <= 1.3x one request: %s (%.2fx); cold city data with 4 new icons <= 4.5x one "
                "request: %s (%.2fx)\n",
                warm <= 1.3 ? "met" : "NOT met", warm, cold <= 4.5 ? "met" : "NOT met", cold);
    return 0;
}

int main(int argc, char **argv)
{
    return RunBenchmark("bench_slowlink", argc, argv, Run);
}
