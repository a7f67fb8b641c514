/*
 * Pools the values of the runs by epoch, then reduces each epoch's pool to one row through
 * spread_across_runs.
 */
#include "analyse/measures/epoch_spread.h"

#include <map>

#include "analyse/measures/run_statistics.h"

std::vector<EpochSpread> spread_by_epoch(const std::vector<RunCurve>& runs) {
    // The map iterates by rising key, so the rows come out in epoch order without a sort.
    std::map<long, std::vector<double>> at_epoch;
    for (const RunCurve& run : runs) {
        for (std::size_t i = 0; i < run.epochs.size(); ++i)
            at_epoch[run.epochs[i]].push_back(run.values[i]);
    }
    std::vector<EpochSpread> spreads;
    for (const auto& [epoch, values] : at_epoch) {
        const RunSpread spread = spread_across_runs(values);
        spreads.push_back({epoch, spread.mean, spread.deviation, static_cast<long>(values.size())});
    }
    return spreads;
}
