/*
 * Measures how far two runs agree on the words they share, and how well a merge tree keeps the
 * distances of its points. agree() matches the words, picks out their vectors and cut numbers in
 * one common order, and compares the cuts by the adjusted Rand index and the pairwise distances by
 * correlation and a permutation test. The pair order links the steps: condensed_distances() lays
 * the pairs out row by row, and the correlations and mantel_p_value() count on entry k meaning the
 * same pair in both lists. Undefined correlations come out as NaN.
 */
#include "analyse/measures/agreement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/dendrogram.h"
#include "analyse/measures/distance.h"
#include "analyse/measures/permutation_p_values.h"
#include "data/symbols.h"

namespace {

// `values` may not be empty, as the sum is divided by its size; the callers check their sizes
// first.
extended mean_of(const std::vector<double>& values) {
    extended sum = 0;
    for (double value : values)
        sum = sum + value;
    return sum / static_cast<long>(values.size());
}

extended magnitude(extended value) {
    return value < 0 ? 0 - value : value;
}

}  // namespace

// Pairs run with the first index slowest: four points give (0,1), (0,2), (0,3), (1,2), (1,3),
// (2,3). mantel_p_value() walks its list in this same order, so the two must change together.
std::vector<double> condensed_distances(const std::vector<std::vector<double>>& points) {
    const std::size_t n = points.size();
    std::vector<double> distances;
    distances.reserve(n < 2 ? 0 : n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j)
            distances.push_back(euclidean_distance(points[i], points[j]));
    }
    return distances;
}

namespace {

// Calls visit(a, b, height) for every pair of leaves a, b, with the height
// of the merge that joins them.
template <typename Visit>
void for_each_joined_pair(const Dendrogram& tree, Visit visit) {
    // Two leaves sit on opposite sides of exactly one merge, so a pair comes up once over the
    // whole tree. The left leaf is passed first, and it may have the higher number.
    for (const Merge& merge : tree.merges) {
        const std::vector<long> left = cluster_members(tree, merge.left);
        const std::vector<long> right = cluster_members(tree, merge.right);
        for (long a : left) {
            for (long b : right)
                visit(a, b, merge.distance);
        }
    }
}

}  // namespace

// The Pearson correlation between each pair's own distance and the height at which the tree joins
// it. The tree is walked twice, for the means and then for the centred sums; distances are
// computed again rather than stored, which costs time but no memory per pair. Leaf numbers index
// `points` directly.
double cophenetic_correlation(const Dendrogram& tree,
                              const std::vector<std::vector<double>>& points) {
    const auto distance = [&](long a, long b) {
        return euclidean_distance(points[static_cast<std::size_t>(a)],
                                  points[static_cast<std::size_t>(b)]);
    };
    extended pairs = 0, sum_d = 0, sum_c = 0;
    for_each_joined_pair(tree, [&](long a, long b, double height) {
        pairs = pairs + 1;
        sum_d = sum_d + distance(a, b);
        sum_c = sum_c + height;
    });
    if (pairs < 2) return std::numeric_limits<double>::quiet_NaN();
    const extended mean_d = sum_d / pairs, mean_c = sum_c / pairs;
    extended products = 0, squares_d = 0, squares_c = 0;
    for_each_joined_pair(tree, [&](long a, long b, double height) {
        const extended dd = distance(a, b) - mean_d, dc = height - mean_c;
        products = products + dd * dc;
        squares_d = squares_d + dd * dd;
        squares_c = squares_c + dc * dc;
    });
    // When all distances or all heights are equal there is no spread to correlate, and the
    // division below would be by zero.
    if (squares_d == 0 || squares_c == 0) return std::numeric_limits<double>::quiet_NaN();
    return to_double(products / sqrt_of(to_double(squares_d * squares_c)));
}

// x and y must be equally long and list the same items in the same order.
double pearson_correlation(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 2) return std::numeric_limits<double>::quiet_NaN();
    const extended mean_x = mean_of(x), mean_y = mean_of(y);
    extended products = 0, squares_x = 0, squares_y = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const extended dx = x[k] - mean_x, dy = y[k] - mean_y;
        products = products + dx * dy;
        squares_x = squares_x + dx * dx;
        squares_y = squares_y + dy * dy;
    }
    if (squares_x == 0 || squares_y == 0) return std::numeric_limits<double>::quiet_NaN();
    return to_double(products / sqrt_of(to_double(squares_x * squares_y)));
}

std::vector<double> average_ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    // Equal values share the mean of the ranks they cover. For 5, 2, 5, 9 the order is 1, 0, 2, 3;
    // the run of fives has first = 1 and last = 2, so both get (1 + 2 + 2) / 2 = 2.5, and the
    // ranks are 2.5, 1, 2.5, 4.
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;  // the run of equal values first..last
        while (last + 1 < order.size() && values[order[last + 1]] == values[order[first]])
            ++last;
        // Ranks first + 1 .. last + 1, their mean a whole or half number.
        const double rank = static_cast<double>(first + last + 2) / 2;
        for (std::size_t k = first; k <= last; ++k)
            ranks[order[k]] = rank;
        first = last + 1;
    }
    return ranks;
}

// Taking Pearson over the ranks stays right with ties, where the shortcut through squared rank
// differences does not.
double spearman_correlation(const std::vector<double>& x, const std::vector<double>& y) {
    return pearson_correlation(average_ranks(x), average_ranks(y));
}

