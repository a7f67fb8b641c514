// The p-values of the category scores: a perfect assignment, random ones,
// every arrangement of a small case for one run and for the mean of two, and
// the calibration of the combined test on random data (p <= 0.05 in about
// 5% of the cases where the categories mean nothing).
#include "analyse/measures/score_significance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyse/measures/distance.h"
#include "analyse/measures/permutation_p_values.h"

namespace {

// An arrangement whose distances are those of the points on a line at
// `places` (one per word).
ScoredArrangement arrangement_of(const std::vector<long>& cut, const std::vector<long>& nearest,
                                 const std::vector<long>& categories,
                                 const std::vector<double>& places) {
    ScoredArrangement run{cut, nearest, categories, {}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j)
            run.distances.push_back(std::fabs(places[i] - places[j]));
    }
    return run;
}

// The four scores of a run by the formulas of cluster_scores.h.
struct Figures {
    double purity, rand_index, share, separation;
};
Figures figures_of(const ScoredArrangement& run, const std::vector<long>& categories) {
    return {cluster_purity(run.clusters, categories), adjusted_rand_index(run.clusters, categories),
            same_category_share(run.nearest, categories),
            separation_ratio(run.distances, categories)};
}

// Within four standard deviations of the binomial estimate of `exact`.
void expect_near_exact(double exact, double estimate, long permutations) {
    EXPECT_NEAR(exact, estimate, 4 * std::sqrt(exact * (1 - exact) / permutations) + 1e-4);
}

}  // namespace

TEST(ScoreSignificance, PerfectAssignmentIsBeatenByNoShuffle) {
    // 40 words in 4 categories of 10, at places 10 apart by category; the
    // cut is the categories, and each word's nearest neighbour is the next
    // word of its category.
    std::vector<long> categories, cut, nearest;
    std::vector<double> places;
    for (long w = 0; w < 40; ++w) {
        categories.push_back(w / 10);
        cut.push_back(7 - w / 10);  // other numbers, the same partition
        nearest.push_back(w % 10 == 9 ? w - 9 : w + 1);
        const long category = w / 10, rank = w % 10;
        places.push_back(10.0 * static_cast<double>(category) + 0.1 * static_cast<double>(rank));
    }
    const ScoredArrangement run = arrangement_of(cut, nearest, categories, places);
    const ScoreSignificance p = score_significance(run, 999, 1);
    EXPECT_DOUBLE_EQ(0.001, p.purity);
    EXPECT_DOUBLE_EQ(0.001, p.rand_index);
    EXPECT_DOUBLE_EQ(0.001, p.neighbour_share);
    EXPECT_DOUBLE_EQ(0.001, p.separation);
    // Without shuffles every p-value is 1.
    const ScoreSignificance none = score_significance(run, 0, 1);
    EXPECT_EQ(1.0, none.purity);
    EXPECT_EQ(1.0, none.neighbour_share);
    EXPECT_EQ(1.0, none.separation);
    // Without two words of one category there is no separation to test.
    const ScoredArrangement apart = arrangement_of({1, 2, 3}, {1, 0, 1}, {0, 1, 2}, {0, 1, 3});
    EXPECT_TRUE(std::isnan(score_significance(apart, 99, 1).separation));
}

TEST(ScoreSignificance, RandomAssignmentsAreSeldomSignificant) {
    // Cuts, neighbours and places drawn independently of the categories: the
    // p-values spread over (0, 1], few of them at or below 0.05.
    RandomSource maker{777};
    long small = 0;
    long double sum = 0;
    const long trials = 200;
    for (long t = 0; t < trials; ++t) {
        std::vector<long> categories, cut, nearest;
        std::vector<double> places;
        for (long w = 0; w < 60; ++w) {
            categories.push_back(w % 3);
            cut.push_back(uniform_below(maker, 3));
            long other = uniform_below(maker, 59);
            nearest.push_back(other >= w ? other + 1 : other);
            places.push_back(static_cast<double>(uniform_below(maker, 1000)));
        }
        const ScoreSignificance p = score_significance(
            arrangement_of(cut, nearest, categories, places), 99, static_cast<std::uint32_t>(t));
        for (double value : {p.purity, p.rand_index, p.neighbour_share, p.separation}) {
            ASSERT_GT(value, 0.0);
            ASSERT_LE(value, 1.0);
            small += value <= 0.05;
            sum += value;
        }
    }
    EXPECT_LE(small, 4 * trials * 12 / 100);
    const double mean = static_cast<double>(sum / (4 * trials));
    EXPECT_GT(mean, 0.4);
    EXPECT_LT(mean, 0.8);
}

TEST(ScoreSignificance, EstimateMatchesEveryArrangement) {
    // Eight words, two clusters of four, categories 0 0 0 1 | 1 1 1 0: the
    // exact p-value of each score is the share of the 70 arrangements of the
    // labels that score at least as high (the separation at most as high).
    const std::vector<long> cut = {1, 1, 1, 1, 2, 2, 2, 2};
    const std::vector<long> nearest = {1, 2, 3, 0, 5, 6, 7, 4};
    const std::vector<long> categories = {0, 0, 0, 1, 1, 1, 1, 0};
    const ScoredArrangement run =
        arrangement_of(cut, nearest, categories, {0, 1, 2.5, 4, 9, 10.5, 13, 17});
    const Figures observed = figures_of(run, categories);
    std::vector<long> arrangement = {0, 0, 0, 0, 1, 1, 1, 1};
    long all = 0, purity = 0, rand_index = 0, share = 0, separation = 0;
    do {
        ++all;
        const Figures f = figures_of(run, arrangement);
        purity += f.purity >= observed.purity - 1e-12;
        rand_index += f.rand_index >= observed.rand_index - 1e-12;
        share += f.share >= observed.share - 1e-12;
        separation += f.separation <= observed.separation + 1e-12;
    } while (std::next_permutation(arrangement.begin(), arrangement.end()));
    ASSERT_EQ(70, all);
    ASSERT_LT(purity, 70);  // the test can fail
    ASSERT_LT(separation, 35);
    const long permutations = 20000;
    const ScoreSignificance p = score_significance(run, permutations, 99);
    expect_near_exact(static_cast<double>(purity) / all, p.purity, permutations);
    expect_near_exact(static_cast<double>(rand_index) / all, p.rand_index, permutations);
    expect_near_exact(static_cast<double>(share) / all, p.neighbour_share, permutations);
    expect_near_exact(static_cast<double>(separation) / all, p.separation, permutations);
}

