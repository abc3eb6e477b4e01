// The hourly view rebuilt again and again: ShowNextHours on a 40-step forecast record with a
// warm icon cache, on a shown main window. Prints the time per rebuild (median and p90), the same
// with the event loop's layout and paint that follow, and the process's resident memory and the
// window's number of child objects at the start and at the end. Exits non-zero when the number of
// child objects grows: the frames of a rebuild must all go with the next one.
//
// Usage: bench_hours [repetitions]      (default 200, after 20 warm-up rebuilds)

#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "bench/support/BenchStatistics.h"
#include "service/Settings.h"
#include "tests/support/FormReader.h"
#include "tests/support/WeatherIcons.h"
#include "tests/support/WindowUnderTest.h"
#include "weather/Json.h"
#include "weather/Readers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QMetaMethod>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 200;
    constexpr int warmUp = 20;
    const TWindowApplication application(argv[0]);

    QFile answer(QStringLiteral(BRISORA_FIXTURES_DIR "/forecast_madrid_es_40.json"));
    if (!answer.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the forecast answer\n");
        return 1;
    }
    const auto document = TJsonDocument::Parse(QString::fromUtf8(answer.readAll()));
    TTiempoProxHoras hours;
    int32_t code = 0;
    QString message;
    if (!document || !ReadNextHours(document->Root(), hours, code, message, {}) || hours.TiempoHora.size() != 40) {
        std::fprintf(stderr, "the forecast answer does not read as 40 steps\n");
        return 1;
    }

    // A warm cache: one picture for every icon the forecast names.
    QTemporaryDir iconFolder;
    std::set<QString> codes;
    for (const TTiempoProxHora &hour : hours.TiempoHora)
        codes.insert(hour.weather.icon);
    const QImage icon = WeatherIcons::Square();
    for (const QString &iconCode : codes)
        icon.save(QDir(iconFolder.path()).filePath(iconCode + QStringLiteral(".png")), "PNG");

    // No service: every icon is in the cache already.
    TWindowUnderTest window(QStringLiteral("http://127.0.0.1:9"), iconFolder.path());
    TForm1 &form = window.form;
    const TRecordingDialogs &dialogs = window.dialogs;

    // The view is the window's own; the meta-object system reaches it.
    const QMetaMethod showNextHours = form.metaObject()->method(form.metaObject()->indexOfMethod("ShowNextHours(TTiempoProxHoras)"));
    if (!showNextHours.isValid()) {
        std::fprintf(stderr, "the window has no ShowNextHours\n");
        return 1;
    }
    bool complete = true;
    const auto rebuild = [&] {
        const auto start = Clock::now();
        showNextHours.invoke(&form, Qt::DirectConnection, Q_ARG(TTiempoProxHoras, hours));
        const double ms = Milliseconds(Clock::now() - start);
        complete = complete && HourFrames(form).size() == 16 && TemperatureSeries(form)->count() == 16;
        return ms;
    };
    for (int i = 0; i < warmUp; ++i) {
        rebuild();
        QCoreApplication::processEvents();
    }
    const long rssStart = ResidentKilobytes();
    const qsizetype objectsStart = form.findChildren<QObject *>().size();

    std::vector<double> rebuilds, withLoop;
    rebuilds.reserve(size_t(repetitions));
    withLoop.reserve(size_t(repetitions));
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        rebuilds.push_back(rebuild());
        // The layout and paint that the event loop does next.
        QCoreApplication::processEvents();
        withLoop.push_back(Milliseconds(Clock::now() - start));
    }
    const long rssEnd = ResidentKilobytes();
    const qsizetype objectsEnd = form.findChildren<QObject *>().size();

    std::printf("ShowNextHours, 40-step forecast, 16 frames, warm icon cache, %d rebuilds after %d warm-up\n",
                repetitions, warmUp);
    std::printf("%-34s %8.2f ms   (p90 %.2f)\n", "rebuild", Percentile(rebuilds, 0.5), Percentile(rebuilds, 0.9));
    std::printf("%-34s %8.2f ms   (p90 %.2f)\n", "rebuild + layout and paint", Percentile(withLoop, 0.5),
                Percentile(withLoop, 0.9));
    std::printf("%-34s %8ld kB -> %ld kB (%+ld kB)\n", "resident memory", rssStart, rssEnd, rssEnd - rssStart);
    std::printf("%-34s %8lld    -> %lld\n", "child objects of the window", static_cast<long long>(objectsStart),
                static_cast<long long>(objectsEnd));
    if (!complete || !dialogs.boxes.isEmpty()) {
        std::printf("FAILED: a rebuild did not leave 16 frames and 16 points (%d boxes)\n", int(dialogs.boxes.size()));
        return 1;
    }
    if (objectsEnd > objectsStart) {
        std::printf("FAILED: the window's child objects grew by %lld over %d rebuilds\n",
                    static_cast<long long>(objectsEnd - objectsStart), repetitions);
        return 1;
    }
    return 0;
}
