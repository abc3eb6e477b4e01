// The city data command ("Obtener datos de una ciudad") of the real main window on a private X
// server (Xvfb), from the click on Button2 until the window has painted all that the command
// changed (the current conditions, the 16 hour frames, the chart's 16 points) and the X server
// has it, against a window floor: a plain Qt window that paints the same parts at the same places
// (the chart, the panel with its icon, a tab widget whose hours tab scrolls 16 rows of the same
// texts and icons), makes the same two GETs with libcurl alone (one reused easy handle), parses
// both answers with nlohmann::json, and is painted and timed the same way. For scale, a bare floor
// (a label and a 16-point chart, the same GETs and parses) is timed too.
//
// "Painted": the event loop has run until two rounds in a row deliver no paint event to any
// widget, then QGuiApplication::sync has made the X server take what was drawn.
//
// Warm: every icon is in the cache folder. Cold: the folder is emptied before each click, so the
// click downloads each condition icon it shows; the cold floor then also GETs the same icons
// over its handle, decodes them and shows the current one. Both talk to an in-process loopback
// server that serves the recorded city search and forecast answers and one PNG for every icon.
// The six kinds of run alternate in an order that changes from round to round; each ratio is
// paired, the click's time over the floor's in the same round, and printed as the median of
// those ratios with their p10-p90 spread. The goal: a median paired ratio of at most 2, warm and
// cold.
//
// Usage: bench_citydata [rounds]      (default 101; each round runs each kind once)
//        bench_citydata --callgrind N  (N warm clicks alone, with callgrind collecting only while
//                                      they run: valgrind --tool=callgrind --collect-atstart=no)
//        bench_citydata --callgrind-floor N  (the same for N warm runs of the floor)

#include "bench/support/BenchMain.h"
#include "bench/support/BenchStatistics.h"
#include "bench/support/LoopbackServer.h"
#include "bench/support/PaintedWindow.h"

#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "bench/citydata/WeatherWindowFloor.h"
#include "service/Settings.h"
#include "service/WeatherRequests.h"
#include "tests/support/FormReader.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

size_t AppendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// libcurl's easy interface, one handle kept alive across requests.
class TPlainFetcher {
public:
    TPlainFetcher()
    {
        FCurl = curl_easy_init();
        curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &FBody);
    }
    ~TPlainFetcher() { curl_easy_cleanup(FCurl); }

    const std::string &Get(const std::string &url)
    {
        FBody.clear();
        curl_easy_setopt(FCurl, CURLOPT_URL, url.c_str());
        const CURLcode code = curl_easy_perform(FCurl);
        long status = 0;
        curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK || status != 200) {
            std::fprintf(stderr, "floor fetch of %s failed: %s, status %ld\n", url.c_str(), curl_easy_strerror(code),
                         status);
            std::exit(1);
        }
        return FBody;
    }

private:
    CURL *FCurl = nullptr;
    std::string FBody;
};

// The floor's window: a label and a 16-point chart, and a picture for the cold runs' icon.
struct TFloorWindow {
    QWidget Window;
    QLabel *Name = nullptr;
    QLabel *Icon = nullptr;
    QLineSeries *Series = nullptr;

    TFloorWindow()
    {
        auto *layout = new QVBoxLayout(&Window);
        Name = new QLabel(QStringLiteral("..."));
        Icon = new QLabel;
        Icon->setFixedSize(50, 50);
        layout->addWidget(Name);
        layout->addWidget(Icon);
        Series = new QLineSeries;
        for (int i = 0; i < 16; ++i)
            Series->append(i, 0);
        auto *chart = new QChart;
        chart->addSeries(Series);
        chart->createDefaultAxes();
        chart->legend()->hide();
        layout->addWidget(new QChartView(chart), 1);
        Window.resize(546, 671);
        Window.move(600, 0);
    }
};

struct TSeries {
    std::vector<double> times;
    double Median() const { return ::Median(times); }
};

} // namespace

