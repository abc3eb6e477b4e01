// How the real main window's cost grows with the size of an answer: the next-hours command
// ("Datos de próximas horas") on forecasts of 40, 400 and 4000 steps and of 1 MB and 10 MB, and
// the city search ("Buscar ciudades") on lists of 10, 1000 and 10 000 cities, on a private X
// server (Xvfb), from the click until the window has painted what the command changed.
//
// The answers are the recorded forecast's steps and the recorded search's cities repeated, in the
// compact form the service sends. Each row runs in the same window against an in-process
// loopback server; the time of the program's own HTTP client fetching the same answer is
// measured beside it, so that the time from the answer's arrival to the painted window is the
// click minus the fetch. The memory of a row is measured in a process of its own, started afresh
// with the row's answer read whole from a file, so that neither the other rows nor the making of
// this one have grown its heap: its window shows a 40-step forecast first, then its peak resident
// memory during the row's click (VmHWM, reset before it) less what it held just before is what
// the answer cost, and its resident memory after the click less the same is what it keeps.
//
// "Painted": the event loop has run until two rounds in a row deliver no paint event to any
// widget, then QGuiApplication::sync has made the X server take what was drawn.
//
// Usage: bench_growth [runs]      (default 7 per row; the rows of 1 MB and more run 3 times)
//        bench_growth --peak ROW FILE   (one row's memory, in KiB, for the run above)

#include "bench/support/BenchMain.h"
#include "bench/support/BenchPrograms.h"
#include "bench/support/BenchStatistics.h"
#include "bench/support/LoopbackServer.h"
#include "bench/support/PaintedWindow.h"

#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "service/HttpClient.h"
#include "service/Settings.h"
#include "service/WeatherRequests.h"
#include "tests/support/FormReader.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A forecast of `steps` steps: the recorded ones over and over, three hours apart.
std::string Forecast(const nlohmann::json &recorded, size_t steps)
{
    nlohmann::json answer = recorded;
    const nlohmann::json &from = recorded["list"];
    nlohmann::json list = nlohmann::json::array();
    const int64_t start = from[0]["dt"].get<int64_t>();
    for (size_t i = 0; i < steps; ++i) {
        nlohmann::json step = from[i % from.size()];
        step["dt"] = start + int64_t(i) * 10800;
        list.push_back(std::move(step));
    }
    answer["cnt"] = steps;
    answer["list"] = std::move(list);
    return answer.dump();
}

// The number of steps that makes a forecast of about `bytes`.
size_t StepsFor(const nlohmann::json &recorded, size_t bytes)
{
    const size_t small = Forecast(recorded, 40).size();
    const size_t perStep = (Forecast(recorded, 80).size() - small) / 40;
    return (bytes - (small - 40 * perStep)) / perStep;
}

std::string CityList(const nlohmann::json &recorded, size_t cities)
{
    nlohmann::json answer = recorded;
    const nlohmann::json &from = recorded["list"];
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < cities; ++i)
        list.push_back(from[i % from.size()]);
    answer["count"] = cities;
    answer["list"] = std::move(list);
    return answer.dump();
}

// A line of /proc/self/status in kB.
long StatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// The kernel counts the peak resident memory afresh from here.
bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

struct TRow {
    std::string name;
    QString city; // the text in the city box that selects the answer
    std::string answer;
    bool forecast; // else a city search
    size_t entries;
};

// The rows without their answers.
std::vector<TRow> RowShapes()
{
    const nlohmann::json forecast = nlohmann::json::parse(Fixture("forecast_madrid_es_40.json"));
    std::vector<TRow> rows;
    for (size_t steps : {40, 400, 4000})
        rows.push_back({std::to_string(steps) + " steps", {}, {}, true, steps});
    for (size_t megabytes : {1, 10}) {
        const size_t steps = StepsFor(forecast, megabytes * 1000 * 1000);
        rows.push_back({std::to_string(megabytes) + " MB (" + std::to_string(steps) + " steps)", {}, {}, true, steps});
    }
    for (size_t count : {10, 1000, 10000})
        rows.push_back({std::to_string(count) + " cities", {}, {}, false, count});
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].city = QStringLiteral("Fila%1").arg(i);
    return rows;
}

std::string AnswerOf(const TRow &row)
{
    static const nlohmann::json forecast = nlohmann::json::parse(Fixture("forecast_madrid_es_40.json"));
    static const nlohmann::json cities = nlohmann::json::parse(Fixture("find_several.json"));
    return row.forecast ? Forecast(forecast, row.entries) : CityList(cities, row.entries);
}

