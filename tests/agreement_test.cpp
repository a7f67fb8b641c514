// Agreement between runs and of a tree with its distances: the condensed
// order, average ranks, Pearson and Spearman on worked cases, the cophenetic
// correlation of a small tree, the Mantel test against every permutation of
// a small case, and runs that agree perfectly or not at all.
#include "analyse/measures/agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyse/measures/dendrogram.h"
#include "analyse/measures/permutation_p_values.h"

namespace {

std::vector<std::vector<double>> line_points(const std::vector<double>& at) {
    std::vector<std::vector<double>> points;
    for (double x : at)
        points.push_back({x});
    return points;
}

}  // namespace

TEST(Agreement, CondensedDistancesInPdistOrder) {
    EXPECT_EQ((std::vector<double>{1, 3, 7, 2, 6, 4}),
              condensed_distances(line_points({0, 1, 3, 7})));
    EXPECT_TRUE(condensed_distances(line_points({5})).empty());
}

TEST(Agreement, RanksAndCorrelationsOfWorkedCases) {
    EXPECT_EQ((std::vector<double>{3.5, 1, 3.5, 2}), average_ranks({3, 1, 3, 2}));
    EXPECT_EQ((std::vector<double>{2, 2, 2}), average_ranks({4, 4, 4}));
    // x = 1..5, y = 2 4 5 4 5: Sxy = 6, Sxx = 10, Syy = 6.
    EXPECT_NEAR(6 / std::sqrt(60.0), pearson_correlation({1, 2, 3, 4, 5}, {2, 4, 5, 4, 5}), 1e-15);
    // The ranks of y are 1 2.5 4.5 2.5 4.5: Sxy = 7, Sxx = 10, Syy = 9.
    EXPECT_NEAR(7 / std::sqrt(90.0), spearman_correlation({1, 2, 3, 4, 5}, {2, 4, 5, 4, 5}), 1e-15);
    EXPECT_NEAR(-1.0, pearson_correlation({1, 2, 3}, {6, 4, 2}), 1e-15);
    EXPECT_TRUE(std::isnan(pearson_correlation({1, 1, 1}, {1, 2, 3})));
    EXPECT_TRUE(std::isnan(pearson_correlation({1}, {1})));
}

TEST(Agreement, CopheneticCorrelationOfASmallTree) {
    // Single linkage on 0 1 3 7: {0 1} at 1, then 3 at 2, then 7 at 4. The
    // distances 1 3 7 2 6 4 against the cophenetic 1 2 4 2 4 4:
    // Sxy = 83/6, Sxx = 161/6, Syy = 53/6.
    const std::vector<std::vector<double>> points = line_points({0, 1, 3, 7});
    const Dendrogram tree = build_dendrogram({"a", "b", "c", "d"}, points, Linkage::single);
    EXPECT_NEAR(83 / std::sqrt(161.0 * 53), cophenetic_correlation(tree, points), 1e-15);
    // A tree of two points has one pair: no correlation.
    const Dendrogram two = build_dendrogram({"a", "b"}, line_points({0, 1}), Linkage::single);
    EXPECT_TRUE(std::isnan(cophenetic_correlation(two, line_points({0, 1}))));
}

TEST(Agreement, WorkedPairOfRuns) {
    // Run one: a b c d at 0 1 3 7; run two: d c b a e at 4 3 2 0 9 (e only
    // there). Over a b c d the distances are 1 3 7 2 6 4 and 2 3 4 1 2 1:
    // Pearson Sxy = 43/6, Sxx = 161/6, Syy = 41/6; Spearman on the ranks
    // 1 3 6 2 5 4 and 3.5 5 6 1.5 3.5 1.5: Sxy = 7.5, Sxx = 17.5, Syy = 16.5.
    const std::vector<std::string> names_one = {"a", "b", "c", "d"};
    const std::vector<std::string> names_two = {"d", "c", "b", "a", "e"};
    const auto points_one = line_points({0, 1, 3, 7});
    const auto points_two = line_points({4, 3, 2, 0, 9});
    const std::vector<long> cut_one = {1, 1, 2, 2};
    const std::vector<long> cut_two = {1, 1, 2, 2, 3};  // d c | b a | e
    const SharedWords shared = shared_words(names_one, names_two);
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3}), shared.first);
    EXPECT_EQ((std::vector<long>{3, 2, 1, 0}), shared.second);
    // A-Z regardless of case, every other byte exact.
    const SharedWords folded = shared_words({"Kaas", "café", "x"}, {"CAFÉ", "kaas", "café"});
    EXPECT_EQ((std::vector<long>{0, 1}), folded.first);
    EXPECT_EQ((std::vector<long>{1, 2}), folded.second);
    const RunAgreement agreement =
        agree({&names_one, &points_one, &cut_one}, {&names_two, &points_two, &cut_two}, 0, 1);
    EXPECT_EQ(4, agreement.words);
    EXPECT_NEAR(43 / std::sqrt(161.0 * 41), agreement.pearson, 1e-15);
    EXPECT_NEAR(7.5 / std::sqrt(17.5 * 16.5), agreement.spearman, 1e-15);
    // a b | c d against a b | c d on the shared words.
    EXPECT_DOUBLE_EQ(1.0, agreement.rand_index);
    EXPECT_EQ(1.0, agreement.mantel_p);
}

