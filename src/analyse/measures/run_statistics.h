// Figures across several runs: their mean and spread, which the jobs print
// and tabulate beside each run's own figures.
#pragma once

#include <optional>
#include <vector>

// The mean and the sample standard deviation (divisor n - 1) of a figure of
// several runs. One value has no spread: its deviation is nothing (an empty
// cell, "—" in a printout, no band in a picture), as is the mean of none
// (NaN).
struct RunSpread {
    double mean = 0;
    std::optional<double> deviation;
};
RunSpread spread_across_runs(const std::vector<double>& values);
