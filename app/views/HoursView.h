#pragma once

#include "app/texts/ViewTexts.h"

#include <QList>
#include <QPixmap>
#include <QPointF>

// What the hour list and its chart show: the frames top to bottom, each with its texts and its
// icon (none when null), the chart's points, and whether the list says that it has no data.
struct THoursView {
    struct TFrame {
        THourTexts texts;
        QPixmap icon;

        friend bool operator==(const TFrame &a, const TFrame &b)
        {
            return a.texts == b.texts && a.icon.cacheKey() == b.icon.cacheKey();
        }
    };

    QList<TFrame> frames;
    QList<QPointF> points;
    bool noData = false;

    friend bool operator==(const THoursView &, const THoursView &) = default;
};