TEST(Agreement, RunsSharingTooFewWordsOrSpreadHaveNoFigures) {
    const std::vector<std::string> one = {"a", "b", "c"}, two = {"c", "b", "x"};
    const auto points = line_points({0, 1, 3});
    const std::vector<long> cut = {1, 1, 2};
    const RunAgreement apart = agree({&one, &points, &cut}, {&two, &points, &cut}, 99, 1);
    EXPECT_EQ(2, apart.words);
    EXPECT_TRUE(std::isnan(apart.rand_index));
    EXPECT_TRUE(std::isnan(apart.pearson));
    EXPECT_TRUE(std::isnan(apart.mantel_p));
    // Three points at one place: no spread in the second run's distances.
    const auto together = line_points({2, 2, 2});
    const RunAgreement flat = agree({&one, &points, &cut}, {&one, &together, &cut}, 99, 1);
    EXPECT_EQ(3, flat.words);
    EXPECT_DOUBLE_EQ(1.0, flat.rand_index);
    EXPECT_TRUE(std::isnan(flat.pearson));
    EXPECT_TRUE(std::isnan(flat.spearman));
    EXPECT_TRUE(std::isnan(flat.mantel_p));
}

TEST(Agreement, MantelMatchesEveryPermutation) {
    // Six words in the plane: the exact p-value is the share of the 720
    // orders of the second run's words whose distances correlate with the
    // first run's at least as the observed ones (120 of them, scipy agrees).
    const std::vector<std::vector<double>> one = {{0, 0}, {1, 0}, {3, 1}, {7, 2}, {8, 5}, {2, 6}};
    const std::vector<std::vector<double>> two = {{0, 0}, {1, 3}, {3, 1}, {4, 2}, {2, 5}, {2, 2}};
    const auto x = condensed_distances(one);
    const auto y = condensed_distances(two);
    const double observed = pearson_correlation(x, y);
    std::vector<long> order = {0, 1, 2, 3, 4, 5};
    long all = 0, at_least = 0;
    do {
        std::vector<std::vector<double>> permuted;
        for (long word : order)
            permuted.push_back(two[static_cast<std::size_t>(word)]);
        ++all;
        at_least += pearson_correlation(x, condensed_distances(permuted)) >= observed - 1e-12;
    } while (std::next_permutation(order.begin(), order.end()));
    ASSERT_EQ(720, all);
    ASSERT_EQ(120, at_least);
    const long permutations = 20000;
    const double exact = static_cast<double>(at_least) / 720;
    EXPECT_NEAR(exact, mantel_p_value(x, y, 6, permutations, 3),
                4 * std::sqrt(exact * (1 - exact) / permutations));
}

TEST(Agreement, RunsThatAgreePerfectly) {
    // The same words in another order, the vectors doubled: the distances
    // are doubled, so every figure is 1 and no permutation comes near.
    RandomSource random{2024};
    std::vector<std::string> names_one, names_two;
    std::vector<std::vector<double>> points_one, points_two;
    std::vector<long> cut_one, cut_two;
    for (long w = 0; w < 30; ++w) {
        names_one.push_back("w" + std::to_string(w));
        points_one.push_back({static_cast<double>(uniform_below(random, 1000)),
                              static_cast<double>(uniform_below(random, 1000))});
        cut_one.push_back(w % 4 + 1);
    }
    for (long w = 29; w >= 0; --w) {
        names_two.push_back(names_one[static_cast<std::size_t>(w)]);
        points_two.push_back({2 * points_one[static_cast<std::size_t>(w)][0],
                              2 * points_one[static_cast<std::size_t>(w)][1]});
        cut_two.push_back(10 - cut_one[static_cast<std::size_t>(w)]);
    }
    const RunAgreement agreement =
        agree({&names_one, &points_one, &cut_one}, {&names_two, &points_two, &cut_two}, 999, 5);
    EXPECT_EQ(30, agreement.words);
    EXPECT_NEAR(1.0, agreement.pearson, 1e-15);
    EXPECT_NEAR(1.0, agreement.spearman, 1e-15);
    EXPECT_DOUBLE_EQ(1.0, agreement.rand_index);
    EXPECT_DOUBLE_EQ(0.001, agreement.mantel_p);
}

TEST(Agreement, UnrelatedRunsAgreeByChanceOnly) {
    // Independent random vectors: correlations near 0, the Mantel p-values
    // spread over (0, 1], few at or below 0.05.
    RandomSource random{31};
    const auto random_points = [&] {
        std::vector<std::vector<double>> points;
        for (long w = 0; w < 25; ++w) {
            points.push_back({static_cast<double>(uniform_below(random, 1000)),
                              static_cast<double>(uniform_below(random, 1000)),
                              static_cast<double>(uniform_below(random, 1000))});
        }
        return points;
    };
    std::vector<std::string> names;
    std::vector<long> cut;
    for (long w = 0; w < 25; ++w) {
        names.push_back("w" + std::to_string(w));
        cut.push_back(w % 3);
    }
    long small = 0;
    long double sum_p = 0, sum_r = 0;
    const long trials = 60;
    for (long t = 0; t < trials; ++t) {
        const auto one = random_points(), two = random_points();
        std::vector<long> cut_two = cut;
        shuffle(cut_two, random);
        const RunAgreement agreement = agree({&names, &one, &cut}, {&names, &two, &cut_two}, 99,
                                             static_cast<std::uint32_t>(t));
        EXPECT_LT(std::fabs(agreement.pearson), 0.5);
        EXPECT_LT(std::fabs(agreement.rand_index), 0.3);
        small += agreement.mantel_p <= 0.05;
        sum_p += agreement.mantel_p;
        sum_r += agreement.pearson;
    }
    EXPECT_LE(small, trials * 15 / 100);
    EXPECT_GT(sum_p / trials, 0.3);
    EXPECT_LT(sum_p / trials, 0.7);
    EXPECT_LT(std::fabs(static_cast<double>(sum_r / trials)), 0.1);
}
