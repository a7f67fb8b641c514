// The test job: every run's network tested on the patterns (decoding.h),
// its summary printed (test_summary.h), its rows in the tables.
#pragma once

#include <vector>

#include "analyse/analyse_options.h"
#include "analyse/decoding.h"

// Runs the test job: one run as a listing and its summary; several runs as
// each run's summary and then the figures across them. Tables with -o.
std::vector<TestSummary> run_test_job(const AnalyseSettings& settings);
