#pragma once

#include <QList>

// The room the temperature axis has on the screen, in pixels of the chart.
struct TTemperatureAxisRoom {
    double top = 0;         // where the plot area begins
    double length = 0;      // the height of the plot area
    double labelHeight = 0; // the least distance between two ticks whose labels may not overlap
    double edgeRoom = 0;    // kept free at both ends, so that markers at the extremes are drawn whole

    bool operator==(const TTemperatureAxisRoom &) const = default;
};

// The axis chosen: its range and the distance between ticks, which stand on whole degrees.
struct TTemperatureTicks {
    double min = 0;
    double max = 0;
    double step = 1;

    bool operator==(const TTemperatureTicks &) const = default;
};

// Values beyond this are out of any weather's reach; the axis covers at most up to it, where a
// degree is still fine enough for the range to place the ticks to a fraction of a pixel.
inline constexpr double TemperatureAxisLimit = 1e6;

// Ticks at 1, 2 or 5 times a power of ten degrees, the finest whose labels all fit the room
// without overlapping, spanning every finite temperature (0 to 10 when there is none). The range
// reaches past the outer ticks by at least the edge room and places every tick on the middle of
// a pixel row, so that one-pixel grid lines are drawn sharp.
TTemperatureTicks ChooseTemperatureTicks(const QList<double> &temperatures, const TTemperatureAxisRoom &room);
