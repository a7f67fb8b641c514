// The test job: every run's network tested on the patterns (decoding.h),
// its summary printed (decoding_summary.h), its rows in the tables
// (decoding_tables.h).
#pragma once

#include <vector>

#include "analyse/jobs/analyse_options.h"
#include "analyse/measures/decoding.h"

// Runs the test job: one run as a listing and its summary; several runs as
// each run's summary and then the figures across them; every run named by
// its result base and seed. With -K, the share of decoded words with the
// target's category. Tables with -o.
std::vector<TestSummary> run_test_job(const AnalyseSettings& settings);