std::vector<TRow> Rows()
{
    std::vector<TRow> rows = RowShapes();
    for (TRow &row : rows)
        row.answer = AnswerOf(row);
    return rows;
}

std::string RoutePath(const TRow &row)
{
    return (row.forecast ? "/data/2.5/forecast?&q=" : "/data/2.5/find?&q=") + row.city.toStdString() + "&";
}

// The main window against a loopback server that serves the rows' answers and an icon.
struct TBench {
    TPaintedApplication &application;
    TLoopbackServer server;
    QTemporaryDir iconFolder;
    TWindowUnderTest window;
    QLineEdit *cityBox = nullptr;
    QPushButton *hoursButton = nullptr;
    QPushButton *searchButton = nullptr;
    QListWidget *list = nullptr;

    TBench(TPaintedApplication &paintedApplication, const std::map<std::string, TLoopbackServer::TResource> &routes)
        : application(paintedApplication),
          server(routes),
          window(QString::fromStdString(server.BaseUrl()), iconFolder.path())
    {
        if (!iconFolder.isValid())
            std::exit(1);
        window.form.move(0, 0);
        application.UntilPainted(TBenchClock::now());
        cityBox = Control<QLineEdit>(window.form, "edtCiudad");
        hoursButton = Control<QPushButton>(window.form, "btnProxHoras");
        searchButton = Control<QPushButton>(window.form, "btnBuscarCiudad");
        list = Control<QListWidget>(window.form, "lbCiudades");
    }

    // The row's command, until painted; false when the window does not show the row's entries.
    bool Click(const TRow &row, double &milliseconds)
    {
        cityBox->setText(row.city);
        const auto start = TBenchClock::now();
        (row.forecast ? hoursButton : searchButton)->click();
        milliseconds = application.UntilPainted(start);
        const size_t shown = row.forecast ? size_t(HourFrames(window.form).size()) : size_t(list->count());
        return window.dialogs.boxes.isEmpty() && shown == (row.forecast ? std::min<size_t>(16, row.entries) : row.entries);
    }
};

// Started as "--peak ROW FILE", FILE holding the row's answer: the peak memory of the row's click
// after a 40-step forecast, and the resident memory after it, both less what was resident before
// the click, in KiB. The answer comes whole from the file, so that the heap holds nothing of the
// other rows, nor the garbage of making this one, when the click starts.
int PeakOfRow(TPaintedApplication &application, size_t index, const char *answerFile)
{
    const std::vector<TRow> rows = RowShapes();
    if (index >= rows.size())
        return 1;
    TRow row = rows[index];
    std::ifstream file(answerFile, std::ios::binary | std::ios::ate);
    row.answer.resize(size_t(std::max<std::streamoff>(0, file.tellg())));
    file.seekg(0);
    file.read(row.answer.data(), std::streamsize(row.answer.size()));
    TRow warmUp = rows[0];
    warmUp.answer = AnswerOf(warmUp);
    if (row.answer.empty())
        return 1;
    TBench bench(application, {{"/img/w/", {"image/png", IconPng()}},
                               {RoutePath(row), {"application/json; charset=utf-8", row.answer}},
                               {RoutePath(warmUp), {"application/json; charset=utf-8", warmUp.answer}}});
    double milliseconds = 0;
    if (!bench.Click(warmUp, milliseconds) || !bench.Click(warmUp, milliseconds))
        return 1;
    const long before = StatusKiB("VmRSS");
    if (!ResetPeakMemory())
        return 2;
    if (!bench.Click(row, milliseconds))
        return 1;
    std::printf("%ld %ld\n", StatusKiB("VmHWM") - before, StatusKiB("VmRSS") - before);
    return 0;
}

struct TRowMemory {
    double peak = -1;  // MiB added at the peak of the click
    double after = -1; // MiB still resident after it
};

// The row's memory from a process of its own; negative figures when it could not be read.
TRowMemory MemoryInChild(const char *program, size_t index, const std::string &answer)
{
    QTemporaryDir folder;
    const std::string answerFile = (folder.path() + QStringLiteral("/answer.json")).toStdString();
    {
        std::ofstream file(answerFile, std::ios::binary);
        file << answer;
        if (!file)
            return {};
    }
    int out[2];
    if (pipe(out) != 0)
        return {};
    int error = 0;
    const pid_t child = SpawnProgram({program, "--peak", std::to_string(index), answerFile}, ProcessEnvironment(), error, out[1]);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; child > 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    long peak = -1, after = -1;
    if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%ld %ld", &peak, &after) != 2)
        return {};
    return {double(peak) / 1024, double(after) / 1024};
}

} // namespace

