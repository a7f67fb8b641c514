// Decoding one run of the test job: a trained network presented with every
// pattern of a file, its output decoded slot by slot to the nearest symbol.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/jobs/analyse_options.h"
#include "analyse/inputs/word_lists.h"

struct TestSummary {
    long patterns = 0;
    long output_slots = 0;
    std::vector<long> right_per_slot;  // words decoded right, per output slot
    long patterns_right = 0;           // patterns with every word right
    double error_total = 0;            // sum of |output - target| over all units
    long units = 0;                    // output units counted in error_total
    double largest_error = 0;
    long above = 0;  // errors above the tolerance
    // With -K: the output slots whose target word has a category, and of
    // those the slots whose decoded word has the same category.
    long categorised = 0;
    long same_category = 0;
};

// The rows the test job adds to its two tables.
struct TestTables {
    // pattern, slot, input, target, decoded, right, two distances, the
    // slot's mean and largest error
    std::string slots;
    std::string words;  // word, target_count, right_count
};

// Tests the network of `weights_file` with the vectors of `vectors_file` on
// the patterns of -p: prints every pattern when
// `listing`, adds its rows to the tables, each starting with `row_start`
// (empty, or the cells naming the run), and returns its figures. With
// `categories`, counts how often the decoded word has the target's category.
TestSummary test_run(const AnalyseSettings& settings, const std::string& weights_file,
                     const std::string& vectors_file, bool listing, const std::string& row_start,
                     const std::optional<CategoryList>& categories, TestTables& tables);
