// Permutation tests: how often a score as high as a run's own comes out when
// the labels it rests on are dealt out at random. The shuffles are drawn from
// symprop's random source (base/random_source.h); the tests of the category
// scores are score_significance.h's, the agreement between runs agreement.h's.
#pragma once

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
