// The test job's printout of figures: one run's summary, and the figures of
// several runs with their mean and spread.
#pragma once

#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/measures/decoding.h"

// 100 part / whole, 0 for a whole of 0.
double percent(long part, long whole);

// The mean absolute output error of a run.
double mean_error(const TestSummary& summary);

// The words decoded right in all slots.
long words_right(const TestSummary& summary);

// The listing of one pattern: its input, target and decoded words (those
// decoded wrong between asterisks) and its largest error.
void print_decoded_pattern(const DecodedPattern& pattern);

// The summary block of one run, from "Samenvatting over" on; with
// `categories`, the share of decoded words that have the target's category.
void print_test_summary(const TestSummary& summary, float quit_error, bool categories);

// Each run, named by its result base and seed, with the words right per
// slot and overall, the patterns right, the mean and the largest error (and
// with `categories` the category share); then their mean and sample
// standard deviation.
void print_across_runs(const std::vector<TestSummary>& summaries, const std::vector<RunName>& names,
                       bool categories);

// The confusion of categories (decoding.h): a line per target category
// that was a target, a column per category and one for none, "(geen)";
// each cell the count and its share of the line.
void print_category_confusion(const std::vector<std::string>& names,
                              const std::vector<std::vector<long>>& confusion);
