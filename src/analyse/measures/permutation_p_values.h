// Permutation tests: how often a score as high as a run's own comes out when
// the labels it rests on are dealt out at random. The shuffles are drawn from
// symprop's random source (base/random_source.h); the scores themselves are
// cluster_scores.h's, the agreement between runs agreement.h's.
#pragma once

#include <cstdint>
#include <vector>

#include "base/random_source.h"

// A number from 0 to bound - 1 (1 <= bound <= 2^30), every one equally
// likely: two draws of 15 bits make one of 30 bits, d = (first << 15) | second;
// draws at or above the largest multiple of `bound` below 2^30 are drawn
// again, so that d % bound is uniform.
long uniform_below(RandomSource& random, long bound);

// The Fisher-Yates shuffle: for i = n - 1 down to 1, item i is swapped with
// item uniform_below(i + 1). Every order is equally likely, given uniform draws.
void shuffle(std::vector<long>& items, RandomSource& random);

// The estimate of a one-sided permutation p-value from `permutations`
// shuffles, `at_least` of which scored at least the observed score:
//   p = (1 + at_least) / (1 + permutations),
// the observed arrangement counted as one of the arrangements (so p > 0, and
// p = 1 without shuffles).
double permutation_p_value(long at_least, long permutations);

// The p-values of a run's category scores (cluster_scores.h's score_run):
// the category labels shuffled over the scored words, the cut and the
// nearest neighbours kept. Each score is compared through a whole number
// that orders the arrangements as the score does (its margins fixed by the
// shuffle): the words in their cluster's largest category for purity, the
// pairs of words in one cluster and one category for the adjusted Rand
// index, the words whose nearest neighbour has their category for the
// neighbour share; ties count as "at least".
struct ScoreSignificance {
    double purity = 1;
    double rand_index = 1;
    double neighbour_share = 1;
};
// cut[i], nearest[i] (an index into the words) and categories[i] belong to
// word i. The random source starts from `seed`.
ScoreSignificance score_significance(const std::vector<long>& cut, const std::vector<long>& nearest,
                                     const std::vector<long>& categories, long permutations,
                                     std::uint32_t seed);
