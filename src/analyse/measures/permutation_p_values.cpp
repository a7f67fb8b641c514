/*
 * Draws bounded whole numbers from a random source, shuffles label lists with them, and turns a
 * count of shuffles into a p-value.
 */
#include "analyse/measures/permutation_p_values.h"

#include <algorithm>
#include <utility>

#include "base/extended.h"

long uniform_below(RandomSource& random, long bound) {
    constexpr long all = 1L << 30;
    // For bound 3, 2^30 % 3 is 1, so just the draw 2^30 - 1 is rejected.
    const long limit = all - all % bound;
    for (;;) {
        const long first = next_random(random);
        const long draw = (first << 15) | next_random(random);
        if (draw < limit) return draw % bound;
    }
}

void shuffle(std::vector<long>& items, RandomSource& random) {
    for (std::size_t i = items.size(); i-- > 1;) {
        const long j = uniform_below(random, static_cast<long>(i) + 1);
        std::swap(items[i], items[static_cast<std::size_t>(j)]);
    }
}

double permutation_p_value(long at_least, long permutations) {
    return to_double(extended(1 + at_least) / (1 + permutations));
}
