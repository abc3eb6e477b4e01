// Compares the document parse (with a reader or the readable text after it) to a plain
// nlohmann::json::parse of the same answer. Runs alternate between the two sides so that both
// see the same machine state; each figure is the median over many runs. Then the same for a
// forecast of about 10 MB (the answer's steps repeated), with the heap each document holds once
// made: the program's document against nlohmann's DOM, which it would hold in its place. Built
// with simdjson, it also compares parse + ReadNextHours to simdjson's On-Demand API reading the
// same fields of every step into plain C++ values (a figure for scale, not a floor).
//
// Usage: bench_parse [answer.json] [runs]

#include "bench/support/BenchMain.h"
#include "bench/support/BenchStatistics.h"
#include "weather/Json.h"
#include "weather/Readers.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <malloc.h>
#include <nlohmann/json.hpp>
#ifdef BRISORA_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile size_t gSink = 0;

// Times `batch` calls of a function and returns microseconds per call.
double TimeBatch(const std::function<void()> &work, int batch)
{
    // The two clock reads surround the whole batch and the total is divided by it, so their cost
    // is spread over the calls. `batch` must be above zero.
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i)
        work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / batch;
}

// Both figures are medians in microseconds per call. `name` is borrowed, not copied, so it has to
// outlive the row; the callers pass string literals.
struct TRow {
    const char *name;
    double ours;
    double reference;
};

TRow Compare(const char *name, const std::function<void()> &ours, const std::function<void()> &reference,
             int runs, int batch)
{
    // Untimed calls first, so that cold caches and first allocations don't land in the samples of
    // either side.
    for (int i = 0; i < 50; ++i) {
        ours();
        reference();
    }
    std::vector<double> oursSamples, referenceSamples;
    oursSamples.reserve(size_t(runs));
    referenceSamples.reserve(size_t(runs));
    for (int run = 0; run < runs; ++run) {
        // Even runs time `ours` first and odd runs `reference`, so neither side always gains or
        // loses by following the other. With 2001 runs, `ours` goes first 1001 times.
        if (run % 2 == 0) {
            oursSamples.push_back(TimeBatch(ours, batch));
            referenceSamples.push_back(TimeBatch(reference, batch));
        } else {
            referenceSamples.push_back(TimeBatch(reference, batch));
            oursSamples.push_back(TimeBatch(ours, batch));
        }
    }
    return {name, Median(oursSamples), Median(referenceSamples)};
}

// Bytes of the heap in use.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A forecast of about `bytes`: the answer's steps over and over.
std::string LargeForecast(const std::string &answer, size_t bytes)
{
    nlohmann::json forecast = nlohmann::json::parse(answer);
    const nlohmann::json steps = forecast["list"];
    nlohmann::json list = nlohmann::json::array();
    size_t size = answer.size();
    const size_t perStep = steps.empty() ? bytes : steps.dump().size() / steps.size();
    for (size_t i = 0; size < bytes; ++i, size += perStep)
        list.push_back(steps[i % steps.size()]);
    forecast["list"] = std::move(list);
    forecast["cnt"] = forecast["list"].size();
    return forecast.dump();
}

struct TLargeParse {
    double ms = 0;
    size_t heapBytes = 0;
};

// The median time of `runs` makings of a document by `parse`, and the heap the document holds.
template <class TParse>
TLargeParse ParseLarge(const TParse &parse, int runs)
{
    TLargeParse result;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const size_t before = HeapInUse();
        const auto start = Clock::now();
        auto document = parse();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        result.heapBytes = HeapInUse() - before;
    }
    result.ms = Median(times);
    return result;
}

} // namespace

int Run(int argc, char **argv)
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(BRISORA_FIXTURES_DIR "/forecast_madrid_es_40.json");
    const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 2001;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    const std::string utf8(bytes.constData(), size_t(bytes.size()));

    {
        auto document = TJsonDocument::Parse(text);
        TTiempoProxHoras hours;
        int32_t code = 0;
        QString message;
        if (!document || !ReadNextHours(document->Root(), hours, code, message, {})) {
            std::fprintf(stderr, "%s is no forecast answer that reads\n", qPrintable(path));
            return 1;
        }
    }

    const auto plainParse = [&] { gSink = gSink + nlohmann::json::parse(utf8).size(); };
    const auto parseAndRead = [&] {
        auto document = TJsonDocument::Parse(text);
        TTiempoProxHoras hours;
        int32_t code = 0;
        QString message;
        ReadNextHours(document->Root(), hours, code, message, {});
        gSink = gSink + size_t(hours.TiempoHora.size());
    };
    const auto parseOnly = [&] { gSink = gSink + size_t(TJsonDocument::Parse(text)->Root()->Count()); };
    const auto parseAndText = [&] {
        auto document = TJsonDocument::Parse(text);
        gSink = gSink + size_t(JsonReadableText(document->Root()).size());
    };

    constexpr int batch = 10;
    const std::vector<TRow> rows = {
        Compare("parse + ReadNextHours", parseAndRead, plainParse, runs, batch),
        Compare("parse + readable text", parseAndText, plainParse, runs, batch),
        Compare("parse alone", parseOnly, plainParse, runs, batch),
    };

