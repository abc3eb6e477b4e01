#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include "BenchStatistics.h"

#include <algorithm>
#include <vector>

// Median, and the spread around it, of a series of timings.
struct TFigures {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
    double minimum = 0;

    static TFigures Of(std::vector<double> values)
    {
        TFigures figures;
        if (values.empty())
            return figures;
        figures.median = Percentile(values, 0.5);
        figures.p10 = Percentile(values, 0.1);
        figures.p90 = Percentile(values, 0.9);
        figures.minimum = *std::min_element(values.begin(), values.end());
        return figures;
    }
};

// A 50 x 50 ARGB condition icon as the service serves them: transparent corners, a tinted disc.
inline QByteArray IconPng(int variant)
{
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QColor tint = QColor::fromHsv((variant * 45) % 360, 200, 230);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const int dx = x - 25;
            const int dy = y - 25;
            const int d2 = dx * dx + dy * dy;
            if (d2 < 22 * 22)
                image.setPixelColor(x, y, QColor(tint.red(), tint.green(), tint.blue(), d2 < 18 * 18 ? 255 : 120));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
