// The cluster job on snapshot directories (-c -K with -u): at every
// snapshot of every run the words clustered and the tree's cut scored
// against the categories as the cluster job scores one run (purity, the
// adjusted Rand index, the nearest-neighbour share, each beside its chance
// level), printed a line per epoch, tabulated a row per run and epoch, and
// drawn against the epoch (development_svg.h).
//
//   <base>-tussenstanden.tsv  run seed epoch linkage, then the columns of
//       the scores table (cluster_tables.h); with several runs, after the
//       runs' rows, the rows "gemiddelde" and "standaardafwijking" of each
//       epoch, over the runs that have a snapshot at that epoch.
#pragma once

#include "analyse/jobs/analyse_options.h"

void run_snapshot_cluster_job(const AnalyseSettings& settings);
