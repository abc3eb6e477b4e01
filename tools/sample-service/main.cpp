// sample-service: answers Brisora's requests with recorded answers and drawn icons, on 127.0.0.1,
// so that the program can be tried with no network and no service key.

#include "SampleServer.h"
#include "WeatherIcons.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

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

bool AddFixture(QHash<QByteArray, TSampleServer::TResource> &resources, const QByteArray &path,
                const QString &fixture)
{
    QFile file(QStringLiteral(":/fixtures/") + fixture);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample-service: recorded answer %s is missing\n", qPrintable(fixture));
        return false;
    }
    resources.insert(path, {"application/json; charset=utf-8", file.readAll()});
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    long port = 0;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--port" && i + 1 < argc) {
            char *end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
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

    QHash<QByteArray, TSampleServer::TResource> resources;
    if (!AddFixture(resources, "/data/2.5/find", QStringLiteral("find_valencia_es.json"))
        || !AddFixture(resources, "/data/2.5/weather", QStringLiteral("weather_madrid_es.json"))
        || !AddFixture(resources, "/data/2.5/forecast", QStringLiteral("forecast_madrid_es_40.json")))
        return 1;
    for (const QString &code : WeatherIcons::Codes())
        resources.insert("/img/w/" + code.toLatin1() + ".png", {"image/png", WeatherIcons::DrawPng(code)});

    TSampleServer server(std::move(resources), verbose);
    if (!server.Listen(quint16(port)))
        return 1;

    RunningServer = &server;
    struct sigaction action{};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("listening on http://127.0.0.1:%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    server.Run();
    RunningServer = nullptr;
    if (verbose)
        std::fputs("sample-service: stopped\n", stderr);
    return 0;
}
