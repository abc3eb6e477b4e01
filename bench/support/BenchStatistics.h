#pragma once

// Timing helpers shared by the benchmarks: they all report medians and percentiles of series of
// run times in milliseconds or microseconds.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

using TBenchClock = std::chrono::steady_clock;

inline double Milliseconds(TBenchClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double MillisecondsSince(TBenchClock::time_point start)
{
    return Milliseconds(TBenchClock::now() - start);
}

// The middle value; the mean of the two middle ones for an even count. 0 for no values.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value at `fraction` (0..1) of the sorted series, to the nearest rank. 0 for no values.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(values.size() - 1)));
    return values[std::min(values.size() - 1, rank)];
}