TEST(ScoreSignificance, MeanOfTwoRunsMatchesEveryPairOfArrangements) {
    // Two runs of eight and six words, each with its own cut, neighbours,
    // places and categories: the exact p-value of a mean score is the share
    // of the 70 x 20 pairs of arrangements (each run's labels dealt out on
    // their own) whose mean reaches the observed mean.
    const std::vector<long> first_categories = {0, 0, 0, 1, 1, 1, 1, 0};
    const ScoredArrangement first =
        arrangement_of({1, 1, 1, 1, 2, 2, 2, 2}, {1, 2, 3, 0, 5, 6, 7, 4}, first_categories,
                       {0, 1, 2.5, 4, 9, 10.5, 13, 17});
    const std::vector<long> second_categories = {5, 5, 9, 5, 9, 9};
    const ScoredArrangement second = arrangement_of({3, 3, 3, 4, 4, 4}, {1, 0, 1, 4, 5, 4},
                                                    second_categories, {0, 2, 3, 7, 8, 11});
    const Figures a = figures_of(first, first_categories);
    const Figures b = figures_of(second, second_categories);
    std::vector<long> one = {0, 0, 0, 0, 1, 1, 1, 1};
    long all = 0, purity = 0, rand_index = 0, share = 0, separation = 0;
    do {
        const Figures x = figures_of(first, one);
        std::vector<long> other = {5, 5, 5, 9, 9, 9};
        do {
            ++all;
            const Figures y = figures_of(second, other);
            purity += x.purity + y.purity >= a.purity + b.purity - 1e-12;
            rand_index += x.rand_index + y.rand_index >= a.rand_index + b.rand_index - 1e-12;
            share += x.share + y.share >= a.share + b.share - 1e-12;
            separation += x.separation + y.separation <= a.separation + b.separation + 1e-12;
        } while (std::next_permutation(other.begin(), other.end()));
    } while (std::next_permutation(one.begin(), one.end()));
    ASSERT_EQ(1400, all);
    ASSERT_LT(separation, all / 2);  // the test can fail
    const long permutations = 20000;
    const ScoreSignificance p = mean_score_significance({&first, &second}, permutations, 5);
    expect_near_exact(static_cast<double>(purity) / all, p.purity, permutations);
    expect_near_exact(static_cast<double>(rand_index) / all, p.rand_index, permutations);
    expect_near_exact(static_cast<double>(share) / all, p.neighbour_share, permutations);
    expect_near_exact(static_cast<double>(separation) / all, p.separation, permutations);
    // One run alone is that run's own test, shuffle for shuffle.
    const ScoreSignificance alone = mean_score_significance({&first}, 999, 3);
    const ScoreSignificance own = score_significance(first, 999, 3);
    EXPECT_EQ(own.purity, alone.purity);
    EXPECT_EQ(own.separation, alone.separation);
}

TEST(ScoreSignificance, CombinedTestIsCalibratedOnRandomData) {
    // Three runs of 30 words whose places, cuts and neighbours are drawn
    // independently of their categories: the p-value of the mean is at most
    // 0.05 in about 5% of the cases. With 99 shuffles p <= 0.05 means at most
    // 4 shuffles reach the observed mean, a chance of 5/100 for a figure
    // without ties (the separation ratio on random places) and less for the
    // counting scores, whose ties count as reaching it.
    RandomSource maker{4242};
    const long cases = 600;
    std::vector<long> small(4, 0);
    for (long t = 0; t < cases; ++t) {
        std::vector<ScoredArrangement> runs;
        for (int r = 0; r < 3; ++r) {
            std::vector<long> categories, cut, nearest;
            std::vector<double> places;
            for (long w = 0; w < 30; ++w) {
                categories.push_back(w % 3);
                cut.push_back(uniform_below(maker, 3));
                const long other = uniform_below(maker, 29);
                nearest.push_back(other >= w ? other + 1 : other);
                places.push_back(static_cast<double>(uniform_below(maker, 1 << 20)));
            }
            runs.push_back(arrangement_of(cut, nearest, categories, places));
        }
        const ScoreSignificance p = mean_score_significance({&runs[0], &runs[1], &runs[2]}, 99,
                                                            static_cast<std::uint32_t>(t));
        small[0] += p.purity <= 0.05;
        small[1] += p.rand_index <= 0.05;
        small[2] += p.neighbour_share <= 0.05;
        small[3] += p.separation <= 0.05;
    }
    // The binomial spread of 600 cases at 5%: sd 0.0089; three of them either side.
    const double sd = std::sqrt(0.05 * 0.95 / cases);
    for (long count : small)
        EXPECT_LE(static_cast<double>(count) / cases, 0.05 + 3 * sd) << count;
    EXPECT_GE(static_cast<double>(small[3]) / cases, 0.05 - 3 * sd) << small[3];
    EXPECT_GE(static_cast<double>(small[2]) / cases, 0.01) << small[2];  // not trivially valid
}
