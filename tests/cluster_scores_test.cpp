// Scores of a clustering against categories: the cut of a known tree, purity,
// the adjusted Rand index and the nearest-neighbour share on fixtures with a
// known answer, their chance levels against every random arrangement of the
// labels, the spread over runs, and the word and category files.
#include "analyse/inputs/word_lists.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/dendrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "analyse/measures/run_statistics.h"
#include "analyse/outputs/tables.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

// The adjusted Rand index by counting pairs of words: same cluster and same
// category (a), same cluster only (b), same category only (c), neither (d).
double pair_counting_rand(const std::vector<long>& clusters, const std::vector<long>& categories) {
    double a = 0, b = 0, c = 0, d = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        for (std::size_t j = i + 1; j < clusters.size(); ++j) {
            const bool cluster = clusters[i] == clusters[j];
            const bool category = categories[i] == categories[j];
            (cluster && category ? a : cluster ? b : category ? c : d) += 1;
        }
    }
    return 2 * (a * d - b * c) / ((a + b) * (b + d) + (a + c) * (c + d));
}

}  // namespace

TEST(ClusterScores, CutTheTreeIntoEveryNumberOfClusters) {
    // The single-linkage tree of 0, 2, 3, 6, 10: {2 3}, then 0, then 6, then 10.
    Dendrogram tree;
    tree.names = {"p0", "p2", "p3", "p6", "p10"};
    tree.merges = {{1, 2, 1, 2}, {5, 0, 2, 3}, {6, 3, 3, 4}, {7, 4, 4, 5}};
    const std::vector<std::vector<long>> expected = {
        {1, 1, 1, 1, 1}, {1, 1, 1, 1, 2}, {1, 1, 1, 2, 3}, {1, 2, 2, 3, 4}, {1, 2, 3, 4, 5}};
    for (long clusters = 1; clusters <= 5; ++clusters)
        EXPECT_EQ(expected[clusters - 1], cut_tree(tree, clusters)) << clusters;
    // Numbered by the first leaf, whichever cluster the tree made first.
    tree.names = {"a", "b", "c"};
    tree.merges = {{1, 2, 1, 2}, {0, 3, 2, 3}};
    EXPECT_EQ((std::vector<long>{1, 2, 2}), cut_tree(tree, 2));
    tree.merges = {{0, 2, 1, 2}, {3, 1, 2, 3}};
    EXPECT_EQ((std::vector<long>{1, 2, 1}), cut_tree(tree, 2));
}

TEST(ClusterScores, PurityAndRandIndexOfKnownAssignments) {
    const std::vector<long> categories = {0, 0, 1, 1, 2, 2};
    const struct {
        std::vector<long> clusters;
        double purity;
        double rand_index;
    } cases[] = {
        // The categories themselves, under other numbers: perfect.
        {{7, 7, 3, 3, 5, 5}, 1.0, 1.0},
        // {0 0 1} {1 2 2}: 2 + 2 of 6 in their cluster's category; the pairs
        // give a = 2, b = 4, c = 1, d = 8: 2 (16 - 4) / (6 * 12 + 3 * 9) = 8/33.
        {{1, 1, 1, 2, 2, 2}, 4.0 / 6, 8.0 / 33},
        // All in one cluster: purity 2/6, and the index 0, as for no knowledge.
        {{1, 1, 1, 1, 1, 1}, 2.0 / 6, 0.0},
        // Every word alone: pure, but again no pair agreement.
        {{1, 2, 3, 4, 5, 6}, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.purity, cluster_purity(c.clusters, categories));
        EXPECT_NEAR(c.rand_index, adjusted_rand_index(c.clusters, categories), 1e-15);
        EXPECT_NEAR(pair_counting_rand(c.clusters, categories),
                    adjusted_rand_index(c.clusters, categories), 1e-15);
    }
    // Both partitions the same trivial one: the same partition, index 1.
    EXPECT_EQ(1.0, adjusted_rand_index({1, 1, 1}, {4, 4, 4}));
}

