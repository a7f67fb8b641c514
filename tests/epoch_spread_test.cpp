#include "analyse/measures/epoch_spread.h"

#include <gtest/gtest.h>

#include <cmath>

// Runs whose snapshots lie at different epochs: each epoch's figure is
// over the runs that have it, the deviation the sample one (n - 1).
TEST(EpochSpread, EachEpochOverTheRunsThatHaveIt) {
    const std::vector<RunCurve> runs = {
        {"a", {0, 10, 20}, {1, 4, 9}}, {"b", {0, 20}, {3, 5}}, {"c", {0, 15, 20}, {5, 7, 1}}};
    const struct {
        long epoch;
        double mean;
        std::optional<double> deviation;
        long runs;
    } expected[] = {
        {0, 3, 2, 3},              // 1 3 5
        {10, 4, std::nullopt, 1},  // a alone: no spread
        {15, 7, std::nullopt, 1},  // c alone
        {20, 5, 4, 3},             // 9 5 1
    };
    const std::vector<EpochSpread> spread = spread_by_epoch(runs);
    ASSERT_EQ(4u, spread.size());
    for (std::size_t e = 0; e < spread.size(); ++e) {
        EXPECT_EQ(expected[e].epoch, spread[e].epoch);
        EXPECT_DOUBLE_EQ(expected[e].mean, spread[e].mean) << spread[e].epoch;
        EXPECT_EQ(expected[e].deviation, spread[e].deviation) << spread[e].epoch;
        EXPECT_EQ(expected[e].runs, spread[e].runs);
    }
}

TEST(EpochSpread, OneRunIsItsOwnMeanWithoutSpread) {
    const std::vector<EpochSpread> spread = spread_by_epoch({{"a", {0, 5}, {0.25, 0.5}}});
    ASSERT_EQ(2u, spread.size());
    EXPECT_EQ(0.5, spread[1].mean);
    EXPECT_FALSE(spread[1].deviation);
    EXPECT_TRUE(spread_by_epoch({}).empty());
}
