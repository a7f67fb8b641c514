// Permutation tests: the uniform draws and the shuffle from the random
// source, the p-value estimator, and the p-values of the category scores on
// a perfect assignment, on random ones, and against every arrangement of a
// small case.
#include "analyse/measures/permutation_p_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "analyse/measures/cluster_scores.h"

TEST(PermutationTest, DrawsAreUniformAndTheShuffleIsFisherYates) {
    RandomSource random{12345};
    std::vector<long> seen(7, 0);
    for (int k = 0; k < 70000; ++k) {
        const long draw = uniform_below(random, 7);
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, 7);
        ++seen[static_cast<std::size_t>(draw)];
    }
    for (long count : seen)
        EXPECT_NEAR(count, 10000, 500);  // five standard deviations
    EXPECT_EQ(0, uniform_below(random, 1));

    // The shuffle of three items from state 1, by hand: the draws of the
    // recurrence state = state * 22695477 + 1, bits 16..30, two to a number.
    std::uint32_t state = 1;
    const auto draw = [&] {
        state = state * 22695477u + 1u;
        return static_cast<long>((state >> 16) & 0x7FFFu);
    };
    std::vector<long> expected = {0, 1, 2};
    for (long i = 2; i >= 1; --i) {
        const long first = draw();
        const long both = (first << 15) | draw();  // below 2^30 - 2^30 % 3 here
        std::swap(expected[static_cast<std::size_t>(i)],
                  expected[static_cast<std::size_t>(both % (i + 1))]);
    }
    std::vector<long> items = {0, 1, 2};
    RandomSource from_one{1};
    shuffle(items, from_one);
    EXPECT_EQ(expected, items);

    // Every order of four items about equally often.
    std::map<std::vector<long>, long> orders;
    for (int k = 0; k < 24000; ++k) {
        std::vector<long> four = {0, 1, 2, 3};
        shuffle(four, random);
        ++orders[four];
    }
    EXPECT_EQ(24u, orders.size());
    for (const auto& [order, count] : orders)
        EXPECT_NEAR(count, 1000, 160);
}

TEST(PermutationTest, PValueEstimator) {
    EXPECT_DOUBLE_EQ(0.001, permutation_p_value(0, 999));
    EXPECT_DOUBLE_EQ(0.5, permutation_p_value(499, 999));
    EXPECT_DOUBLE_EQ(1.0, permutation_p_value(999, 999));
    EXPECT_DOUBLE_EQ(1.0, permutation_p_value(0, 0));
}

TEST(PermutationTest, PerfectAssignmentIsBeatenByNoShuffle) {
    // 40 words in 4 categories of 10; the cut is the categories, and each
    // word's nearest neighbour is the next word of its category.
    std::vector<long> categories, cut, nearest;
    for (long w = 0; w < 40; ++w) {
        categories.push_back(w / 10);
        cut.push_back(7 - w / 10);  // other numbers, the same partition
        nearest.push_back(w % 10 == 9 ? w - 9 : w + 1);
    }
    const ScoreSignificance p = score_significance(cut, nearest, categories, 999, 1);
    EXPECT_DOUBLE_EQ(0.001, p.purity);
    EXPECT_DOUBLE_EQ(0.001, p.rand_index);
    EXPECT_DOUBLE_EQ(0.001, p.neighbour_share);
    // Without shuffles every p-value is 1.
    const ScoreSignificance none = score_significance(cut, nearest, categories, 0, 1);
    EXPECT_EQ(1.0, none.purity);
    EXPECT_EQ(1.0, none.neighbour_share);
}

TEST(PermutationTest, RandomAssignmentsAreSeldomSignificant) {
    // Cuts and neighbours drawn independently of the categories: the
    // p-values spread over (0, 1], few of them at or below 0.05.
    RandomSource maker{777};
    long small = 0;
    long double sum = 0;
    const long trials = 200;
    for (long t = 0; t < trials; ++t) {
        std::vector<long> categories, cut, nearest;
        for (long w = 0; w < 60; ++w) {
            categories.push_back(w % 3);
            cut.push_back(uniform_below(maker, 3));
            long other = uniform_below(maker, 59);
            nearest.push_back(other >= w ? other + 1 : other);
        }
        const ScoreSignificance p =
            score_significance(cut, nearest, categories, 99, static_cast<std::uint32_t>(t));
        for (double value : {p.purity, p.rand_index, p.neighbour_share}) {
            ASSERT_GT(value, 0.0);
            ASSERT_LE(value, 1.0);
            small += value <= 0.05;
            sum += value;
        }
    }
    EXPECT_LE(small, 3 * trials * 12 / 100);
    const double mean = static_cast<double>(sum / (3 * trials));
    EXPECT_GT(mean, 0.4);
    EXPECT_LT(mean, 0.8);
}

TEST(PermutationTest, EstimateMatchesEveryArrangement) {
    // Eight words, two clusters of four, categories 0 0 0 1 | 1 1 1 0: the
    // exact p-value of each score is the share of the 70 arrangements of the
    // labels that score at least as high.
    const std::vector<long> cut = {1, 1, 1, 1, 2, 2, 2, 2};
    const std::vector<long> nearest = {1, 2, 3, 0, 5, 6, 7, 4};
    const std::vector<long> categories = {0, 0, 0, 1, 1, 1, 1, 0};
    const double purity = cluster_purity(cut, categories);
    const double rand_index = adjusted_rand_index(cut, categories);
    const double share = same_category_share(nearest, categories);
    std::vector<long> arrangement = {0, 0, 0, 0, 1, 1, 1, 1};
    long all = 0, purity_at_least = 0, rand_at_least = 0, share_at_least = 0;
    do {
        ++all;
        purity_at_least += cluster_purity(cut, arrangement) >= purity - 1e-12;
        rand_at_least += adjusted_rand_index(cut, arrangement) >= rand_index - 1e-12;
        share_at_least += same_category_share(nearest, arrangement) >= share - 1e-12;
    } while (std::next_permutation(arrangement.begin(), arrangement.end()));
    ASSERT_EQ(70, all);
    ASSERT_LT(purity_at_least, 70);  // the test can fail
    const long permutations = 20000;
    const ScoreSignificance p = score_significance(cut, nearest, categories, permutations, 99);
    // Within four standard deviations of the binomial estimate.
    const auto near = [&](double estimate, long at_least) {
        const double exact = static_cast<double>(at_least) / 70;
        EXPECT_NEAR(exact, estimate, 4 * std::sqrt(exact * (1 - exact) / permutations) + 1e-4)
            << at_least;
    };
    near(p.purity, purity_at_least);
    near(p.rand_index, rand_at_least);
    near(p.neighbour_share, share_at_least);
}
