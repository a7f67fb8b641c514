// The vectors job: the vectors of one or more .vec files as one table
// (vectors_table.h).
#pragma once

#include "analyse/jobs/analyse_options.h"

// Runs the vectors job: the table on standard output, or <base>-vectoren.tsv
// with -o.
void run_vectors_job(const AnalyseSettings& settings);
