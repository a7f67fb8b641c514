/*
 * Sums in extended precision and rounds to double only for the results, in one pass for the mean
 * and a second for the deviation.
 */
#include "analyse/measures/run_statistics.h"

#include <cmath>
#include <limits>

#include "base/extended.h"

RunSpread spread_across_runs(const std::vector<double>& values) {
    RunSpread spread;
    if (values.empty()) {
        spread.mean = std::numeric_limits<double>::quiet_NaN();
        return spread;
    }
    const auto count = static_cast<long>(values.size());
    extended sum = 0;
    for (double value : values)
        sum = sum + value;
    const extended mean = sum / count;
    spread.mean = to_double(mean);
    if (count < 2) return spread;
    // Deviations are taken from the unrounded mean. Values 1 and 3 give squares 2, divisor 1 and
    // deviation sqrt(2).
    extended squares = 0;
    for (double value : values)
        squares = squares + (value - mean) * (value - mean);
    spread.deviation = sqrt_of(to_double(squares / (count - 1)));
    return spread;
}
