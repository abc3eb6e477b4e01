/*
 * Turns a series of timings into a few summary figures in the same unit.
 */
#pragma once

#include "bench/support/BenchStatistics.h"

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
        // min_element on an empty range returns end(), which must not be dereferenced, so an empty
        // series gives zeros.
        if (values.empty())
            return figures;
        figures.median = Percentile(values, 0.5);
        figures.p10 = Percentile(values, 0.1);
        figures.p90 = Percentile(values, 0.9);
        figures.minimum = *std::min_element(values.begin(), values.end());
        return figures;
    }
};
