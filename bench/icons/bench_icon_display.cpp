// Time of one icon display from a warm cache: TIconCache::Load of a 50 x 50 ARGB PNG that is
// already in the folder (one file read and one PNG decode, no network).
#include "bench/icons/BenchFigures.h"
#include "service/IconCache.h"
#include "tests/support/WeatherIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int displays = argc > 1 ? std::max(100, QByteArray(argv[1]).toInt()) : 5000;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    TServiceSettings settings;
    settings.iconBaseAddress = QStringLiteral("http://127.0.0.1:1"); // never asked: the file is there
    const TIconCache cache(folder.filePath(QStringLiteral("Temporal")), settings);
    const QByteArray png = WeatherIcons::DrawPng(QStringLiteral("10d"));
    if (!QDir().mkpath(cache.Folder()))
        return 1;
    QFile file(cache.CachePath(QStringLiteral("10d")));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        return 1;
    file.close();

    for (int i = 0; i < 200; ++i) // page cache, decoder and allocator warm
        cache.Load(QStringLiteral("10d"));
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(displays));
    for (int i = 0; i < displays; ++i) {
        const auto start = TBenchClock::now();
        const QImage image = cache.Load(QStringLiteral("10d"));
        times.push_back(MillisecondsSince(start) * 1000.0);
        if (image.width() != 50)
            return 1;
    }
    const TFigures figures = TFigures::Of(times);
    std::printf("Icon display from a warm cache (TIconCache::Load, 50x50 ARGB PNG of %lld bytes)\n",
                static_cast<long long>(png.size()));
    std::printf("%-10s %12s %12s %12s %12s\n", "displays", "median µs", "p10 µs", "p90 µs", "min µs");
    std::printf("%-10d %12.1f %12.1f %12.1f %12.1f\n", displays, figures.median, figures.p10, figures.p90,
                figures.minimum);
    return 0;
}
