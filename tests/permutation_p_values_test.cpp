// Permutation tests: the uniform draws and the shuffle from the random
// source, and the p-value estimator.
#include "analyse/measures/permutation_p_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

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

TEST(PermutationTest, ADrawAboveTheLastWholeMultipleIsDrawnAgain) {
    // A state whose next two draws are 32767 and 32766, found by running the
    // generator backwards: state = (next - 1) / 22695477 (mod 2^32), by the
    // multiplier's inverse. Their number, 2^30 - 2, lies above the last whole
    // multiple of 5 below 2^30 (2^30 - 4), so uniform_below draws two more.
    constexpr std::uint32_t multiplier = 22695477u;
    std::uint32_t inverse = multiplier;  // right in the low 3 bits; Newton doubles them
    for (int k = 0; k < 5; ++k)
        inverse *= 2u - multiplier * inverse;
    ASSERT_EQ(1u, multiplier * inverse);
    const long bound = 5;
    bool found = false;
    for (std::uint32_t low = 0; low < 0x20000u && !found; ++low) {
        const std::uint32_t after_first = (low >> 16) << 31 | 32767u << 16 | (low & 0xFFFFu);
        const std::uint32_t seed = (after_first - 1u) * inverse;
        RandomSource draws{seed};
        if (next_random(draws) != 32767 || next_random(draws) != 32766) continue;
        const long third = next_random(draws);
        const long redrawn = ((third << 15) | next_random(draws)) % bound;
        if (redrawn == ((1L << 30) - 2) % bound) continue;  // a seed where the two differ
        found = true;
        RandomSource random{seed};
        EXPECT_EQ(redrawn, uniform_below(random, bound)) << "seed " << seed;
        EXPECT_EQ(draws.state, random.state) << "four draws taken";
    }
    EXPECT_TRUE(found);
}

TEST(PermutationTest, PValueEstimator) {
    EXPECT_DOUBLE_EQ(0.001, permutation_p_value(0, 999));
    EXPECT_DOUBLE_EQ(0.5, permutation_p_value(499, 999));
    EXPECT_DOUBLE_EQ(1.0, permutation_p_value(999, 999));
    EXPECT_DOUBLE_EQ(1.0, permutation_p_value(0, 0));
}
