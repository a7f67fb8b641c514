/*
 * Checks the sizes of the layers, the layout of the arrays and the order in which the starting
 * weights are drawn. The network comes from small_run() on a single pattern; the weights are
 * compared with a second generator started from the same seed, so one draw more, less or out of
 * turn shifts the values after it.
 */
#include "net/network.h"

#include <gtest/gtest.h>

#include "base/extended.h"
#include "support/small_run.h"

// A given of 0 asks for half the input units, rounded down but at least 2: 19 gives 9, 3 gives 1
// and so 2.
TEST(HiddenUnits, DerivedFromTheInputLayerUnlessGiven) {
    const struct {
        long given, input_units, resolved;
    } cases[] = {
        {0, 18, 9}, {0, 3, 2}, {0, 19, 9}, {0, 1, 2}, {40, 18, 40}, {2, 100, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.resolved, resolve_hidden_units(c.given, c.input_units))
            << c.given << " " << c.input_units;
    }
}

TEST(Network, ArraysHaveAnElementBeyondTheirHighestIndexAndBiasUnitsAreOne) {
    TempDir dir;
    const RunState run = small_run(dir, "a b c / d\n", 6);
    const Network& net = run.network;
    EXPECT_EQ(18, net.input_units);
    EXPECT_EQ(9, net.hidden_units);
    EXPECT_EQ(6, net.output_units);
    EXPECT_EQ(19u, net.input.size());
    EXPECT_EQ(10u, net.hidden.size());
    EXPECT_EQ(7u, net.output.size());
    EXPECT_EQ(19u, net.delta_in.size());
    EXPECT_EQ(19, net.W1.rows);
    EXPECT_EQ(10, net.W1.columns);
    EXPECT_EQ(10, net.W2.rows);
    EXPECT_EQ(7, net.W2.columns);
    EXPECT_EQ(1.0f, net.input[0]);
    EXPECT_EQ(1.0f, net.hidden[0]);
}

TEST(RandomWeights, OneDrawPerWeightW1RowByRowThenW2) {
    TempDir dir;
    const RunState run = small_run(dir, "a / b\n", 3, 0, 77);
    const Network& net = run.network;  // 3/2/3
    RandomSource replay;
    replay.state = 77;
    // The vectors of !NILL, !ANY, a and b drew first.
    for (int n = 0; n < 4 * 3; ++n)
        next_random(replay);
    const float range = 0.3f;
    // Row 0 holds the weights from the bias unit and draws like the others; column 0 would lead
    // into a bias unit, so it stays 0 and takes no draw.
    for (long i = 0; i <= 3; ++i) {
        EXPECT_EQ(0.0f, net.W1[i][0]);
        for (long j = 1; j <= 2; ++j) {
            EXPECT_EQ(store(unit_random(next_random(replay)) * range), net.W1[i][j]);
        }
    }
    for (long j = 0; j <= 2; ++j) {
        EXPECT_EQ(0.0f, net.W2[j][0]);
        for (long k = 1; k <= 3; ++k) {
            EXPECT_EQ(store(unit_random(next_random(replay)) * range), net.W2[j][k]);
        }
    }
    // (3 + 1) x 2 + (2 + 1) x 3 draws in all.
    EXPECT_EQ(replay.state, run.random.state);
}
