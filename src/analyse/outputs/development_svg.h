// The picture of how runs develop: figures against the epoch of their
// snapshots, a panel per figure, a line per run (with several runs each in
// its own colour and marker shape, named in the legend), and with several runs
// their mean (epoch_spread.h) with a band of one standard deviation about
// it; a level expected by chance as a dashed line beside a score, and
// marks for the snapshots where a score is significant.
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
    // Empty, or per run the figure's p-value at the same epochs, and (with
    // several runs) the p-value of their mean at the epochs of the mean: a
    // point whose p-value is at most 0.05 is marked filled, another open.
    std::vector<RunCurve> p_values;
    RunCurve mean_p_values;
};

// Every panel shares the epoch axis and the legend of the runs (named by
// the first panel's curves).
void write_development_svg(const std::vector<DevelopmentPanel>& panels, OutputFile& file,
                           const std::string& title);
