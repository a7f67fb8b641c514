// Decoding one run of the test job: a trained network presented with every
// pattern of a file, its output decoded slot by slot to the nearest symbol.
#pragma once

#include <string>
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

// The rows the test job adds to its two tables.
struct TestTables {
    std::string slots;  // pattern, slot, input, target, decoded, right, two distances
    std::string words;  // word, target_count, right_count
};

// Tests run `run` (the run-th -w and -l): prints every pattern when
// `listing`, adds its rows to the tables (with the run column when
// `run_column`), and returns its figures.
TestSummary test_run(const AnalyseSettings& settings, std::size_t run, bool listing,
                     bool run_column, TestTables& tables);
