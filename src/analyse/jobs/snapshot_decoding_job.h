// The test job on snapshot directories (-t with -u): every snapshot of every
// run tested on the patterns (decoding.h), its figures printed a line per
// epoch and tabulated a row per run and epoch, and a picture of the words
// and patterns right against the epoch (development_svg.h).
//
//   <base>-tussenstanden.tsv  run seed epoch, then the columns of the runs
//       table (decoding_tables.h); with several runs, after the runs' rows, the
//       rows "gemiddelde" and "standaardafwijking" of each epoch, over the
//       runs that have a snapshot at that epoch.
#pragma once

#include "analyse/jobs/analyse_options.h"

void run_snapshot_test_job(const AnalyseSettings& settings);
