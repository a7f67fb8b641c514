#include "analyse/measures/permutation_p_values.h"

#include <algorithm>
#include <map>
#include <utility>

long uniform_below(RandomSource& random, long bound) {
    constexpr long all = 1L << 30;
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
    return static_cast<double>(static_cast<long double>(1 + at_least) / (1 + permutations));
}

namespace {

// The labels renumbered 0, 1, ... in order of first appearance.
std::vector<long> dense(const std::vector<long>& labels, long& count) {
    std::map<long, long> number;
    std::vector<long> result;
    result.reserve(labels.size());
    for (long label : labels)
        result.push_back(number.emplace(label, static_cast<long>(number.size())).first->second);
    count = static_cast<long>(number.size());
    return result;
}

// The whole numbers that order the arrangements as the three scores do.
struct ScoreCounts {
    long purity = 0;      // words in their cluster's largest category
    long same_pairs = 0;  // pairs in one cluster and one category
    long neighbours = 0;  // words whose nearest neighbour has their category
};

// counts: room for clusters x categories cells, reused from call to call.
ScoreCounts count_scores(const std::vector<long>& cut, const std::vector<long>& nearest,
                         const std::vector<long>& category, long category_count,
                         std::vector<long>& counts) {
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t i = 0; i < cut.size(); ++i)
        ++counts[static_cast<std::size_t>(cut[i] * category_count + category[i])];
    ScoreCounts result;
    const std::size_t clusters = counts.size() / static_cast<std::size_t>(category_count);
    for (std::size_t a = 0; a < clusters; ++a) {
        long largest = 0;
        for (long b = 0; b < category_count; ++b) {
            const long n_ab =
                counts[a * static_cast<std::size_t>(category_count) + static_cast<std::size_t>(b)];
            largest = std::max(largest, n_ab);
            result.same_pairs += n_ab * (n_ab - 1) / 2;
        }
        result.purity += largest;
    }
    for (std::size_t i = 0; i < nearest.size(); ++i)
        result.neighbours += category[static_cast<std::size_t>(nearest[i])] == category[i];
    return result;
}

}  // namespace

ScoreSignificance score_significance(const std::vector<long>& cut, const std::vector<long>& nearest,
                                     const std::vector<long>& categories, long permutations,
                                     std::uint32_t seed) {
    long cluster_count = 0, category_count = 0;
    const std::vector<long> clusters = dense(cut, cluster_count);
    std::vector<long> category = dense(categories, category_count);
    std::vector<long> counts(static_cast<std::size_t>(cluster_count * category_count));
    const ScoreCounts observed = count_scores(clusters, nearest, category, category_count, counts);
    RandomSource random{seed};
    long purity = 0, same_pairs = 0, neighbours = 0;
    for (long p = 0; p < permutations; ++p) {
        shuffle(category, random);
        const ScoreCounts shuffled =
            count_scores(clusters, nearest, category, category_count, counts);
        purity += shuffled.purity >= observed.purity;
        same_pairs += shuffled.same_pairs >= observed.same_pairs;
        neighbours += shuffled.neighbours >= observed.neighbours;
    }
    return {permutation_p_value(purity, permutations),
            permutation_p_value(same_pairs, permutations),
            permutation_p_value(neighbours, permutations)};
}
