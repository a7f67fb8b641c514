// The cluster job's printout on standard output, beside its dendrogram
// (dendrogram_text.h): the neighbours, the cut, the scores of each run and
// their spread across runs.
#pragma once

#include <string>
#include <vector>

#include "analyse/cluster_scores.h"
#include "analyse/neighbours.h"
#include "analyse/run_log.h"
#include "analyse/word_selection.h"

// Each word's nearest neighbours with their distances, a word a line.
void print_neighbours(const Selection& words, const std::vector<std::vector<Neighbour>>& nearest);

// The clusters of a cut, one line each, its words in input order (each with
// its category when it has one).
void print_cut(const Selection& words, const std::vector<long>& cut, long clusters);

// One run's scores against the categories of `file`, and how many of the
// run's `words` had none.
void print_scores(const RunScores& score, const std::string& file, long words);

// Each run's scores, the run named by its result base and seed, then their
// mean and sample standard deviation.
void print_score_spread(const std::vector<RunScores>& scores, const std::vector<RunName>& names);
