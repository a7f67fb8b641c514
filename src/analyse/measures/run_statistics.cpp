#include "analyse/measures/run_statistics.h"

#include <cmath>
#include <limits>

RunSpread spread_across_runs(const std::vector<double>& values) {
    RunSpread spread;
    if (values.empty()) {
        spread.mean = std::numeric_limits<double>::quiet_NaN();
        return spread;
    }
    long double sum = 0;
    for (double value : values)
        sum += value;
    const long double mean = sum / values.size();
    spread.mean = static_cast<double>(mean);
    if (values.size() < 2) return spread;
    long double squares = 0;
    for (double value : values)
        squares += (value - mean) * (value - mean);
    spread.deviation = std::sqrt(static_cast<double>(squares / (values.size() - 1)));
    return spread;
}
