// The curve job: the statistics lines of a training run's captured standard
// output, as a table and as a plot of the total and the largest error.
#pragma once

#include <string>
#include <vector>

#include "analyse/analyse_options.h"

// One statistics line.
struct CurvePoint {
    long epoch = 0;
    double total = 0, highest = 0;
    long above = 0;
    double dev_w1 = 0, dev_w2 = 0, mean_w1 = 0, mean_w2 = 0, dev_vec = 0, mean_vec = 0;
};

// Every statistics line of a captured run, in order. Header lines, the
// summary, notices, progress counters (overwritten by carriage returns) and
// bells are passed over. "Geen statistiekregels gevonden in %s" when none.
std::vector<CurvePoint> read_learning_curve(const std::string& name);

// Runs the curve job: the table as tab-separated text on standard output, the
// plot when -g names a picture.
void run_curve_job(const AnalyseSettings& settings);
