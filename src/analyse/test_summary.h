// The test job's printout of figures: one run's summary, and the figures of
// several runs with their mean and spread.
#pragma once

#include <vector>

#include "analyse/decoding.h"

// The summary block of one run, from "Samenvatting over" on.
void print_test_summary(const TestSummary& summary, float quit_error);

// The mean and sample standard deviation across runs of the words right per
// slot and overall, the patterns right, the mean and the largest error.
void print_across_runs(const std::vector<TestSummary>& summaries);