#ifdef BRISORA_HAVE_SIMDJSON
    // The fields ReadNextHours reads, in the order the answer holds them.
    struct TPlainStep {
        double temp = 0, tempMin = 0, tempMax = 0, pressure = 0;
        int64_t humidity = 0, id = 0;
        std::string main, description, icon, dtText;
    };
    simdjson::ondemand::parser parser;
    const simdjson::padded_string padded(utf8);
    const auto onDemand = [&] {
        simdjson::ondemand::document document = parser.iterate(padded);
        simdjson::ondemand::object root = document.get_object();
        gSink = gSink + std::string_view(root["cod"]).size();
        std::vector<TPlainStep> steps;
        for (simdjson::ondemand::object element : root["list"].get_array()) {
            TPlainStep &step = steps.emplace_back();
            simdjson::ondemand::object main = element["main"];
            step.temp = main["temp"];
            step.tempMin = main["temp_min"];
            step.tempMax = main["temp_max"];
            step.pressure = main["pressure"];
            step.humidity = main["humidity"];
            simdjson::ondemand::object weather = element["weather"].at(0);
            step.id = weather["id"];
            step.main = std::string_view(weather["main"]);
            step.description = std::string_view(weather["description"]);
            step.icon = std::string_view(weather["icon"]);
            step.dtText = std::string_view(element["dt_txt"]);
        }
        gSink = gSink + steps.size();
    };
    const TRow simd = Compare("parse + ReadNextHours", parseAndRead, onDemand, runs, batch);
#endif

    std::printf("answer: %s (%lld bytes), %d runs of %d calls, medians\n", qPrintable(QFileInfo(path).fileName()),
                static_cast<long long>(bytes.size()), runs, batch);
    std::printf("%-24s %14s %22s %8s\n", "case", "brisora (us)", "nlohmann::parse (us)", "ratio");
    for (const TRow &row : rows)
        std::printf("%-24s %14.2f %22.2f %7.2fx\n", row.name, row.ours, row.reference, row.ours / row.reference);
    std::printf("goal: parse + ReadNextHours <= 1.00x nlohmann::parse: %s\n",
                rows[0].ours <= rows[0].reference ? "met" : "NOT MET");
    // A large answer: time and memory of the document the program keeps.
    {
        const std::string large = LargeForecast(utf8, 10 * 1000 * 1000);
        const QString largeText = QString::fromStdString(large);
        constexpr int largeRuns = 5;
        TLargeParse ours, theirs;
        for (int round = 0; round < 2; ++round) {
            // Each side twice, alternating; the second round's figures count.
            ours = ParseLarge([&] { return TJsonDocument::Parse(largeText); }, largeRuns);
            theirs = ParseLarge([&] { return nlohmann::json::parse(large); }, largeRuns);
        }
        std::printf("\nforecast of %zu bytes (%d runs each): the document made and what it holds of the heap\n",
                    large.size(), largeRuns);
        std::printf("%-24s %14s %22s %8s\n", "", "brisora", "nlohmann::json DOM", "ratio");
        std::printf("%-24s %11.1f ms %19.1f ms %7.2fx\n", "parse", ours.ms, theirs.ms, ours.ms / theirs.ms);
        std::printf("%-24s %10.1f MiB %18.1f MiB %7.2fx\n", "heap held", double(ours.heapBytes) / 1048576,
                    double(theirs.heapBytes) / 1048576, double(ours.heapBytes) / double(theirs.heapBytes));
        std::printf("%-24s %10.1fx %19.1fx\n", "heap held / answer", double(ours.heapBytes) / double(large.size()),
                    double(theirs.heapBytes) / double(large.size()));
    }

#ifdef BRISORA_HAVE_SIMDJSON
    std::printf("\n%-24s %14s %22s %8s\n", "case", "brisora (us)", "simdjson on-demand (us)", "ratio");
    std::printf("%-24s %14.2f %22.2f %7.2fx\n", simd.name, simd.ours, simd.reference, simd.ours / simd.reference);
#define BRISORA_TEXT_OF(x) #x
#define BRISORA_VERSION_TEXT(x) BRISORA_TEXT_OF(x)
    std::printf("(simdjson %s reads the same fields of every step into plain C++ values)\n",
                BRISORA_VERSION_TEXT(SIMDJSON_VERSION));
#else
    std::printf("(simdjson not found at build time: no On-Demand figure)\n");
#endif
    return 0;
}

int main(int argc, char **argv)
{
    return RunBenchmark("bench_parse", argc, argv, Run);
}