int Run(int argc, char **argv)
{
    const bool profilingFloor = argc > 2 && std::string(argv[1]) == "--callgrind-floor";
    const bool profiling = profilingFloor || (argc > 2 && std::string(argv[1]) == "--callgrind");
    const int rounds = profiling ? std::max(1, std::atoi(argv[2])) : argc > 1 ? std::max(3, std::atoi(argv[1]))
                                                                              : 101;
    TPaintedApplication application(argv[0]);
    const auto UntilPainted = [&application](TBenchClock::time_point start) { return application.UntilPainted(start); };
    // What a run undoes after its clock has stopped is painted at once, untimed: left waiting, its
    // repaint would fall into the next run, whichever window that run is about.
    const auto ForgetUntimed = [&](const auto &undo) {
        undo();
        UntilPainted(TBenchClock::now());
    };
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const std::string findAnswer = Fixture("find_valencia_es.json");
    const std::string forecastAnswer = Fixture("forecast_madrid_es_40.json");
    TLoopbackServer server({
        {"/data/2.5/find", {"application/json; charset=utf-8", findAnswer}},
        {"/data/2.5/forecast", {"application/json; charset=utf-8", forecastAnswer}},
        {"/img/w/", {"image/png", IconPng()}},
    });
    const QString baseUrl = QString::fromStdString(server.BaseUrl());

    QTemporaryDir iconFolder;
    if (!iconFolder.isValid())
        return 1;
    TWindowUnderTest window(baseUrl, iconFolder.path());
    TForm1 &form = window.form;
    const TRecordingDialogs &dialogs = window.dialogs;
    const TServiceSettings &settings = window.settings;
    form.move(0, 0);
    TWeatherWindowFloor floor;
    floor.move(600, 0);
    floor.show();
    TFloorWindow bareFloor;
    bareFloor.Window.move(1200, 0);
    bareFloor.Window.show();
    UntilPainted(TBenchClock::now());
    auto *button = form.findChild<QPushButton *>(QStringLiteral("Button2"));
    if (!button) {
        std::fprintf(stderr, "no Button2 on the window\n");
        return 1;
    }

    // The addresses the command fetches, as they go on the wire, and the icons it shows.
    const QString city = QStringLiteral("Vallclara,ES");
    const std::string findUrl = EncodeAddressForWire(BuildRequestAddress(TWeatherRequest::CityData, city, {}, settings).address).toStdString();
    const std::string forecastUrl = EncodeAddressForWire(BuildRequestAddress(TWeatherRequest::NextHours, city, {}, settings).address).toStdString();
    std::set<std::string> iconCodes;
    iconCodes.insert(nlohmann::json::parse(findAnswer)["list"][0]["weather"][0]["icon"].get<std::string>());
    for (int i = 0; i < 16; ++i)
        iconCodes.insert(nlohmann::json::parse(forecastAnswer)["list"][i]["weather"][0]["icon"].get<std::string>());

    bool filled = true;
    const auto click = [&](bool cold) {
        if (cold)
            for (const QString &file : QDir(iconFolder.path()).entryList(QDir::Files))
                QFile::remove(QDir(iconFolder.path()).filePath(file));
        const auto start = TBenchClock::now();
        button->click();
        const double ms = UntilPainted(start);
        filled = filled && HourFrames(form).size() == 16 && TemperatureSeries(form)->count() == 16;
        return ms;
    };
    TPlainFetcher plain;
    int floorRuns = 0;
    const auto bareFloorRun = [&](bool cold) {
        const auto start = TBenchClock::now();
        const nlohmann::json found = nlohmann::json::parse(plain.Get(findUrl));
        const nlohmann::json forecast = nlohmann::json::parse(plain.Get(forecastUrl));
        if (cold) {
            QImage shown;
            for (const std::string &code : iconCodes) {
                const std::string &png = plain.Get(server.BaseUrl() + "/img/w/" + code + ".png");
                const QImage icon = QImage::fromData(reinterpret_cast<const uchar *>(png.data()), int(png.size()));
                if (shown.isNull())
                    shown = icon;
            }
            bareFloor.Icon->setPixmap(QPixmap::fromImage(shown));
        }
        // A text of its own each run, so that the label is painted every time, as the chart is.
        bareFloor.Name->setText(QString::fromStdString(found["list"][0]["name"].get<std::string>())
                                + QStringLiteral(" %1").arg(++floorRuns));
        QList<QPointF> points;
        for (int i = 0; i < 16; ++i)
            points.append(QPointF(i, forecast["list"][i]["main"]["temp"].get<double>() + (floorRuns % 2)));
        bareFloor.Series->replace(points);
        const double ms = UntilPainted(start);
        if (cold)
            ForgetUntimed([&] { bareFloor.Icon->clear(); });
        return ms;
    };

    // The same-painting floor: warm, it reads each icon from a folder of its own that holds them
    // all; cold, it GETs each one over its handle. Either way it decodes each code once a run.
    QTemporaryDir floorIcons;
    if (!floorIcons.isValid())
        return 1;
    for (const std::string &code : iconCodes) {
        QFile file(QDir(floorIcons.path()).filePath(QString::fromStdString(code) + QStringLiteral(".png")));
        const std::string &png = plain.Get(server.BaseUrl() + "/img/w/" + code + ".png");
        if (!file.open(QIODevice::WriteOnly) || file.write(png.data(), qint64(png.size())) != qint64(png.size()))
            return 1;
    }
    const auto floorRun = [&](bool cold) {
        const auto start = TBenchClock::now();
        const nlohmann::json found = nlohmann::json::parse(plain.Get(findUrl));
        const nlohmann::json forecast = nlohmann::json::parse(plain.Get(forecastUrl));
        const auto iconFor = [&](const std::string &code) {
            if (!cold)
                return QPixmap(QDir(floorIcons.path()).filePath(QString::fromStdString(code) + QStringLiteral(".png")));
            const std::string &png = plain.Get(server.BaseUrl() + "/img/w/" + code + ".png");
            return QPixmap::fromImage(
                QImage::fromData(reinterpret_cast<const uchar *>(png.data()), int(png.size())));
        };
        floor.Show(found, forecast, iconFor, ++floorRuns);
        const double ms = UntilPainted(start);
        if (cold)
            ForgetUntimed([&] { floor.ClearIcons(); });
        return ms;
    };

    // Warm-up: the first clicks fill the icon cache, open the connections and load the fonts.
    for (int i = 0; i < 5; ++i) {
        click(false);
        floorRun(false);
        floorRun(true);
        bareFloorRun(false);
        bareFloorRun(true);
    }
    if (!dialogs.boxes.isEmpty() || !filled) {
        std::fprintf(stderr, "the command did not fill the window (%d boxes, last: %s)\n", int(dialogs.boxes.size()),
                     qPrintable(dialogs.Shown().value(dialogs.boxes.size() - 1)));
        return 1;
    }

    if (profiling) {
        for (int i = 0; i < rounds; ++i) {
            CALLGRIND_TOGGLE_COLLECT;
            if (profilingFloor)
                floorRun(false);
            else
                click(false);
            CALLGRIND_TOGGLE_COLLECT;
        }
        std::printf("%d warm %s profiled\n", rounds, profilingFloor ? "floor runs" : "clicks");
        return !dialogs.boxes.isEmpty() || !filled ? 1 : 0;
    }

    TSeries warm, warmFloor, warmBare, cold, coldFloor, coldBare;
    for (int round = 0; round < rounds; ++round) {
        const std::function<void()> kinds[] = {
            [&] { warm.times.push_back(click(false)); },
            [&] { warmFloor.times.push_back(floorRun(false)); },
            [&] { warmBare.times.push_back(bareFloorRun(false)); },
            [&] { cold.times.push_back(click(true)); },
            [&] { coldFloor.times.push_back(floorRun(true)); },
            [&] { coldBare.times.push_back(bareFloorRun(true)); },
        };
        constexpr int kindCount = int(std::size(kinds));
        for (int k = 0; k < kindCount; ++k)
            kinds[(k + round) % kindCount]();
    }
    if (!dialogs.boxes.isEmpty() || !filled) {
        std::fprintf(stderr, "the command did not run as expected (%d boxes, last: %s)\n", int(dialogs.boxes.size()),
                     qPrintable(dialogs.Shown().value(dialogs.boxes.size() - 1)));
        return 1;
    }

    std::printf("city data command (Button2: find + forecast of 40 steps), Windows10 Blue, real window on Xvfb %s,\n",
                qPrintable(application.DisplayName()));
    std::printf("loopback HTTP; click until painted, against a window floor that paints the same parts (chart,\n");
    std::printf("panel, 16 hour rows, same GETs and parses) and, for scale, a bare floor (label + 16-point\n");
    std::printf("chart, same GETs and parses); %d runs of each kind, alternating; medians (p10-p90); paired: the\n", rounds);
    std::printf("click's time over the floor's in the same round, median (p10-p90) of those ratios\n");
    std::printf("%-24s %23s %23s %22s %23s %22s\n", "", "click", "floor", "paired ratio", "bare floor",
                "paired ratio");
    const auto figure = [](const std::vector<double> &times, const char *unit) {
        std::printf(" %6.2f%s (%5.2f-%5.2f)", Median(times), unit, Percentile(times, 0.1), Percentile(times, 0.9));
    };
    const auto paired = [](const TSeries &ours, const TSeries &base) {
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.times.size() && i < base.times.size(); ++i)
            ratios.push_back(ours.times[i] / base.times[i]);
        return ratios;
    };
    const auto row = [&](const char *name, const TSeries &ours, const TSeries &base, const TSeries &bare) {
        std::printf("%-24s", name);
        figure(ours.times, " ms");
        figure(base.times, " ms");
        figure(paired(ours, base), "x ");
        figure(bare.times, " ms");
        figure(paired(ours, bare), "x ");
        std::printf("\n");
    };
    row("warm icon cache", warm, warmFloor, warmBare);
    const std::string coldName = "cold (" + std::to_string(iconCodes.size()) + " icons fetched)";
    row(coldName.c_str(), cold, coldFloor, coldBare);
    const auto goal = [&](const char *name, const TSeries &ours, const TSeries &base) {
        const std::vector<double> ratios = paired(ours, base);
        std::printf("%s click <= 2x window floor: %s (%.2fx paired, p10-p90 %.2fx-%.2fx)", name,
                    Median(ratios) <= 2 ? "met" : "NOT MET", Median(ratios), Percentile(ratios, 0.1),
                    Percentile(ratios, 0.9));
    };
    std::printf("goals: ");
    goal("warm", warm, warmFloor);
    std::printf("; ");
    goal("cold", cold, coldFloor);
    std::printf("\n");
    curl_global_cleanup();
    return 0;
}

int main(int argc, char **argv)
{
    return RunBenchmark("bench_citydata", argc, argv, Run);
}
