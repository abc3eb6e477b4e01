// sample-service: answers Brisora's requests with recorded answers and drawn icons, on 127.0.0.1,
// so that the program can be tried with no network and no service key.

#include "tests/support/WeatherIcons.h"
#include "tools/sample-service/SampleServer.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace {

// A signal handler gets no context of its own, so it finds the server here. Null whenever there is
// no server to stop.
TSampleServer *RunningServer = nullptr;

void StopOnSignal(int)
{
    if (RunningServer)
        RunningServer->Stop();
}

void PrintUsage(std::FILE *to)
{
    std::fputs("usage: sample-service [--port N] [--verbose]\n"
               "  --port N    listen on 127.0.0.1:N (default 0: any free port)\n"
               "  --verbose   log each request on stderr\n"
               "Prints \"listening on http://127.0.0.1:<port>\" once ready; stops on SIGTERM or SIGINT.\n",
               to);
}

// The recorded answers compiled in, each of the city its name gives.
const char *const FindAnswers[] = {"find_madrid_es.json", "find_valencia_es.json", "find_vallclara_es.json",
                                   "find_hospitalet_es.json"};
// Order matters: a request for "Valencia" without a country gets the first match, here the "es"
// recording.
const char *const WeatherAnswers[] = {"weather_madrid_es.json", "weather_valencia_es.json", "weather_valencia_ve.json",
                                      "weather_vallclara_es.json", "weather_hospitalet_es.json"};
const char *const ForecastAnswers[] = {"forecast_madrid_es_40.json", "forecast_valencia_es_40.json",
                                       "forecast_valencia_ve_40.json", "forecast_vallclara_es_40.json",
                                       "forecast_hospitalet_es_40.json"};

// The member pointer lets one loop load all three kinds of recording. Stops at the first one that
// fails.
bool AddRecordings(TSampleWeather &weather, bool (TSampleWeather::*add)(const QByteArray &, QString *),
                   std::span<const char *const> names)
{
    for (const char *name : names) {
        QFile file(QStringLiteral(":/fixtures/") + QLatin1String(name));
        // This reason stands when the file does not open, because add is then not called; a
        // refusing add overwrites it.
        QString why = QStringLiteral("it is missing");
        if (!file.open(QIODevice::ReadOnly) || !(weather.*add)(file.readAll(), &why)) {
            std::fprintf(stderr, "sample-service: recorded answer %s: %s\n", name, qPrintable(why));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Kept as long until the range is checked: 70000 is refused, where a 16-bit value would have
    // wrapped to 4464.
    long port = 0;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A "--port" at the end, with no value after it, falls through to the unknown argument
        // branch.
        if (argument == "--port" && i + 1 < argc) {
            char *end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            // strtol stops at the first character it cannot use, so "80x" leaves end at the "x"
            // and is refused.
            if (*end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "sample-service: not a port number: %s\n", argv[i]);
                return 2;
            }
        } else if (argument == "--verbose") {
            verbose = true;
        } else if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "sample-service: unknown argument: %s\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }

    TSampleWeather weather;
    // The first failure skips the remaining kinds. Exit status 1 means that starting up failed, 2
    // a mistake on the command line.
    if (!AddRecordings(weather, &TSampleWeather::AddFind, FindAnswers)
        || !AddRecordings(weather, &TSampleWeather::AddWeather, WeatherAnswers)
        || !AddRecordings(weather, &TSampleWeather::AddForecast, ForecastAnswers))
        return 1;
    // The keys must equal the request path exactly, without its query: code "01d" is found under
    // "/img/w/01d.png".
    QHash<QByteArray, TSampleServer::TResource> resources;
    for (const QString &code : WeatherIcons::Codes())
        resources.insert("/img/w/" + code.toLatin1() + ".png", {"image/png", WeatherIcons::DrawPng(code)});

    TSampleServer server(std::move(weather), std::move(resources), verbose);
    if (!server.Listen(quint16(port)))
        return 1;

    // Set before the handlers are installed, so that the first signal they catch already finds the
    // server.
    RunningServer = &server;
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a client that has gone away then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Port() is asked rather than the argument, which may have been 0 for any free port.
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(server.Port()));
    // Output to a pipe or file is buffered in blocks, so without the flush a waiting program would
    // not see this line while the server runs.
    std::fflush(stdout);
    server.Run();
    // Cleared before the server is destroyed at the end of main, so a late signal does not reach a
    // dead object.
    RunningServer = nullptr;
    if (verbose)
        std::fputs("sample-service: stopped\n", stderr);
    return 0;
}
