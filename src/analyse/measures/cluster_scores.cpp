#include "analyse/measures/cluster_scores.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "analyse/measures/distance.h"
#include "base/exp_log.h"
#include "base/extended.h"
#include "base/two_sum.h"

namespace {

// The labels renumbered 0, 1, ... in order of first appearance; `count` is
// set to the number of distinct labels.
std::vector<long> dense_labels(const std::vector<long>& labels, long& count) {
    std::map<long, long> number;
    std::vector<long> dense;
    dense.reserve(labels.size());
    for (long label : labels) {
        const auto found = number.emplace(label, static_cast<long>(number.size())).first;
        dense.push_back(found->second);
    }
    count = static_cast<long>(number.size());
    return dense;
}

// counts[a][b]: the words with cluster a and category b (dense labels).
std::vector<std::vector<long>> contingency(const std::vector<long>& clusters,
                                           const std::vector<long>& categories, long& cluster_count,
                                           long& category_count) {
    const std::vector<long> a = dense_labels(clusters, cluster_count);
    const std::vector<long> b = dense_labels(categories, category_count);
    std::vector<std::vector<long>> counts(cluster_count, std::vector<long>(category_count, 0));
    for (std::size_t i = 0; i < a.size(); ++i)
        ++counts[a[i]][b[i]];
    return counts;
}

extended pairs(long count) {
    return extended(count) * (count - 1) / 2;
}

// A cluster of `drawn` words as a random draw without replacement from
// `total` words with the given category sizes. Its count in category c is i
// with a chance proportional to C(size_c, i), over the ways of drawing.
// Each C(size_c, i) is weighted by p^i (1 - p)^(size_c - i), p = drawn / total,
// which keeps every weight a binomial probability (no overflow) and
// multiplies every way of drawing alike, by p^drawn (1 - p)^(total - drawn):
// the ways of drawing all together weigh the binomial probability of `drawn`
// in `total`.
struct Draw {
    long drawn = 0;
    // weight[c][j]: the weight of count first[c] + j in category c; weights
    // below 1e-30 of the category's largest are left out, which changes no
    // chance by more than about 1e-28.
    std::vector<std::vector<double>> weight;
    std::vector<long> first;
    double all = 0;  // the weight of every way of drawing
};

// log k! for k = 0..n, as the sum log 2 + ... + log k in that order, carried
// in two doubles (the sum and the rounding errors of its additions), so that
// a difference of them is exact to a unit or so in its own last place. Only
// log_of: the same on every machine.
struct LogFactorials {
    std::vector<double> high, low;
};

LogFactorials log_factorials(long n) {
    LogFactorials f;
    f.high.assign(n + 1, 0.0);
    f.low.assign(n + 1, 0.0);
    for (long k = 2; k <= n; ++k) {
        double error = 0;
        f.high[k] = two_sum(f.high[k - 1], log_of(static_cast<double>(k)), error);
        f.low[k] = f.low[k - 1] + error;
    }
    return f;
}

// log C(n, i) = log n! - log i! - log (n - i)!, the high parts subtracted
// with their errors kept.
double log_choose(const LogFactorials& f, long n, long i) {
    double first_error = 0, second_error = 0;
    const double first = two_sum(f.high[n], -f.high[i], first_error);
    const double second = two_sum(first, -f.high[n - i], second_error);
    return second + (first_error + second_error + ((f.low[n] - f.low[i]) - f.low[n - i]));
}

// C(n, i) p^i (1 - p)^(n - i) with p = drawn / total, 0 < drawn < total, its
// logarithms log p and log (1 - p) from the counts themselves.
double binomial_weight(const LogFactorials& f, long n, long i, double log_p, double log_q) {
    return exp_of(log_choose(f, n, i) + static_cast<double>(i) * log_p +
                  static_cast<double>(n - i) * log_q);
}

Draw prepare_draw(long drawn, const std::vector<long>& sizes, long total) {
    const LogFactorials f = log_factorials(total);
    const double log_total = log_of(static_cast<double>(total));
    const double log_p = log_of(static_cast<double>(drawn)) - log_total;
    const double log_q = log_of(static_cast<double>(total - drawn)) - log_total;
    Draw draw;
    draw.drawn = drawn;
    for (long size : sizes) {
        std::vector<double> all(size + 1);
        for (long i = 0; i <= size; ++i)
            all[i] = binomial_weight(f, size, i, log_p, log_q);
        const double largest = *std::max_element(all.begin(), all.end());
        long first = 0, last = size;
        while (all[first] < largest * 1e-30)
            ++first;
        while (all[last] < largest * 1e-30)
            --last;
        draw.weight.emplace_back(all.begin() + first, all.begin() + last + 1);
        draw.first.push_back(first);
    }
    draw.all = binomial_weight(f, total, drawn, log_p, log_q);
    return draw;
}

// The chance that no category has more than `most` of the drawn words:
//   [x^drawn] prod_c sum_{i <= most} weight_c(i) x^i / all.
// The product is kept only at the degrees from which `drawn` can still be
// reached with the categories to come. Sums of positive terms in double
// (rounding near 1e-16 of the chance), the inner loop runs in the lanes.
extended at_most_in_every_category(const Draw& draw, long most) {
    const std::size_t categories = draw.weight.size();
    // The least and the most the categories from c on can add.
    std::vector<long> least(categories + 1, 0), largest(categories + 1, 0);
    for (std::size_t c = categories; c-- > 0;) {
        const long last =
            std::min(most, draw.first[c] + static_cast<long>(draw.weight[c].size()) - 1);
        if (last < draw.first[c]) return 0;  // even the least likely count is above `most`
        least[c] = least[c + 1] + draw.first[c];
        largest[c] = largest[c + 1] + last;
    }
    if (draw.drawn < least[0] || draw.drawn > largest[0]) return 0;
    // poly[d - low]: the weight of drawing d words from the categories so far.
    std::vector<double> poly = {1.0}, next;
    long low = 0;
    for (std::size_t c = 0; c < categories; ++c) {
        const long first = draw.first[c];
        const long last = std::min(most, first + static_cast<long>(draw.weight[c].size()) - 1);
        const long new_low = std::max(low + first, draw.drawn - largest[c + 1]);
        const long new_high =
            std::min(low + static_cast<long>(poly.size()) - 1 + last, draw.drawn - least[c + 1]);
        next.assign(new_high - new_low + 1, 0.0);
        for (std::size_t j = 0; j < poly.size(); ++j) {
            if (poly[j] == 0) continue;
            const long d = low + static_cast<long>(j);
            for (long i = std::max(first, new_low - d); i <= last && d + i <= new_high; ++i)
                next[d + i - new_low] += poly[j] * draw.weight[c][i - first];
        }
        // Degrees whose weight is below 1e-30 of the largest can add no more
        // than about 1e-28 of `all` to the answer: leave them out at both ends.
        const double peak = *std::max_element(next.begin(), next.end());
        std::size_t begin = 0, end = next.size();
        while (begin < end && next[begin] < peak * 1e-30)
            ++begin;
        while (end > begin && next[end - 1] < peak * 1e-30)
            --end;
        if (begin == end) return 0;
        poly.assign(next.begin() + static_cast<long>(begin), next.begin() + static_cast<long>(end));
        low = new_low + static_cast<long>(begin);
    }
    if (draw.drawn < low || draw.drawn >= low + static_cast<long>(poly.size())) return 0;
    const extended chance = extended(poly[draw.drawn - low]) / draw.all;
    return chance < 1 ? chance : extended(1);
}

// E[largest category count] of a random cluster of `drawn` of `total` words:
// sum over m >= 0 of P(largest > m). Terms within 1e-12 of 0 (m high) or of 1
// (m low) are not computed one by one (the rounding of the logarithms of
// large counts is near 1e-12 already): P(largest <= m) grows with m, so a binary search finds
// where the terms stop being 0, and below the point where they are 1 they add
// one each.
extended expected_largest(long drawn, const std::vector<long>& sizes, long total) {
    if (drawn == total) return extended(*std::max_element(sizes.begin(), sizes.end()));
    const Draw draw = prepare_draw(drawn, sizes, total);
    const long top = std::min(drawn, *std::max_element(sizes.begin(), sizes.end()));
    const extended negligible = extended(1) / 1000000000000L;  // 1e-12 as 1 / 10^12 rounds
    // The smallest m whose term 1 - P(largest <= m) is negligible; m = top has 0.
    long low = 0, high = top;
    while (low < high) {
        const long middle = low + (high - low) / 2;
        if (1 - at_most_in_every_category(draw, middle) <= negligible) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    extended sum = 0;
    for (long m = high - 1; m >= 0; --m) {
        const extended at_most = at_most_in_every_category(draw, m);
        if (at_most <= negligible) {
            sum = sum + (m + 1);  // terms 0..m, each 1 to within the bound
            break;
        }
        sum = sum + (1 - at_most);
    }
    return sum;
}

}  // namespace

double cluster_purity(const std::vector<long>& clusters, const std::vector<long>& categories) {
    long cluster_count = 0, category_count = 0;
    const auto counts = contingency(clusters, categories, cluster_count, category_count);
    long right = 0;
    for (const std::vector<long>& row : counts)
        right += *std::max_element(row.begin(), row.end());
    return static_cast<double>(right) / static_cast<double>(clusters.size());
}

double chance_purity(const std::vector<long>& clusters, const std::vector<long>& categories) {
    long cluster_count = 0, category_count = 0;
    const auto counts = contingency(clusters, categories, cluster_count, category_count);
    const long total = static_cast<long>(clusters.size());
    std::vector<long> category_sizes(category_count, 0), cluster_sizes;
    for (const std::vector<long>& row : counts) {
        long size = 0;
        for (long b = 0; b < category_count; ++b) {
            category_sizes[b] += row[b];
            size += row[b];
        }
        cluster_sizes.push_back(size);
    }
    // Clusters of one size have one expectation: compute it once.
    std::map<long, extended> largest_of_size;
    extended sum = 0;
    for (long size : cluster_sizes) {
        auto found = largest_of_size.find(size);
        if (found == largest_of_size.end())
            found =
                largest_of_size.emplace(size, expected_largest(size, category_sizes, total)).first;
        sum = sum + found->second;
    }
    return to_double(sum / total);
}

double adjusted_rand_index(const std::vector<long>& clusters, const std::vector<long>& categories) {
    long cluster_count = 0, category_count = 0;
    const auto counts = contingency(clusters, categories, cluster_count, category_count);
    // index = sum C(n_ab, 2); its expectation = rows x columns / C(n, 2).
    extended index = 0, row_pairs = 0, column_pairs = 0;
    std::vector<long> column(category_count, 0);
    for (const std::vector<long>& row : counts) {
        long row_total = 0;
        for (long b = 0; b < category_count; ++b) {
            index = index + pairs(row[b]);
            row_total += row[b];
            column[b] += row[b];
        }
        row_pairs = row_pairs + pairs(row_total);
    }
    for (long b = 0; b < category_count; ++b)
        column_pairs = column_pairs + pairs(column[b]);
    const extended expected =
        row_pairs * column_pairs / pairs(static_cast<long>(clusters.size()));
    const extended largest = (row_pairs + column_pairs) / 2;
    if (largest == expected) return 1;  // both partitions trivial and the same
    return to_double((index - expected) / (largest - expected));
}

double same_category_share(const std::vector<long>& nearest, const std::vector<long>& categories) {
    long same = 0;
    for (std::size_t i = 0; i < nearest.size(); ++i)
        same += categories[nearest[i]] == categories[i];
    return static_cast<double>(same) / static_cast<double>(nearest.size());
}

double chance_same_category_share(const std::vector<long>& categories) {
    std::map<long, long> size;
    for (long category : categories)
        ++size[category];
    const extended n = extended(static_cast<long>(categories.size()));
    extended same = 0;
    for (const auto& [category, count] : size)
        same = same + extended(count) * (count - 1);
    return to_double(same / (n * (n - 1)));
}

double separation_ratio(const std::vector<double>& distances, const std::vector<long>& categories) {
    const std::size_t n = categories.size();
    extended within = 0, between = 0;
    long within_pairs = 0, between_pairs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double distance = distances[pair_index(i, j, n)];
            if (categories[i] == categories[j]) {
                within = within + distance;
                ++within_pairs;
            } else {
                between = between + distance;
                ++between_pairs;
            }
        }
    }
    if (within_pairs == 0 || between_pairs == 0 || between == 0) return std::nan("");
    return to_double((within / within_pairs) / (between / between_pairs));
}

RunScores score_run(const ScoredArrangement& run) {
    RunScores score;
    score.purity = cluster_purity(run.clusters, run.labels);
    score.chance_purity = chance_purity(run.clusters, run.labels);
    score.rand_index = adjusted_rand_index(run.clusters, run.labels);
    score.neighbour_share = same_category_share(run.nearest, run.labels);
    score.chance_neighbour_share = chance_same_category_share(run.labels);
    score.separation = separation_ratio(run.distances, run.labels);
    score.scored = static_cast<long>(run.labels.size());
    dense_labels(run.labels, score.categories);
    return score;
}
