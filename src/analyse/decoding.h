// The test job: a trained network presented with every pattern of a file, its
// output decoded slot by slot to the nearest symbol.
#pragma once

#include <vector>

#include "analyse/analyse_options.h"

struct TestSummary {
    long patterns = 0;
    long output_slots = 0;
    std::vector<long> right_per_slot;  // words decoded right, per output slot
    long patterns_right = 0;           // patterns with every word right
    double error_total = 0;            // sum of |output - target| over all units
    long units = 0;                    // output units counted in error_total
    double largest_error = 0;
    long above = 0;  // errors above the tolerance
};

// Runs the test job, printing every pattern and then the summary.
TestSummary run_test_job(const AnalyseSettings& settings);
