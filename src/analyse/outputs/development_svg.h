// The picture of how runs develop: figures against the epoch of their
// snapshots, a panel per figure, a line per run, and with several runs
// their mean (epoch_spread.h) with a band of one standard deviation about
// it; a level expected by chance as a dashed line beside a score.
#pragma once

#include <string>
#include <vector>

#include "analyse/measures/epoch_spread.h"
#include "base/output_file.h"

struct DevelopmentPanel {
    std::string label;  // the figure, beside its axis
    // The figure's range shown at least; values outside it widen it.
    double low = 0;
    double high = 1;
    std::vector<RunCurve> runs;
    // Empty, or per run the figure's level under chance at the same epochs;
    // drawn as one dashed line, the runs' mean where there are several.
    std::vector<RunCurve> chance;
};

// Every panel shares the epoch axis and the legend of the runs (named by
// the first panel's curves).
void write_development_svg(const std::vector<DevelopmentPanel>& panels, OutputFile& file,
                           const std::string& title);
