// The cluster job's printout on standard output, beside its dendrogram
// (dendrogram_text.h): the neighbours, the cut, the scores of each run and
// their spread across runs.
#pragma once

#include <string>
#include <vector>

#include "analyse/cluster_scores.h"
#include "analyse/neighbours.h"
#include "analyse/word_selection.h"

// Each word's nearest neighbours with their distances, a word a line.
void print_neighbours(const Selection& words, const std::vector<std::vector<Neighbour>>& nearest);

// The clusters of a cut, one line each, its words in input order (with their
// categories when they have them).
void print_cut(const Selection& words, const std::vector<long>& cut, long clusters);

// One run's scores against the `categories` categories of `file`.
void print_scores(const RunScores& score, long categories, const std::string& file);

// Each run's scores, then their mean and sample standard deviation.
void print_score_spread(const std::vector<RunScores>& scores);
