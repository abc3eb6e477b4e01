// The city data command ("Obtener datos de una ciudad") of a real main window, from the click on
// Button2 until the current conditions, the 16 hour frames and the chart's 16 points are in
// place, against a floor: the same two GETs made with libcurl alone (one reused easy handle)
// and a plain nlohmann::json::parse of both answers.
//
// Both talk to an in-process loopback server that serves the recorded city search and forecast
// answers. The icon cache is warm (filled by the warm-up clicks), so no icon is downloaded while
// measuring. Within each run the window's click, the floor and the program's own HTTP client
// fetching the same two addresses are timed one after the other, in an order that changes from
// run to run; the program's own work is the click minus the median of those two fetches.
//
// Usage: bench_citydata [runs]      (default 201)

#include "BenchStatistics.h"
#include "LoopbackServer.h"

#include "BrisoraApplication.h"
#include "WindowUnderTest.h"
#include "FormReader.h"
#include "HttpClient.h"
#include "Settings.h"
#include "StyleManager.h"
#include "UMain.h"
#include "WeatherIcons.h"
#include "WeatherRequests.h"
#include "WindowFonts.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile size_t gSink = 0;

std::string Fixture(const char *name)
{
    QFile file(QStringLiteral(BRISORA_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read fixture %s\n", name);
        std::exit(1);
    }
    return file.readAll().toStdString();
}

std::string IconPng()
{
    return WeatherIcons::Png(WeatherIcons::Square()).toStdString();
}

// Any box means the command did not run as it should; they are counted, never shown.

size_t AppendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// The floor: libcurl's easy interface, one handle kept alive across requests.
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

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 201;
    const TWindowApplication application(argv[0]);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    TLoopbackServer server({
        {"/data/2.5/find", {"application/json; charset=utf-8", Fixture("find_valencia_es.json")}},
        {"/data/2.5/forecast", {"application/json; charset=utf-8", Fixture("forecast_madrid_es_40.json")}},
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
    auto *button = form.findChild<QPushButton *>(QStringLiteral("Button2"));
    if (!button) {
        std::fprintf(stderr, "no Button2 on the window\n");
        return 1;
    }

    // The two addresses the command fetches, as they go on the wire.
    const QString city = QStringLiteral("Vallclara,ES");
    const QString findAddress = BuildRequestAddress(TWeatherRequest::CityData, city, {}, settings);
    const QString forecastAddress = BuildRequestAddress(TWeatherRequest::NextHours, city, {}, settings);
    const std::string findUrl = EncodeAddressForWire(findAddress).toStdString();
    const std::string forecastUrl = EncodeAddressForWire(forecastAddress).toStdString();

    TPlainFetcher plain;
    THttpClient programClient(THttpClientOptions::ForRequests(settings));

    bool filled = true;
    const auto click = [&] {
        const auto start = Clock::now();
        button->click();
        const double ms = Milliseconds(Clock::now() - start);
        filled = filled && HourFrames(form).size() == 16 && TemperatureSeries(form)->count() == 16;
        return ms;
    };
    double lastPlainFetch = 0;
    const auto floorRun = [&] {
        const auto start = Clock::now();
        const std::string &first = plain.Get(findUrl);
        const auto firstFetched = Clock::now();
        gSink = gSink + nlohmann::json::parse(first).size();
        const auto secondStart = Clock::now();
        const std::string &second = plain.Get(forecastUrl);
        const auto secondFetched = Clock::now();
        gSink = gSink + nlohmann::json::parse(second).size();
        const auto end = Clock::now();
        lastPlainFetch = Milliseconds(firstFetched - start) + Milliseconds(secondFetched - secondStart);
        return Milliseconds(end - start);
    };
    const auto programFetch = [&] {
        const auto start = Clock::now();
        gSink = gSink + size_t(programClient.Get(findAddress).size());
        gSink = gSink + size_t(programClient.Get(forecastAddress).size());
        return Milliseconds(Clock::now() - start);
    };

    // Warm-up: the first clicks fill the icon cache and open the connections.
    for (int i = 0; i < 10; ++i) {
        click();
        floorRun();
        programFetch();
    }
    if (!dialogs.boxes.isEmpty() || !filled) {
        std::fprintf(stderr, "the command did not fill the window (%d boxes, last: %s)\n", int(dialogs.boxes.size()),
                     qPrintable(dialogs.Shown().value(dialogs.boxes.size() - 1)));
        return 1;
    }
    const int requestsBefore = server.RequestCount();

    std::vector<double> clicks, floors, plainFetches, programFetches;
    for (int run = 0; run < runs; ++run) {
        switch (run % 3) {
        case 0:
            clicks.push_back(click());
            floors.push_back(floorRun());
            plainFetches.push_back(lastPlainFetch);
            programFetches.push_back(programFetch());
            break;
        case 1:
            floors.push_back(floorRun());
            plainFetches.push_back(lastPlainFetch);
            programFetches.push_back(programFetch());
            clicks.push_back(click());
            break;
        default:
            programFetches.push_back(programFetch());
            clicks.push_back(click());
            floors.push_back(floorRun());
            plainFetches.push_back(lastPlainFetch);
            break;
        }
        // Paints and other posted work between runs, as the event loop would do them.
        QCoreApplication::processEvents();
    }
    const int requests = server.RequestCount() - requestsBefore;
    if (!dialogs.boxes.isEmpty() || !filled || requests != runs * 6) {
        std::fprintf(stderr, "the command did not run as expected (%d boxes, %d requests for %d)\n", int(dialogs.boxes.size()),
                     requests, runs * 6);
        return 1;
    }

    const double total = Median(clicks);
    const double floor = Median(floors);
    const double fetch = Median(programFetches);
    const double own = total - fetch;
    std::printf("city data command (Button2: find + forecast of 40 steps, warm icon cache), loopback HTTP,\n");
    std::printf("%d runs, window / floor / program's fetch alternating; medians (p90)\n", runs);
    std::printf("%-40s %8.2f ms   (p90 %.2f)\n", "click until hours and chart filled", total, Percentile(clicks, 0.9));
    std::printf("%-40s %8.2f ms   (p90 %.2f)\n", "floor: 2 libcurl GETs + 2 json::parse", floor, Percentile(floors, 0.9));
    std::printf("%-40s %8.2f ms\n", "  of which the 2 libcurl GETs", Median(plainFetches));
    std::printf("%-40s %8.2f ms\n", "program's client: the 2 GETs alone", fetch);
    std::printf("%-40s %8.2f ms\n", "program's own work (click - its GETs)", own);
    std::printf("%-40s %8.2fx\n", "ratio click / floor", total / floor);
    std::printf("goals: own work < 5 ms: %s; click <= 3x floor: %s\n", own < 5 ? "met" : "NOT MET",
                total <= 3 * floor ? "met" : "NOT MET");
    curl_global_cleanup();
    return 0;
}
