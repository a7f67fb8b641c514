#include "analyse/measures/score_significance.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "analyse/measures/distance.h"
#include "analyse/measures/permutation_p_values.h"
#include "base/extended.h"
#include "base/random_source.h"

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

extended pairs(long count) {
    return extended(count) * (count - 1) / 2;
}

extended magnitude(extended value) {
    return value < 0 ? 0 - value : value;
}

// One run as the shuffles see it: its clusters and categories renumbered,
// and what the shuffle keeps (the margins of its cluster x category counts,
// the sum of all its distances, its numbers of pairs within and between
// categories), so that each score follows from a whole number or a sum:
//   purity          = (words in their cluster's largest category) / n
//   rand_index      = (same_pairs - expected) / (largest - expected),
//                     same_pairs the pairs in one cluster and one category
//   neighbour_share = (words whose nearest neighbour has their category) / n
//   separation      = (within / within_pairs) / ((all - within) / between_pairs),
//                     within the sum of the distances in one category.
struct ShuffledRun {
    const ScoredArrangement* run = nullptr;
    std::vector<long> clusters;
    long cluster_count = 0;
    std::vector<long> category;  // shuffled in place
    long category_count = 0;
    std::vector<long> counts;  // clusters x categories, reused
    extended expected_pairs = 0;
    extended largest_pairs = 0;
    extended all_distances = 0;
    long within_pairs = 0;
    long between_pairs = 0;
};

struct Scores {
    extended purity = 0;
    extended rand_index = 0;
    extended neighbour_share = 0;
    extended separation = 0;
};

ShuffledRun prepare(const ScoredArrangement& run) {
    ShuffledRun shuffled;
    shuffled.run = &run;
    shuffled.clusters = dense(run.clusters, shuffled.cluster_count);
    shuffled.category = dense(run.labels, shuffled.category_count);
    shuffled.counts.assign(static_cast<std::size_t>(shuffled.cluster_count * shuffled.category_count),
                           0);
    const std::size_t n = shuffled.category.size();
    std::vector<long> cluster_sizes(static_cast<std::size_t>(shuffled.cluster_count), 0);
    std::vector<long> category_sizes(static_cast<std::size_t>(shuffled.category_count), 0);
    for (std::size_t i = 0; i < n; ++i) {
        ++cluster_sizes[static_cast<std::size_t>(shuffled.clusters[i])];
        ++category_sizes[static_cast<std::size_t>(shuffled.category[i])];
    }
    extended row_pairs = 0, column_pairs = 0;
    for (long size : cluster_sizes)
        row_pairs = row_pairs + pairs(size);
    for (long size : category_sizes) {
        column_pairs = column_pairs + pairs(size);
        shuffled.within_pairs += size * (size - 1) / 2;
    }
    shuffled.between_pairs = static_cast<long>(n * (n - 1) / 2) - shuffled.within_pairs;
    shuffled.expected_pairs = row_pairs * column_pairs / pairs(static_cast<long>(n));
    shuffled.largest_pairs = (row_pairs + column_pairs) / 2;
    for (double distance : run.distances)
        shuffled.all_distances = shuffled.all_distances + distance;
    return shuffled;
}

// The scores of the run under its present (shuffled) categories.
Scores score(ShuffledRun& run) {
    const std::size_t n = run.category.size();
    std::fill(run.counts.begin(), run.counts.end(), 0);
    for (std::size_t i = 0; i < n; ++i)
        ++run.counts[static_cast<std::size_t>(run.clusters[i] * run.category_count +
                                              run.category[i])];
    long in_largest = 0, same_pairs = 0;
    for (long a = 0; a < run.cluster_count; ++a) {
        long largest = 0;
        for (long b = 0; b < run.category_count; ++b) {
            const long n_ab = run.counts[static_cast<std::size_t>(a * run.category_count + b)];
            largest = std::max(largest, n_ab);
            same_pairs += n_ab * (n_ab - 1) / 2;
        }
        in_largest += largest;
    }
    long neighbours = 0;
    const std::vector<long>& nearest = run.run->nearest;
    for (std::size_t i = 0; i < n; ++i)
        neighbours += run.category[static_cast<std::size_t>(nearest[i])] == run.category[i];
    extended within = 0;
    const std::vector<double>& distances = run.run->distances;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (run.category[i] == run.category[j])
                within = within + distances[pair_index(i, j, n)];
        }
    }
    Scores scores;
    const extended words = extended(static_cast<long>(n));
    scores.purity = in_largest / words;
    // Both partitions trivial and the same: the index is 1 for every shuffle.
    scores.rand_index = run.largest_pairs == run.expected_pairs
                            ? extended(1)
                            : (same_pairs - run.expected_pairs) /
                                  (run.largest_pairs - run.expected_pairs);
    scores.neighbour_share = neighbours / words;
    const extended between = run.all_distances - within;
    scores.separation = run.within_pairs == 0 || run.between_pairs == 0 || between <= 0
                            ? extended(std::nan(""))
                            : (within / run.within_pairs) / (between / run.between_pairs);
    return scores;
}

Scores mean_scores(std::vector<ShuffledRun>& runs) {
    Scores mean;
    for (ShuffledRun& run : runs) {
        const Scores scores = score(run);
        mean.purity = mean.purity + scores.purity;
        mean.rand_index = mean.rand_index + scores.rand_index;
        mean.neighbour_share = mean.neighbour_share + scores.neighbour_share;
        mean.separation = mean.separation + scores.separation;
    }
    const extended count = extended(static_cast<long>(runs.size()));
    return {mean.purity / count, mean.rand_index / count, mean.neighbour_share / count,
            mean.separation / count};
}

// How near a shuffled mean must come to count as reaching the observed one.
// 1e-12 as 1 / 10^12 rounds, times the larger of 1 and |observed|.
extended tie_margin(extended observed) {
    const extended size = magnitude(observed);
    return extended(1) / 1000000000000L * (1 < size ? size : extended(1));
}

}  // namespace

ScoreSignificance mean_score_significance(const std::vector<const ScoredArrangement*>& runs,
                                          long permutations, std::uint32_t seed) {
    std::vector<ShuffledRun> shuffled;
    shuffled.reserve(runs.size());
    for (const ScoredArrangement* run : runs)
        shuffled.push_back(prepare(*run));
    const Scores observed = mean_scores(shuffled);
    RandomSource random{seed};
    long purity = 0, rand_index = 0, neighbour_share = 0, separation = 0;
    for (long p = 0; p < permutations; ++p) {
        for (ShuffledRun& run : shuffled)
            shuffle(run.category, random);
        const Scores mean = mean_scores(shuffled);
        purity += mean.purity >= observed.purity - tie_margin(observed.purity);
        rand_index += mean.rand_index >= observed.rand_index - tie_margin(observed.rand_index);
        neighbour_share += mean.neighbour_share >=
                           observed.neighbour_share - tie_margin(observed.neighbour_share);
        separation += mean.separation <= observed.separation + tie_margin(observed.separation);
    }
    ScoreSignificance p;
    p.purity = permutation_p_value(purity, permutations);
    p.rand_index = permutation_p_value(rand_index, permutations);
    p.neighbour_share = permutation_p_value(neighbour_share, permutations);
    const bool no_separation = observed.separation != observed.separation;  // a NaN
    p.separation = no_separation ? std::nan("")
                                                   : permutation_p_value(separation, permutations);
    return p;
}

ScoreSignificance score_significance(const ScoredArrangement& run, long permutations,
                                     std::uint32_t seed) {
    return mean_score_significance({&run}, permutations, seed);
}
