#include "app/hours/TemperatureAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The outer ticks around the temperatures at one step: whole multiples of the step.
struct TTickSpan {
    double from = 0;
    double to = 0;
    double step = 1;
    double gaps = 0;
};

TTickSpan SpanAt(double low, double high, double step)
{
    double first = std::floor(low / step);
    double last = std::ceil(high / step);
    // A flat line gets a tick below and one above it.
    if (last == first) {
        first -= 1;
        last += 1;
    }
    return {first * step, last * step, step, last - first};
}

// 1, 2, 5, 10, 20, 50, ...
double NiceStep(int index)
{
    static constexpr double Factors[] = {1, 2, 5};
    return std::pow(10.0, index / 3) * Factors[index % 3];
}

} // namespace

TTemperatureTicks ChooseTemperatureTicks(const QList<double> &temperatures, const TTemperatureAxisRoom &room)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (double temperature : temperatures) {
        if (!std::isfinite(temperature))
            continue;
        temperature = std::clamp(temperature, -TemperatureAxisLimit, TemperatureAxisLimit);
        low = std::min(low, temperature);
        high = std::max(high, temperature);
    }
    if (low > high) {
        low = 0;
        high = 10;
    }

    // The ticks stand a whole number of pixels apart; one pixel is kept to move them onto the
    // middle of a row.
    const double usable = room.length - 2 * room.edgeRoom - 1;
    const double leastSpacing = std::max(room.labelHeight, 1.0);
    TTickSpan span;
    for (int index = 0;; ++index) {
        span = SpanAt(low, high, NiceStep(index));
        // Past two gaps a coarser step gains nothing: the outer ticks stay around zero or the line.
        if (std::floor(usable / span.gaps) >= leastSpacing || span.gaps <= 2)
            break;
    }

    const double spacing = std::floor(usable / span.gaps);
    if (!(spacing >= 1)) {
        // No room to speak of (the chart is not laid out yet): a margin in proportion.
        const double margin = (span.to - span.from) * 0.08;
        return {span.from - margin, span.to + margin, span.step};
    }
    const double slack = room.length - span.gaps * spacing;
    // The top tick on the middle of a row, the slack shared about evenly between both ends;
    // the slack is at least twice the edge room and a pixel, so both ends keep their edge room.
    const double above = std::floor(room.top + slack / 2) + 0.5 - room.top;
    const double below = slack - above;
    const double degreesPerPixel = span.step / spacing;
    return {span.from - below * degreesPerPixel, span.to + above * degreesPerPixel, span.step};
}
