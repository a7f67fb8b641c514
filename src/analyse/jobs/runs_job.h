// The runs job: one table row per run of a study (runs_table.h), each run
// with its captured output where one names it (captured_runs.h).
#pragma once

#include "analyse/jobs/analyse_options.h"

// Runs the runs job: the table on standard output, or <base>-runs.tsv with -o.
void run_runs_job(const AnalyseSettings& settings);
