// Figures across several runs: their mean and spread, which the jobs print
// and tabulate beside each run's own figures.
#pragma once

#include <vector>

// The mean and the sample standard deviation (divisor n - 1) of a figure of
// several runs; the deviation is 0 for a single run.
struct RunSpread {
    double mean = 0;
    double deviation = 0;
};
RunSpread spread_across_runs(const std::vector<double>& values);
