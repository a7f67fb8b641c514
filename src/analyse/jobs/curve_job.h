// The curve job: the learning curves of captured runs as a table
// (curve_table.h) and a picture (curve_svg.h).
#pragma once

#include "analyse/jobs/analyse_options.h"

// Runs the curve job: the table on standard output (or <base>-curve.tsv with
// -o), the plot when -g names a picture.
void run_curve_job(const AnalyseSettings& settings);
