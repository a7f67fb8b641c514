/*
 * Checks a pseudo-random generator and the scaling of its draws: a draw first advances the 32-bit
 * state and then takes its result from the new value, so the expected numbers hold only for this
 * order of draws from the given state.
 */
#include "base/random_source.h"

#include <gtest/gtest.h>

// Draws worked out by hand: state' = state * 22695477 + 1 mod 2^32, draw =
// bits 16..30 of state'. From state 0: 1 -> 0; 22695478 -> 346; ...
TEST(RandomSource, DrawsFollowTheRecurrence) {
    RandomSource random;
    random.state = 0;
    EXPECT_EQ(0, next_random(random));
    EXPECT_EQ(1u, random.state);
    EXPECT_EQ(346, next_random(random));
    EXPECT_EQ(22695478u, random.state);
    EXPECT_EQ(130, next_random(random));
    EXPECT_EQ(10982, next_random(random));
}

TEST(RandomSource, SeedKeepsTheLowSixteenBitsOfTheTime) {
    RandomSource random;
    // 0x12345678 has 0x5678 as its low sixteen bits; the upper half of the state starts at zero.
    seed_random(random, 0x12345678);
    EXPECT_EQ(0x5678u, random.state);
    const int expected[] = {30874, 10618, 27756, 2824};
    for (int d : expected)
        EXPECT_EQ(d, next_random(random));
}

TEST(RandomSource, DrawsStayWithinFifteenBits) {
    RandomSource random;
    random.state = 0xFFFFFFFFu;
    for (int n = 0; n < 100000; ++n) {
        const int d = next_random(random);
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 32767);
    }
}

TEST(UnitRandom, MapsTheDrawsOntoMinusOneToJustAboveOne) {
    // The expected values follow (draw - 16383) / 16383: 0 gives -1, 16383 gives 0, 32766 gives 1,
    // and the largest draw, 32767, gives 16384 / 16383.
    EXPECT_TRUE(extended(-1) == unit_random(0));
    EXPECT_TRUE(extended(0) == unit_random(16383));
    EXPECT_TRUE(extended(1) == unit_random(32766));
    EXPECT_TRUE(extended(16384) / extended(16383) == unit_random(32767));
    // The quotient is not rounded to float before it is scaled.
    EXPECT_FALSE(extended(store(unit_random(1))) == unit_random(1));
}
