// The sums in double-precision lanes through each set's table, lane by lane:
// a step on a float midpoint, a sum that leaves the normal float range, or
// neither, in each lane position of every chunk shape the set's lane count
// gives, against the plain steps; each redone step counted once, nothing
// stored past the sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/table.h"
#include "net/kernels.h"
#include "support/kernel_sets.h"

namespace {

// odd + just_short x factor lies 2^-62 (relative) below the midpoint between
// 1 + 2^-23 and 1 + 2^-22: a double rounds it onto the midpoint, extended
// precision below it.
constexpr float odd = 1.0f + 0x1p-23f;
constexpr float just_short = 0x1p-24f * (1.0f + 0x1p-19f);
constexpr float factor = 1.0f - 0x1p-19f;
// Sums outside the normal float range the lanes keep: the largest
// subnormal float, 2^-126 - 2^-149, and 2^127.
constexpr float subnormal = 0x1p-126f - 0x1p-149f;
constexpr float huge = 0x1p127f;

enum class Unit { ordinary, midpoint, subnormal, huge };
const Unit units[] = {Unit::ordinary, Unit::midpoint, Unit::subnormal, Unit::huge};

// The first weight of a unit's sum, and the second (its first step's x is
// 1, its second's `factor`); the others are 0.
float first_weight(Unit unit) {
    return unit == Unit::midpoint ? odd : unit == Unit::subnormal ? subnormal : huge;
}
float second_weight(Unit unit) {
    return unit == Unit::midpoint ? just_short : 0.0f;
}

const char* unit_name(Unit unit) {
    switch (unit) {
        case Unit::ordinary:
            return "ordinary";
        case Unit::midpoint:
            return "a step on a midpoint";
        case Unit::subnormal:
            return "a subnormal sum";
        case Unit::huge:
            return "a sum of 2^127";
    }
    return "?";
}

// The unit counts around 1, 2, 4, 6, 7 and 13 chunks of `lanes` (forward
// sums run six chunks side by side, backward four), and 1 to 3.
std::vector<long> unit_counts(long lanes) {
    std::vector<long> counts = {1, 2, 3};
    for (const long chunks : {1, 2, 4, 6, 7, 13})
        for (const long off : {-1, 0, 1})
            counts.push_back(chunks * lanes + off);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    counts.erase(counts.begin(), std::upper_bound(counts.begin(), counts.end(), 0L));
    return counts;
}

// The units of `count` a case puts its special unit in: the first and last
// lane of the first chunks, the one past them, the last unit and the one
// before it.
std::vector<long> lane_positions(long count, long lanes) {
    std::vector<long> at;
    for (const long p : {1L, 2L, lanes - 1, lanes, lanes + 1, 2 * lanes, count - 1, count})
        if (p >= 1 && p <= count) at.push_back(p);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// The same for a case of `unit`: none (0) for an ordinary one.
std::vector<long> unit_positions(Unit unit, long count, long lanes) {
    if (unit == Unit::ordinary) return {0};
    return lane_positions(count, lanes);
}

// Random floats of magnitude 1/8 to 1 with all 24 bits random, so that no
// step of theirs lands on a float midpoint but by a chance of 2^-29.
float random_weight(std::mt19937& random) {
    const float magnitude = std::ldexp(1.0f + static_cast<float>(random() >> 9) * 0x1p-23f,
                                       -1 - static_cast<int>(random() % 3));
    return random() % 2 == 0 ? magnitude : -magnitude;
}

// Whether a step's double result d (the fused step rounded once) lies
// halfway between two floats: the steps the lanes redo. Random weights land
// there too now and then, and the more often the more steps a set's lane
// count makes a test take.
bool on_a_midpoint(double d) {
    const float f = static_cast<float>(d);
    if (static_cast<double>(f) == d) return false;
    const float other = std::nextafter(f, d > f ? HUGE_VALF : -HUGE_VALF);
    return static_cast<double>(f) + static_cast<double>(other) == 2 * d;
}

// What the kernels must not store: beside the sums.
constexpr float sentinel = 0x1.abcdp3f;

bool same_bits(const float* a, const float* b, long count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

}  // namespace

class DoubleSums : public KernelSetTest {};

TEST_P(DoubleSums, ForwardSumsInEveryLanePosition) {
    const long lanes = table().double_lanes();
    std::mt19937 random(31);
    for (const long columns : unit_counts(lanes)) {
        for (const long rows : {2L, 3L, 5L}) {
            Table<float> W;
            W.resize(rows, columns + 1);
            std::vector<float> lower(rows);
            for (const Unit unit : units) {
                for (const long p : unit_positions(unit, columns, lanes)) {
                    for (float& w : W.cells)
                        w = random_weight(random);
                    for (float& x : lower)
                        x = std::fabs(random_weight(random));
                    lower[0] = 1.0f;
                    if (unit != Unit::ordinary) {
                        for (long r = 0; r < rows; ++r)
                            W[r][p] = 0.0f;
                        lower[1] = factor;
                        W[0][p] = -first_weight(unit);
                        W[1][p] = -second_weight(unit);
                    }
                    std::vector<float> plain(columns + 2, sentinel), fast(columns + 2, sentinel);
                    long midpoints = 0;
                    for (long c = 1; c <= columns; ++c) {
                        float sum = 0.0f;
                        for (long r = 0; r < rows; ++r) {
                            midpoints += on_a_midpoint(std::fma(-static_cast<double>(W[r][c]),
                                                                static_cast<double>(lower[r]),
                                                                static_cast<double>(sum)));
                            sum = sum_less(sum, W[r][c], lower[r]);
                        }
                        plain[c] = sum;
                    }
                    long redone = 0;
                    const bool done =
                        table().forward_sums_double(W, lower.data(), fast.data(), redone);
                    const std::string where = std::string(unit_name(unit)) + " in column " +
                                              std::to_string(p) + " of " +
                                              std::to_string(columns) + ", " +
                                              std::to_string(rows) + " rows";
                    EXPECT_EQ(unit == Unit::ordinary || unit == Unit::midpoint, done) << where;
                    if (!done) continue;
                    EXPECT_TRUE(same_bits(plain.data(), fast.data(), columns + 2)) << where;
                    EXPECT_EQ(midpoints, redone) << where;
                    if (unit == Unit::midpoint) {
                        EXPECT_GE(midpoints, 1) << where;
                    }
                }
            }
        }
    }
}

TEST_P(DoubleSums, BackwardSumsInEveryLanePosition) {
    const long lanes = table().double_lanes();
    std::mt19937 random(31);
    for (const long rows : unit_counts(lanes)) {
        // Four columns at a time, then the last one to three.
        for (const long columns : {2L, 3L, 4L, 5L, 7L, 8L}) {
            Table<float> W;
            W.resize(rows + 1, columns + 1);
            std::vector<float> upper_delta(columns + 1);
            for (const Unit unit : units) {
                for (const long p : unit_positions(unit, rows, lanes)) {
                    for (float& w : W.cells)
                        w = random_weight(random);
                    for (float& d : upper_delta)
                        d = random_weight(random);
                    if (unit != Unit::ordinary) {
                        for (long c = 1; c <= columns; ++c)
                            W[p][c] = 0.0f;
                        upper_delta[1] = 1.0f;
                        upper_delta[2] = factor;
                        W[p][1] = first_weight(unit);
                        W[p][2] = second_weight(unit);
                    }
                    std::vector<float> plain(rows + 2, sentinel), fast(rows + 2, sentinel);
                    long midpoints = 0;
                    for (long r = 1; r <= rows; ++r) {
                        float sum = 0.0f;
                        for (long c = 1; c <= columns; ++c) {
                            midpoints += on_a_midpoint(std::fma(static_cast<double>(W[r][c]),
                                                                static_cast<double>(upper_delta[c]),
                                                                static_cast<double>(sum)));
                            sum = sum_plus(sum, W[r][c], upper_delta[c]);
                        }
                        plain[r] = sum;
                    }
                    long redone = 0;
                    const bool done =
                        table().backward_sums_double(W, upper_delta.data(), fast.data(), redone);
                    const std::string where = std::string(unit_name(unit)) + " in row " +
                                              std::to_string(p) + " of " + std::to_string(rows) +
                                              ", " + std::to_string(columns) + " columns";
                    EXPECT_EQ(unit == Unit::ordinary || unit == Unit::midpoint, done) << where;
                    if (!done) continue;
                    EXPECT_TRUE(same_bits(plain.data(), fast.data(), rows + 2)) << where;
                    EXPECT_EQ(midpoints, redone) << where;
                    if (unit == Unit::midpoint) {
                        EXPECT_GE(midpoints, 1) << where;
                    }
                }
            }
        }
    }
}

TEST_P(DoubleSums, SumsEachSideOfTheNormalFloatRange) {
    // double_sums.cpp keeps a sum in the lanes while every value it takes is
    // 0 or lies in [smallest_normal_float, float_range_end) = [2^-126,
    // 2^127), in magnitude: outside, the midpoint test does not hold and the
    // kernel fails. Each sum here is one unit's, in each lane position of a
    // full and a partial chunk, beside units whose weights are 0.
    constexpr float largest = std::numeric_limits<float>::max();  // 2^128 - 2^104
    const struct {
        const char* what;
        std::vector<float> w, x;
        bool inside;
    } cases[] = {
        {"2^-126 + 2^-149", {0x1p-126f + 0x1p-149f}, {1.0f}, true},
        {"2^-126 - 2^-149", {0x1p-126f - 0x1p-149f}, {1.0f}, false},
        // Rounds in double onto the subnormal midpoint 513.5 x 2^-149, whose
        // low bits are all 0: the normal midpoint test would miss it.
        {"513 x 2^-149 + 2^-150 - 2^-196",
         {513 * 0x1p-149f, 0x1p-75f * (1 + 0x1p-23f)},
         {1.0f, 0x1p-75f * (1 - 0x1p-23f)},
         false},
        {"2^127 - 2^103", {0x1p127f - 0x1p103f}, {1.0f}, true},
        {"2^127", {0x1p127f}, {1.0f}, false},
        {"the largest float + 1.5 x 2^103 - 2^127",
         {largest, 0x1.8p103f, -0x1p127f},
         {1.0f, 1.0f, 1.0f},
         false},
        {"-2^-126 - 2^-149", {-0x1p-126f - 0x1p-149f}, {1.0f}, true},
        {"-2^-126 + 2^-149", {-0x1p-126f + 0x1p-149f}, {1.0f}, false},
        {"-2^127 + 2^103", {-0x1p127f + 0x1p103f}, {1.0f}, true},
        {"-2^127", {-0x1p127f}, {1.0f}, false},
        {"0.75 - 0.75 + 0.5, through 0", {0.75f, -0.75f, 0.5f}, {1.0f, 1.0f, 1.0f}, true},
    };
    const long lanes = table().double_lanes();
    const long units = lanes + 1;
    for (const auto& c : cases) {
        const long terms = static_cast<long>(c.w.size());
        for (const long p : lane_positions(units, lanes)) {
            const std::string where = std::string(c.what) + ", unit " + std::to_string(p) +
                                      " of " + std::to_string(units);
            // Backward: row p's sum, over columns 1..terms.
            Table<float> W;
            W.resize(units + 1, terms + 1);
            std::vector<float> upper_delta(terms + 1, 0.0f);
            for (long t = 0; t < terms; ++t) {
                W[p][t + 1] = c.w[t];
                upper_delta[t + 1] = c.x[t];
            }
            std::vector<float> fast(units + 2, sentinel);
            long redone = 0;
            EXPECT_EQ(c.inside, table().backward_sums_double(W, upper_delta.data(), fast.data(),
                                                             redone))
                << where;
            if (c.inside) {
                float sum = 0.0f;
                for (long t = 0; t < terms; ++t)
                    sum = sum_plus(sum, c.w[t], c.x[t]);
                EXPECT_EQ(0, std::memcmp(&sum, &fast[p], sizeof sum)) << where;
            }
            // Forward: column p's negated sum, over rows 0..terms-1.
            Table<float> V;
            V.resize(terms, units + 1);
            for (long t = 0; t < terms; ++t)
                V[t][p] = -c.w[t];
            std::fill(fast.begin(), fast.end(), sentinel);
            EXPECT_EQ(c.inside, table().forward_sums_double(V, c.x.data(), fast.data(), redone))
                << where << " (forward)";
            if (c.inside) {
                float sum = 0.0f;
                for (long t = 0; t < terms; ++t)
                    sum = sum_less(sum, -c.w[t], c.x[t]);
                EXPECT_EQ(0, std::memcmp(&sum, &fast[p], sizeof sum)) << where << " (forward)";
            }
            EXPECT_EQ(0, redone) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, DoubleSums, ::testing::ValuesIn(family_sets), kernel_set_test_name);
