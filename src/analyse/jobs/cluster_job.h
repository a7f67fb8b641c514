// The cluster job: hierarchical clustering of the learned vectors (average,
// complete, single or Ward linkage, linkage.h), shown as a dendrogram, each
// symbol's nearest neighbours, and with categories the scores of the cut
// against them (cluster_scores.h) with their p-values (score_significance.h);
// each tree's cophenetic correlation and the agreement between runs
// (agreement.h). Its tables are written by cluster_tables.h.
#pragma once

#include "analyse/inputs/word_selection.h"
#include "analyse/jobs/analyse_options.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/dendrogram.h"

// What a run's category scores are taken from (cluster_scores.h), over its
// words that have a category (two or more), the tree cut into as many
// clusters as those words have categories.
ScoredArrangement scored_arrangement(const Dendrogram& tree, const Selection& words);


// Runs the cluster job on every -l in turn: dendrogram, merges, neighbours,
// the cophenetic correlation and, with -K, the scores of the words that have
// a category with their p-values on standard output; then, for several runs
// with -K, the scores of each run and their mean and standard deviation, and
// for several runs the agreement of every pair, every run named by its
// result base and seed.
// The picture when -g names one (a picture per run with several runs), the
// tables when -o gives their base name. Files that exist already are refused
// (without -f) before any work.
void run_cluster_job(const AnalyseSettings& settings);