TEST(ClusterScores, ChanceLevelsAreTheMeanOverEveryRandomArrangement) {
    // Seven words in clusters of 3, 3 and 1; categories of sizes 3, 2, 2.
    // Every distinct arrangement of the category labels over the words is
    // equally likely under random assignment with these sizes.
    const std::vector<long> clusters = {1, 1, 1, 2, 2, 2, 3};
    const std::vector<long> nearest = {1, 0, 1, 4, 3, 4, 5};  // a word's nearest neighbour
    std::vector<long> labels = {0, 0, 0, 1, 1, 2, 2};
    double purity = 0, rand_index = 0, share = 0;
    long arrangements = 0;
    do {
        purity += cluster_purity(clusters, labels);
        rand_index += pair_counting_rand(clusters, labels);
        share += same_category_share(nearest, labels);
        ++arrangements;
    } while (std::next_permutation(labels.begin(), labels.end()));
    ASSERT_EQ(210, arrangements);  // 7! / (3! 2! 2!)
    EXPECT_NEAR(purity / arrangements, chance_purity(clusters, labels), 1e-12);
    EXPECT_NEAR(0.0, rand_index / arrangements, 1e-12);
    EXPECT_NEAR(share / arrangements, chance_same_category_share(labels), 1e-12);
    // (3 * 2 + 2 * 1 + 2 * 1) / (7 * 6), and far from the perfect 1.
    EXPECT_DOUBLE_EQ(10.0 / 42, chance_same_category_share(labels));
    EXPECT_LT(chance_purity(clusters, labels), 0.8);

    // A cluster of every word is as pure as the largest category by chance too.
    EXPECT_NEAR(3.0 / 7, chance_purity({1, 1, 1, 1, 1, 1, 1}, labels), 1e-12);
    EXPECT_NEAR(1.0, chance_purity({1, 2, 3, 4, 5, 6, 7}, labels), 1e-12);
}

TEST(ClusterScores, TheNearestNeighbourShareCountsWordsWhoseNeighbourSharesTheirCategory) {
    const std::vector<long> categories = {0, 0, 1, 1, 1};
    EXPECT_DOUBLE_EQ(1.0, same_category_share({1, 0, 3, 4, 2}, categories));
    EXPECT_DOUBLE_EQ(3.0 / 5, same_category_share({2, 0, 3, 4, 1}, categories));
}

TEST(ClusterScores, ChancePurityOfLargeClustersStaysExact) {
    // 1000 words in two categories of 500, cut into halves of 500: the
    // expected larger count of a hypergeometric draw of 500 from 500 + 500,
    // sum over k of max(k, 500 - k) C(500, k)^2 / C(1000, 500), computed in
    // exact fractions (C(1000, 500) and its terms are far beyond a double).
    // The logarithms of the counts are exact to a unit in their last place,
    // so the chance is too, to within 1e-14.
    std::vector<long> clusters(1000), labels(1000);
    for (int i = 0; i < 1000; ++i) {
        clusters[i] = i < 500;
        labels[i] = i % 2;
    }
    const double chance = chance_purity(clusters, labels);
    EXPECT_NEAR(0.51260620441829030, chance, 1e-14);
    // The larger count is about 250 + 0.8 standard deviations (7.9) of 500.
    EXPECT_GT(chance, 0.51);
    EXPECT_LT(chance, 0.515);
}

TEST(ClusterScores, MeanAndSampleDeviationOverRuns) {
    const RunSpread three = spread_across_runs({0.5, 0.7, 0.9});
    EXPECT_DOUBLE_EQ(0.7, three.mean);
    ASSERT_TRUE(three.deviation);
    EXPECT_DOUBLE_EQ(0.2, *three.deviation);  // sqrt((0.04 + 0 + 0.04) / 2)
    const RunSpread one = spread_across_runs({0.25});
    EXPECT_EQ(0.25, one.mean);
    EXPECT_FALSE(one.deviation);
}

TEST(ClusterScores, ReadsWordAndCategoryFiles) {
    TempDir dir;
    dir.write("woorden.txt", "\xEF\xBB\xBFsoep\n  vork \r\n\nsoep\nSoep\nlepel");
    EXPECT_EQ((std::vector<std::string>{"soep", "vork", "lepel"}),
              read_word_list(dir.path("woorden.txt")));
    dir.write("goed.cat", "soep\tvoedsel\r\n\n vork \t bestek \nlepel\tbestek");
    const CategoryList list = read_categories(dir.path("goed.cat"));
    EXPECT_EQ((std::vector<std::string>{"soep", "vork", "lepel"}), list.words);
    EXPECT_EQ((std::vector<std::string>{"voedsel", "bestek", "bestek"}), list.categories);

    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"soep\tvoedsel\nvork bestek\n", "Ongeldige regel in D/k.cat, regel 2"},
        {"soep\t\n", "Ongeldige regel in D/k.cat, regel 1"},
        {"\tvoedsel\n", "Ongeldige regel in D/k.cat, regel 1"},
        {"soep\tvoedsel\tvlees\n", "Ongeldige regel in D/k.cat, regel 1"},
        {"soep\tvoedsel\nsoep\tbeleg\n", "Woord soep staat twee keer in D/k.cat"},
        // Words are matched whatever the case of A-Z: one word, given twice.
        {"man\tdier\nMAN\tmens\n", "Woord MAN staat twee keer in D/k.cat"},
        {"Man\tdier\nmAn\tdier\n", "Woord mAn staat twee keer in D/k.cat"},
    };
    for (const auto& c : cases) {
        dir.write("k.cat", c.text);
        const Outcome outcome = run_captured([&] { read_categories(dir.path("k.cat")); });
        EXPECT_EQ(1, outcome.status);
        EXPECT_EQ(report(std::regex_replace(c.message, std::regex("D/"), dir.path() + "/")),
                  outcome.err);
    }
}