int Run(int argc, char **argv)
{
    const bool peakRun = argc > 3 && std::string(argv[1]) == "--peak";
    const int runs = !peakRun && argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The children show their windows on the parent's server.
    TPaintedApplication application(argv[0], !peakRun);
    if (peakRun)
        return PeakOfRow(application, size_t(std::atol(argv[2])), argv[3]);

    const std::vector<TRow> rows = Rows();
    std::map<std::string, TLoopbackServer::TResource> routes{{"/img/w/", {"image/png", IconPng()}}};
    for (const TRow &row : rows)
        routes[RoutePath(row)] = {"application/json; charset=utf-8", row.answer};
    TBench bench(application, routes);
    THttpClient client(THttpClientOptions::ForRequests(bench.window.settings));

    std::printf("answers of growing size, Windows10 Blue, real window on Xvfb %s, loopback HTTP;\n",
                qPrintable(application.DisplayName()));
    std::printf("click until painted and the program's client fetching the answer alone: medians of %d runs\n", runs);
    std::printf("(3 for 1 MB and more); after = click - fetch; peak: resident memory added by the click at its\n");
    std::printf("peak, and kept: still resident after it, each in a process of its own that holds only that row's\n");
    std::printf("answer\n");
    std::printf("%-26s %10s %10s %9s %10s %10s %8s %10s\n", "answer", "bytes", "click ms", "fetch ms", "after ms", "peak MiB",
                "x size", "kept MiB");
    bool filled = true;
    double tenMegabytesAfter = -1, tenMegabytesPeak = -1, tenThousandCities = -1;
    for (size_t index = 0; index < rows.size(); ++index) {
        const TRow &row = rows[index];
        const int times = row.answer.size() >= 1000 * 1000 ? 3 : runs;
        std::vector<double> clicks, fetches;
        const QString address = BuildRequestAddress(row.forecast ? TWeatherRequest::NextHours : TWeatherRequest::CitySearch,
                                                    row.city, {}, bench.window.settings)
                                    .address;
        // A first run unmeasured: the fonts, icons and connections of the row are in place.
        for (int run = -1; run < times; ++run) {
            const auto start = TBenchClock::now();
            const QString fetched = client.Get(address);
            const double fetch = MillisecondsSince(start);
            double click = 0;
            filled = filled && bench.Click(row, click) && size_t(fetched.toUtf8().size()) == row.answer.size();
            if (run < 0)
                continue;
            clicks.push_back(click);
            fetches.push_back(fetch);
        }
        const double click = Median(clicks), fetch = Median(fetches);
        const TRowMemory memory = MemoryInChild(argv[0], index, row.answer);
        const double peak = memory.peak;
        const double size = double(row.answer.size()) / (1024 * 1024);
        std::printf("%-26s %10zu %10.1f %9.1f %10.1f ", row.name.c_str(), row.answer.size(), click, fetch, click - fetch);
        // Below 100 kB the peak is a matter of the heap's pages, not of the answer.
        if (peak < 0)
            std::printf("%10s %8s %10s\n", "-", "-", "-");
        else if (row.answer.size() < 100 * 1000)
            std::printf("%10.1f %8s %10.1f\n", peak, "-", memory.after);
        else
            std::printf("%10.1f %8.1f %10.1f\n", peak, peak / size, memory.after);
        if (row.name.rfind("10 MB", 0) == 0) {
            tenMegabytesAfter = click - fetch;
            tenMegabytesPeak = peak < 0 ? -1 : peak / size;
        }
        if (row.name == "10000 cities")
            tenThousandCities = click;
    }
    if (!filled) {
        std::fprintf(stderr, "bench_growth: the commands did not fill the window (%d boxes, last: %s)\n",
                     int(bench.window.dialogs.boxes.size()),
                     qPrintable(bench.window.dialogs.Shown().value(bench.window.dialogs.boxes.size() - 1)));
        return 1;
    }
    std::printf("goals: 10 MB forecast painted <= 1000 ms after its arrival: %s; its peak memory <= 10x its size: %s;"
                " 10000 cities painted <= 300 ms: %s\n",
                tenMegabytesAfter <= 1000 ? "met" : "NOT MET",
                tenMegabytesPeak < 0 ? "NOT MEASURED" : tenMegabytesPeak <= 10 ? "met"
                                                                               : "NOT MET",
                tenThousandCities <= 300 ? "met" : "NOT MET");
    return 0;
}

int main(int argc, char **argv)
{
    return RunBenchmark("bench_growth", argc, argv, Run);
}
