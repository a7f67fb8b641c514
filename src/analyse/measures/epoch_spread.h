// A figure of each run at each of its snapshots, and its mean and spread
// across runs epoch by epoch. Runs may have snapshots at other epochs (other
// -u, other -m, an interrupted run): the mean at an epoch is taken over the
// runs that have a snapshot there.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One run's figure against the epoch: values[i] at epochs[i], epochs rising.
struct RunCurve {
    std::string name;  // the run, as the legend names it
    std::vector<long> epochs;
    std::vector<double> values;
};

// The figure at one epoch across the runs that have it: their mean, sample
// standard deviation (nothing for one run) and number.
struct EpochSpread {
    long epoch = 0;
    double mean = 0;
    std::optional<double> deviation;
    long runs = 0;
};

// Every epoch any run has, rising, with its spread.
std::vector<EpochSpread> spread_by_epoch(const std::vector<RunCurve>& runs);