// One-sided test: counts the shuffles of y's words that give at least the observed product sum.
// Words are shuffled, not single distances, because distances that share a word depend on each
// other. Shuffling leaves the means and spreads unchanged, so comparing product sums ranks the
// shuffles as comparing correlations would.
double mantel_p_value(const std::vector<double>& x, const std::vector<double>& y, long words,
                      long permutations, std::uint32_t seed) {
    const auto n = static_cast<std::size_t>(words);
    if (n < 3 || permutations <= 0) return permutation_p_value(0, 0);
    // y as a full square matrix, so that a permuted row is read in place.
    std::vector<double> square(n * n, 0.0);
    // Both halves are filled because a shuffled order can put the higher word first. The diagonal
    // is never read.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j)
            square[i * n + j] = square[j * n + i] = y[pair_index(i, j, n)];
    }
    // Centring x alone is enough: the centred values sum to zero, so subtracting y's mean would
    // not change the product sum.
    const extended mean_x = mean_of(x);
    std::vector<extended> centred(x.size());
    extended sizes = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        centred[k] = x[k] - mean_x;
        sizes = sizes + magnitude(centred[k] * y[k]);
    }
    // sum (x - mean x) y_perm over the pairs, y's words taken in `order`;
    // four partial sums, so that the additions need not wait on each other.
    const auto products = [&](const std::vector<long>& order) {
        extended sum[4] = {0, 0, 0, 0};
        const extended* c = centred.data();
        // `c` runs on through the condensed pairs and must advance n - 1 - i places in row i. With
        // n = 6, row 0 takes j = 1 to 4 as one block of four and j = 5 in the tail loop.
        for (std::size_t i = 0; i < n; ++i) {
            const double* row = &square[static_cast<std::size_t>(order[i]) * n];
            const long* column = order.data();
            std::size_t j = i + 1;
            for (; j + 4 <= n; j += 4, c += 4) {
                sum[0] = sum[0] + c[0] * row[column[j]];
                sum[1] = sum[1] + c[1] * row[column[j + 1]];
                sum[2] = sum[2] + c[2] * row[column[j + 2]];
                sum[3] = sum[3] + c[3] * row[column[j + 3]];
            }
            for (; j < n; ++j, ++c)
                sum[0] = sum[0] + *c * row[column[j]];
        }
        return (sum[0] + sum[1]) + (sum[2] + sum[3]);
    };
    std::vector<long> order(n);
    std::iota(order.begin(), order.end(), 0L);
    // 1e-12 to the extended step, as 1 / 10^12 rounds.
    const extended observed = products(order) - extended(1) / 1000000000000L * sizes;
    RandomSource random{seed};
    long at_least = 0;
    for (long p = 0; p < permutations; ++p) {
        // Each shuffle starts from the previous order; `order` is not reset.
        shuffle(order, random);
        // Another order of adding rounds differently, so `observed` was lowered a little
        // beforehand to let an exact tie count.
        at_least += products(order) >= observed;
    }
    return permutation_p_value(at_least, permutations);
}

// The symbol number serves as the word's position in `second`, which requires that list to hold no
// word twice. The result follows the order of `first`.
SharedWords shared_words(const std::vector<std::string>& first,
                         const std::vector<std::string>& second) {
    SymbolTable table;  // the second run's words, matched as the corpus matches names
    for (const std::string& word : second)
        intern_symbol(table, word);
    SharedWords shared;
    for (std::size_t k = 0; k < first.size(); ++k) {
        const long found = find_symbol(table, first[k]);
        if (found < 0) continue;
        shared.first.push_back(static_cast<long>(k));
        shared.second.push_back(found);
    }
    return shared;
}

// Worked out in double, so a large word count cannot overflow: 1000 words make 499500 pairs, or
// 23976000 bytes.
double agreement_bytes(long words) {
    const double pairs = static_cast<double>(words) * static_cast<double>(words - 1) / 2;
    return 48 * pairs;
}

RunAgreement agree(const RunView& first, const RunView& second, long permutations,
                   std::uint32_t seed) {
    const SharedWords shared = shared_words(*first.names, *second.names);
    RunAgreement agreement;
    agreement.words = static_cast<long>(shared.first.size());
    std::vector<std::vector<double>> points_first, points_second;
    std::vector<long> cut_first, cut_second;
    // Entry k of all four lists belongs to the same shared word; the distance lists below line up
    // only because of this.
    for (std::size_t k = 0; k < shared.first.size(); ++k) {
        const auto a = static_cast<std::size_t>(shared.first[k]);
        const auto b = static_cast<std::size_t>(shared.second[k]);
        points_first.push_back((*first.points)[a]);
        points_second.push_back((*second.points)[b]);
        cut_first.push_back((*first.cut)[a]);
        cut_second.push_back((*second.cut)[b]);
    }
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    // Two words give a single distance, too few to correlate. The word count is still reported.
    if (agreement.words < 3) {
        agreement.rand_index = agreement.pearson = agreement.spearman = agreement.mantel_p =
            not_a_number;
        return agreement;
    }
    agreement.rand_index = adjusted_rand_index(cut_first, cut_second);
    const std::vector<double> x = condensed_distances(points_first);
    const std::vector<double> y = condensed_distances(points_second);
    agreement.pearson = pearson_correlation(x, y);
    agreement.spearman = spearman_correlation(x, y);
    // Without a correlation there is nothing to test.
    agreement.mantel_p = std::isnan(agreement.pearson)
                             ? not_a_number
                             : mantel_p_value(x, y, agreement.words, permutations, seed);
    return agreement;
}
