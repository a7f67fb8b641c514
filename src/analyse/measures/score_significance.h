// The permutation p-values of the category scores (cluster_scores.h): of one
// run, and of the mean score of several runs taken together. The shuffle and
// the estimator are permutation_p_values.h's.
#pragma once

#include <cstdint>
#include <vector>

#include "analyse/measures/cluster_scores.h"

// One-sided p-values: high purity, Rand index and neighbour share, and a low
// separation ratio, are unlikely by chance. Not a number where the score
// has none (a separation ratio without pairs to compare).
struct ScoreSignificance {
    double purity = 1;
    double rand_index = 1;
    double neighbour_share = 1;
    double separation = 1;
};

// The p-values of the runs' mean scores. Each shuffle deals out the
// categories of every run anew over its own scored words (each run its own
// shuffle, drawn one run after another from one random source that starts
// from `seed`), the cuts, the nearest neighbours and the distances kept, and
// scores every run as score_run would; the mean of the runs' scores is
// compared with the mean of their own. A shuffled mean within 1e-12 (of the
// observed mean, at least 1) of the observed one counts as reaching it. With
// one run these are that run's own p-values; runs of other sizes and other
// categories may be combined.
ScoreSignificance mean_score_significance(const std::vector<const ScoredArrangement*>& runs,
                                          long permutations, std::uint32_t seed);

// The p-values of one run's scores: mean_score_significance of that run alone.
ScoreSignificance score_significance(const ScoredArrangement& run, long permutations,
                                     std::uint32_t seed);
