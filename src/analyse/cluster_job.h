// The cluster job: hierarchical clustering of the learned vectors (average,
// complete, single or Ward linkage, linkage.h), shown as a dendrogram, each
// symbol's nearest neighbours, and with categories the scores of the cut
// against them (cluster_scores.h). Its tables are written by cluster_tables.h.
#pragma once

#include "analyse/analyse_options.h"

// Runs the cluster job on every -l in turn: dendrogram, merges, neighbours
// and, with -K, the scores of the words that have a category on standard
// output; then, for several runs with -K, the scores of each run and their
// mean and standard deviation, every run named by its result base and seed.
// The picture when -g names one (a picture per run with several runs), the
// tables when -o gives their base name. Files that exist already are refused
// (without -f) before any work.
void run_cluster_job(const AnalyseSettings& settings);
