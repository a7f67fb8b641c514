// The cluster job's printout on standard output, beside its dendrogram
// (dendrogram_text.h): the neighbours, the cut, the scores of each run and
// their spread across runs, the cophenetic correlation and the agreement
// between runs.
#pragma once

#include <string>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/inputs/word_selection.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/neighbours.h"
#include "analyse/measures/score_significance.h"
#include "analyse/outputs/cluster_tables.h"

// Each word's nearest neighbours with their distances, a word a line.
void print_neighbours(const Selection& words, const std::vector<std::vector<Neighbour>>& nearest);

// The clusters of a cut, one line each, its words in input order (each with
// its category when it has one).
void print_cut(const Selection& words, const std::vector<long>& cut, long clusters);

// One run's scores against the categories of `file`, each with its level by
// chance and its permutation p-value from `permutations` shuffles, and how
// many of the run's `words` had none.
void print_scores(const RunScores& score, const ScoreSignificance& significance, long permutations,
                  const std::string& file, long words);

// How well a run's tree keeps its distances: its cophenetic correlation.
void print_cophenetic(double correlation);

// The agreement of every pair of runs, the runs named by result base and
// seed, then with several pairs the mean and sample standard deviation of
// each figure.
void print_run_agreement(const std::vector<RunName>& names, const std::vector<RunPair>& pairs,
                         long permutations);

// Each run's scores, the run named by its result base and seed, then their
// mean and sample standard deviation, and the p-values of the mean scores
// (score_significance.h) from `permutations` shuffles.
void print_score_spread(const std::vector<RunScores>& scores, const std::vector<RunName>& names,
                        const ScoreSignificance& combined, long permutations);

// A figure as the printouts show it, "%.4f", and "-" for one that is not a
// number (a separation ratio without pairs to compare).
std::string score_text(double value);
