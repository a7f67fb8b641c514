// The bounds the fast kernels' proofs rest on. For each, a case just inside
// (proved in the tier the bound admits it to, equal to the plain result) and
// one just outside (sent on to a slower tier, still equal), so that a bound
// loosened or a guard dropped fails here. Each case names the constant it
// holds; the numbers are worked out beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "net/fast_kernels.h"
#include "run/epoch_loop.h"
#include "support/kernel_sets.h"
#include "support/small_run.h"

#ifndef EXAMPLES_DIR
#error "EXAMPLES_DIR must name the examples folder"
#endif

namespace {

enum class Tier { window, single_lanes, double_lanes, plain };

const char* tier_name(Tier tier) {
    switch (tier) {
        case Tier::window:
            return "the exponent window (or its replay)";
        case Tier::single_lanes:
            return "single-precision lanes";
        case Tier::double_lanes:
            return "double-precision lanes";
        case Tier::plain:
            return "the plain kernel";
    }
    return "?";
}

// The one tier that finished a single kernel call.
Tier tier_of(const TierCounts& counts) {
    EXPECT_EQ(1, counts.window + counts.single_lanes + counts.double_lanes + counts.plain);
    if (counts.window == 1) return Tier::window;
    if (counts.single_lanes == 1) return Tier::single_lanes;
    if (counts.double_lanes == 1) return Tier::double_lanes;
    return Tier::plain;
}

bool same_bits(const float* a, const float* b, long count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// Sums over columns 1..n of rows[k][c - 1] x deltas[c - 1], each row a sum.
struct Sums {
    std::vector<std::vector<float>> rows;
    std::vector<float> deltas;
};

// What a sum case came to in both directions, in eight or sixteen lanes: the
// backward sums as given (with activations of 1/2, so that each delta is the
// sum / 4), and the forward sums of the transposed, negated matrix, whose
// negated sums are the same sums.
struct SumOutcome {
    Tier backward, forward;
    bool backward_equal, forward_equal;
    float backward_plain;  // row 1's delta, plain
    float backward_fast;
    long backward_replayed, forward_replayed;  // blocks the window replayed
};

SumOutcome both_ways(const Sums& s, KernelSet set) {
    const long n = static_cast<long>(s.deltas.size());
    const long k = static_cast<long>(s.rows.size());
    SumOutcome out{};
    {
        Table<float> W;
        W.resize(k + 1, n + 1);
        for (long r = 1; r <= k; ++r)
            for (long c = 1; c <= n; ++c)
                W[r][c] = s.rows[r - 1][c - 1];
        std::vector<float> upper_delta(n + 1, 0.0f), lower(k + 1, 0.5f);
        for (long c = 1; c <= n; ++c)
            upper_delta[c] = s.deltas[c - 1];
        std::vector<float> plain(k + 1, 0.0f), fast(k + 1, 0.0f);
        FastKernels kernels(n + k + 2, table_of(set), library_lanes_available(table_of(set)));
        back_sums_plain(W, upper_delta.data(), lower.data(), plain.data());
        kernels.back_sums(W, upper_delta.data(), lower.data(), fast.data());
        out.backward = tier_of(kernels.backward_sums);
        out.backward_equal = same_bits(plain.data() + 1, fast.data() + 1, k);
        out.backward_plain = plain[1];
        out.backward_fast = fast[1];
        out.backward_replayed = kernels.replayed_blocks;
    }
    {
        Table<float> W;
        W.resize(n, k + 1);
        for (long r = 0; r < n; ++r)
            for (long c = 1; c <= k; ++c)
                W[r][c] = -s.rows[c - 1][r];
        std::vector<float> plain(k + 1, 0.0f), fast(k + 1, 0.0f);
        FastKernels kernels(n + k + 2, table_of(set), library_lanes_available(table_of(set)));
        layer_plain(W, s.deltas.data(), plain.data());
        kernels.layer(W, s.deltas.data(), fast.data());
        out.forward = tier_of(kernels.forward_sums);
        out.forward_equal = same_bits(plain.data() + 1, fast.data() + 1, k);
        out.forward_replayed = kernels.replayed_blocks;
    }
    return out;
}

// A step the single-precision lanes must not take: after 1 + 2^-23, the term
// w x lies within 2^-40 of half a float step, and the extended sum rounds onto
// the midpoint and then to even, 0x1.000014p0, while one rounding gives
// 0x1.000016p0. Here w x is 2^-19.7 or so: outside the first proof (held
// above 2^14 term, but within 2^20 of it) and, by a hair, outside the second.
constexpr float midpoint_before = 1.0f + 0x1p-23f;
constexpr float midpoint_w = 0x1.2abc1ap-1f;
constexpr float midpoint_x = 0x1.048314p-19f;

// Prefixes `row` (over its own columns) with a first row that only the
// double-precision lanes can do, so that the sums run there.
Sums after_a_doubtful_row(std::vector<float> row, std::vector<float> deltas) {
    Sums s;
    s.rows.push_back({midpoint_before, midpoint_w});
    s.rows.push_back({0.0f, 0.0f});
    s.deltas = {1.0f, midpoint_x};
    for (std::size_t c = 0; c < row.size(); ++c) {
        s.rows[0].push_back(0.0f);
        s.rows[1].push_back(row[c]);
        s.deltas.push_back(deltas[c]);
    }
    return s;
}

// Appends to every sum a step of w = 0, which the exponent window cannot
// prove (its d lies 127 binades above the window's top) and the full proof
// of the step can (the residual is 0): the sums' first block, which holds
// the step a case is about, is then replayed with the full proof of each
// step, as any block is that holds a step outside the window.
Sums with_a_step_outside_the_window(Sums s) {
    for (auto& row : s.rows)
        row.push_back(0.0f);
    s.deltas.push_back(1.0f);
    return s;
}

constexpr float largest_float = std::numeric_limits<float>::max();  // 2^128 - 2^104

}  // namespace

class KernelBounds : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fast_kernels_available()) GTEST_SKIP() << "no fast kernels on this processor or build";
    }
};

namespace {

// The sum cases: each bound of the step proofs and of the double sums, a
// case on each side.
struct SumCase {
    const char* what;
    Sums sums;
    Tier tier;      // the tier the sums end in as given
    Tier replayed;  // and with a step outside the window in their block
};

const SumCase sum_cases[] = {
    // The full proof of each step (proved_steps.cpp) runs on the blocks
    // the window's quick test cannot prove: its cases are run as given,
    // where the window takes those whose steps lie in it (-15 <= k <= 16),
    // and with a step outside the window added, so that the replay must
    // prove or refuse them; a refused replay leaves the sums to the
    // double-precision lanes.
    // proved_steps.cpp, held_over_term_bound = 2^14. 1 + 2^-14 +/- 2^-24 is a
    // midpoint, exact in 64 bits; only the first proof (or the window, k = 14)
    // can take it.
    {"held = 2^14 term / (1 + 2^-10): inside held_over_term_bound",
     {{{1.0f, 0x1p-14f * (1 + 0x1p-10f)}}, {1.0f, 1.0f}},
     Tier::window, Tier::window},
    {"held = 2^14 term / (1 - 2^-10): outside held_over_term_bound",
     {{{1.0f, 0x1p-14f * (1 - 0x1p-10f)}}, {1.0f, 1.0f}},
     Tier::window, Tier::double_lanes},
    // The same bound where the window cannot take the step (k = 20): held
    // lies between 2^19 and 2^20 term, so a bound loosened to 2^20 takes
    // it and gives 0x1.000016p-2 for the delta instead of 0x1.000014p-2.
    {"the step 1 + 2^-23 + 0x1.2abc1ap-1 x 0x1.048314p-19: outside both proofs",
     {{{midpoint_before, midpoint_w}}, {1.0f, midpoint_x}},
     Tier::double_lanes, Tier::double_lanes},
    // term_over_held_bound = 2^35.
    {"term = 2^35 held: inside term_over_held_bound",
     {{{0x1p-35f, 1.0f}}, {1.0f, 1.0f}},
     Tier::window, Tier::window},
    {"term = 2^35 held (1 + 2^-23): outside term_over_held_bound",
     {{{0x1p-35f, 1.0f + 0x1p-23f}}, {1.0f, 1.0f}},
     Tier::double_lanes, Tier::double_lanes},
    // The second proof: |residual| below half the step of the float below
    // |after| (half_step_binades = 24 binades below its exponent).
    {"residual 2^-24 (1 - 2^-20) after 1 + 2^-22: inside the half step",
     {{{1.0f + 0x1p-22f, 0x1p-24f * (1 - 0x1p-20f)}}, {1.0f, 1.0f}},
     Tier::window, Tier::window},
    {"residual 2^-24 after 1 + 2^-22: on the half step, outside",
     {{{1.0f + 0x1p-22f, 0x1p-24f}}, {1.0f, 1.0f}},
     Tier::double_lanes, Tier::double_lanes},
    // Below a power of two the step is half as large: after = 1 allows a
    // residual below 2^-25 only (the float below |after| in
    // half_step_below).
    {"residual -2^-25 (1 - 2^-20) after 1: inside the step below a power of two",
     {{{1.0f, -0x1p-25f * (1 - 0x1p-20f)}}, {1.0f, 1.0f}},
     Tier::window, Tier::window},
    {"residual -2^-25 after 1: on the step below a power of two, outside",
     {{{1.0f, -0x1p-25f}}, {1.0f, 1.0f}},
     Tier::double_lanes, Tier::double_lanes},
    // The half step must be a normal float: |after| above 2^-102.
    {"after 2^-102 (1 + 2^-23): half step 2^-126, inside",
     {{{0x1p-102f * (1 + 0x1p-23f), 0x1p-70f}}, {1.0f, 0x1p-70f}},
     Tier::window, Tier::window},
    {"after 2^-102: half step 0, outside",
     {{{0x1p-102f, 0x1p-70f}}, {1.0f, 0x1p-70f}},
     Tier::double_lanes, Tier::double_lanes},

    // double_sums.cpp, smallest_normal_float = 2^-126: below it the
    // float grid stops shrinking and the midpoint test does not hold.
    // (The watch keeps the double below each |sum|, so that zero drops
    // out; 2^-126 itself counts as outside.)
    {"a sum of 2^-126 + 2^-149: inside smallest_normal_float",
     after_a_doubtful_row({0x1p-126f + 0x1p-149f}, {1.0f}), Tier::double_lanes, Tier::double_lanes},
    {"a sum of 2^-126 - 2^-149: outside smallest_normal_float",
     after_a_doubtful_row({0x1p-126f - 0x1p-149f}, {1.0f}), Tier::plain, Tier::plain},
    // 513 x 2^-149 + 2^-150 - 2^-196 rounds in double onto the subnormal
    // midpoint 513.5 x 2^-149 and then to even, 514 x 2^-149; extended
    // precision keeps it below: 513 x 2^-149. Low bits of the double are
    // all zero, so the normal midpoint test misses it.
    {"513 x 2^-149 + 2^-150 - 2^-196: outside smallest_normal_float",
     after_a_doubtful_row({513 * 0x1p-149f, 0x1p-75f * (1 + 0x1p-23f)},
                          {1.0f, 0x1p-75f * (1 - 0x1p-23f)}),
     Tier::plain, Tier::plain},
    // float_range_end = 2^127: in the last binade a double may round up to
    // 2^128, a float infinity, while the lanes go on with a finite 2^128.
    {"a sum of 2^127 - 2^103: inside float_range_end",
     after_a_doubtful_row({0x1p127f - 0x1p103f}, {1.0f}), Tier::double_lanes, Tier::double_lanes},
    {"a sum of 2^127: outside float_range_end", after_a_doubtful_row({0x1p127f}, {1.0f}),
     Tier::plain, Tier::plain},
    {"the largest float + 1.5 x 2^103 - 2^127: infinite in floats",
     after_a_doubtful_row({largest_float, 0x1.8p103f, -0x1p127f}, {1.0f, 1.0f, 1.0f}),
     Tier::plain, Tier::plain},
    // The same bounds on negative sums: the watch and the range test take
    // the magnitude.
    {"a sum of -2^-126 - 2^-149: inside smallest_normal_float",
     after_a_doubtful_row({-0x1p-126f - 0x1p-149f}, {1.0f}), Tier::double_lanes,
     Tier::double_lanes},
    {"a sum of -2^-126 + 2^-149: outside smallest_normal_float",
     after_a_doubtful_row({-0x1p-126f + 0x1p-149f}, {1.0f}), Tier::plain, Tier::plain},
    {"a sum of -2^127 + 2^103: inside float_range_end",
     after_a_doubtful_row({-0x1p127f + 0x1p103f}, {1.0f}), Tier::double_lanes,
     Tier::double_lanes},
    {"a sum of -2^127: outside float_range_end", after_a_doubtful_row({-0x1p127f}, {1.0f}),
     Tier::plain, Tier::plain},
    // Zero is exact: a sum that passes through 0 stays in the lanes.
    {"a sum through 0", after_a_doubtful_row({0.75f, -0.75f, 0.5f}, {1.0f, 1.0f, 1.0f}),
     Tier::double_lanes, Tier::double_lanes},
};

}  // namespace

TEST_F(KernelBounds, SumStepsEachSideOfEveryBound) {
    for (const auto& c : sum_cases) {
        for (const bool outside : {false, true}) {
            for (const KernelSet set : fast_sets_here()) {
                const SumOutcome out =
                    both_ways(outside ? with_a_step_outside_the_window(c.sums) : c.sums, set);
                const Tier tier = outside ? c.replayed : c.tier;
                const std::string what =
                    std::string(c.what) + (outside ? ", beside a step outside the window" : "") +
                    (std::string(", ") + kernel_set_name(set));
                EXPECT_TRUE(out.backward_equal)
                    << what << ": plain " << out.backward_plain << " (" << std::hexfloat
                    << out.backward_plain << "), fast " << out.backward_fast << std::defaultfloat;
                EXPECT_TRUE(out.forward_equal) << what << " (forward)";
                EXPECT_STREQ(tier_name(tier), tier_name(out.backward)) << what;
                EXPECT_STREQ(tier_name(tier), tier_name(out.forward)) << what << " (forward)";
                if (outside) {
                    EXPECT_GE(out.backward_replayed, 1) << what;
                    EXPECT_GE(out.forward_replayed, 1) << what << " (forward)";
                }
            }
        }
    }
}

namespace {

// What the window sums alone made of a sum case in both directions (the
// matrices of both_ways: the forward sums of the negated transpose are the
// same sums): whether each proved it, and whether what it proved is the
// plain sum to the bit.
struct WindowOutcome {
    bool backward_proved, forward_proved;
    bool backward_equal, forward_equal;
    long backward_replayed, forward_replayed;
};

WindowOutcome window_both_ways(const Sums& s, const KernelTable& table) {
    const long n = static_cast<long>(s.deltas.size());
    const long k = static_cast<long>(s.rows.size());
    WindowOutcome out{};
    std::vector<float> plain(k + 1, 0.0f);
    for (long r = 1; r <= k; ++r)
        for (long c = 1; c <= n; ++c)
            plain[r] = sum_plus(plain[r], s.rows[r - 1][c - 1], s.deltas[c - 1]);
    {
        Table<float> W;
        W.resize(k + 1, n + 1);
        std::vector<float> upper_delta(n + 1, 0.0f), fast(k + 1, 0.0f);
        for (long r = 1; r <= k; ++r)
            for (long c = 1; c <= n; ++c)
                W[r][c] = s.rows[r - 1][c - 1];
        for (long c = 1; c <= n; ++c)
            upper_delta[c] = s.deltas[c - 1];
        long blocks = 0;
        out.backward_proved = table.backward_sums_window(W, upper_delta.data(), fast.data(),
                                                         blocks, out.backward_replayed);
        out.backward_equal = same_bits(plain.data() + 1, fast.data() + 1, k);
    }
    {
        Table<float> W;
        W.resize(n, k + 1);
        std::vector<float> fast(k + 1, 0.0f);
        for (long r = 0; r < n; ++r)
            for (long c = 1; c <= k; ++c)
                W[r][c] = -s.rows[c - 1][r];
        long blocks = 0;
        out.forward_proved = table.forward_sums_window(W, s.deltas.data(), fast.data(), blocks,
                                                       out.forward_replayed);
        out.forward_equal = same_bits(plain.data() + 1, fast.data() + 1, k);
    }
    return out;
}

}  // namespace

// The window sums of each kernel set, called alone through its table: a
// case the window tier takes above is proved, bit for bit the plain sum; a
// case it leaves is refused, by the replay where a step outside the window
// was added to its block.
class WindowBounds : public KernelSetTest {};

INSTANTIATE_TEST_SUITE_P(, WindowBounds, ::testing::ValuesIn(family_sets), kernel_set_test_name);

TEST_P(WindowBounds, SumStepsEachSideOfEveryBound) {
    for (const auto& c : sum_cases) {
        for (const bool outside : {false, true}) {
            const Sums sums = outside ? with_a_step_outside_the_window(c.sums) : c.sums;
            const WindowOutcome out = window_both_ways(sums, table());
            const bool window = (outside ? c.replayed : c.tier) == Tier::window;
            const std::string what =
                std::string(c.what) + (outside ? ", beside a step outside the window" : "");
            EXPECT_EQ(window, out.backward_proved) << what;
            EXPECT_EQ(window, out.forward_proved) << what << " (forward)";
            if (out.backward_proved) {
                EXPECT_TRUE(out.backward_equal) << what;
            }
            if (out.forward_proved) {
                EXPECT_TRUE(out.forward_equal) << what << " (forward)";
            }
            if (outside) {
                EXPECT_GE(out.backward_replayed, 1) << what;
                EXPECT_GE(out.forward_replayed, 1) << what << " (forward)";
            }
        }
    }
}

TEST_F(KernelBounds, TheDoubtfulStepRoundsToEvenInExtendedPrecision) {
    // The case above in numbers: the extended sum and the single rounding
    // differ, so a kernel that takes the step in single-precision lanes is
    // wrong, not only slower.
    const float plain = sum_plus(midpoint_before, midpoint_w, midpoint_x);
    EXPECT_EQ(0x1.000014p0f, plain);
    EXPECT_EQ(0x1.000016p0f, std::fma(midpoint_w, midpoint_x, midpoint_before));
    const float subnormal =
        sum_plus(513 * 0x1p-149f, 0x1p-75f * (1 + 0x1p-23f), 0x1p-75f * (1 - 0x1p-23f));
    EXPECT_EQ(513 * 0x1p-149f, subnormal);
    const double in_double = 513 * 0x1p-149 + static_cast<double>(0x1p-75f * (1 + 0x1p-23f)) *
                                                  static_cast<double>(0x1p-75f * (1 - 0x1p-23f));
    EXPECT_EQ(514 * 0x1p-149f, static_cast<float>(in_double));
}

namespace {

// The cases of UpdatesEachSideOfEveryBound.
struct UpdateCase {
    const char* what;
    float w, delta, eta, a;
    Tier tier;    // single_lanes: the lanes did it; plain: they left it to update_plain
    long redone;  // weights redone in extended precision
};
const UpdateCase update_cases[] = {
    // margin_steps = 32: the bound is half_step_below(F) less 32 float
    // steps, 2^-24 - 2^-43 for F = 1.5.
    {"error 2^-24 - 2^-43 - 2^-48 at 1.5: inside margin_steps", 1.5f,
     0x1p-23f * (1 - 0x1p-19f - 0x1p-24f), 1.0f, 0.5f, Tier::single_lanes, 0},
    {"error 2^-24 - 2^-43 at 1.5: on the bound, outside margin_steps", 1.5f,
     0x1p-23f * (1 - 0x1p-19f), 1.0f, 0.5f, Tier::single_lanes, 1},
    // F = 1: the float below it lies 2^-24 away, so the bound is 2^-25 - 2^-44.
    {"error 2^-25 - 2^-40 at 1: inside the step below a power of two", 1.0f,
     -0x1p-24f * (1 - 0x1p-15f), 1.0f, 0.5f, Tier::single_lanes, 0},
    {"error 2^-25 - 2^-45 at 1: outside the step below a power of two", 1.0f,
     -0x1p-24f * (1 - 0x1p-20f), 1.0f, 0.5f, Tier::single_lanes, 1},
    // Across a power of two the half step is that below F, not below w (the
    // numbers of StepsAcrossAPowerOfTwoInEveryLane in window_kernels_test.cpp):
    // down across 1, an error just below 2^-25 (a double rounding) is outside
    // it; up across 1, an error of 3 2^-26 inside it. With both signs.
    {"1 + 2^-23 down across 1: outside the half step below F", 1.0f + 0x1p-23f,
     -2 * 9299029 * 0x1p-42f, 0.5f, 12060419 * 0x1p-24f, Tier::single_lanes, 1},
    {"-1 - 2^-23 up across -1: outside the half step below |F|", -1.0f - 0x1p-23f,
     2 * 9299029 * 0x1p-42f, 0.5f, 12060419 * 0x1p-24f, Tier::single_lanes, 1},
    {"1 - 2^-24 up across 1: inside the half step below F", 1.0f - 0x1p-24f, 30 * 0x1p-25f, 0.5f,
     0.5f, Tier::single_lanes, 0},
    {"-1 + 2^-24 down across -1: inside the half step below |F|", -1.0f + 0x1p-24f,
     -30 * 0x1p-25f, 0.5f, 0.5f, Tier::single_lanes, 0},
    // w - F exact: F within a factor of two of w, with its sign (apart_shift).
    {"F = w / 2: inside the factor of two", 1.0f, -1.0f, 1.0f, 0.5f, Tier::single_lanes, 0},
    {"F = 2 w: outside the factor of two", 1.0f, 2.0f, 1.0f, 0.5f, Tier::single_lanes, 1},
    {"F = -w / 2: the other sign", 1.0f, -3.0f, 1.0f, 0.5f, Tier::single_lanes, 1},
    // The split of delta x eta into two floats must be exact.
    {"delta x eta = 2^-119 (1 + 2^-14 + 2^-30): low = 2^-149, exact", 0.25f,
     0x1p-60f * (1 + 0x1p-15f), 0x1p-59f * (1 + 0x1p-15f), 0.5f, Tier::single_lanes, 0},
    {"delta x eta = 2^-120 (1 + 2^-14 + 2^-30): low = 2^-150, lost", 0.25f,
     0x1p-60f * (1 + 0x1p-15f), 0x1p-60f * (1 + 0x1p-15f), 0.5f, Tier::plain, 0},
    // An activation of 1 and a change of one float: a single addition,
    // here a tie, proved without the error bound.
    {"1 + 2^-24 with a = 1 and low = 0: one addition", 1.0f, 0x1p-24f, 1.0f, 1.0f,
     Tier::single_lanes, 0},
    // The same tie broken by a low part of 2^-48: 2^-24 (1 + 2^-24) =
    // (24929 x 2^-39) x (673 x 2^-9), since 2^24 + 1 = 24929 x 673. The
    // single addition 1 + high rounds to even, 1; the extended sum up.
    {"1 + 2^-24 + 2^-48 with a = 1 and low = 2^-48: redone", 1.0f, 24929 * 0x1p-39f,
     673 * 0x1p-9f, 1.0f, Tier::single_lanes, 1},
};

}  // namespace

// The single-precision update lanes of each kernel set, called through its
// table; skipped, saying why, where the set cannot run here.
class UpdateLanes : public KernelSetTest {
  protected:
    void SetUp() override {
        KernelSetTest::SetUp();
        if (IsSkipped()) return;
    }
};

INSTANTIATE_TEST_SUITE_P(, UpdateLanes, ::testing::ValuesIn(family_sets), kernel_set_test_name);

TEST_P(UpdateLanes, EveryBoundInEveryLane) {
    // Rows of 1 to 4n + 8 weights in n lanes (40 in eight), so that every
    // lane of whole chunks and of every tail, a row under a mask, and every
    // overlap of a row's last chunk with the one before, is seen: one weight
    // takes a case of UpdatesEachSideOfEveryBound that the lanes finish, the
    // others ordinary changes of the same eta and activation, never redone.
    // Every weight equals the plain one, and exactly the case's weights are
    // redone.
    const long n = table().float_lanes();
    for (const UpdateCase& c : update_cases) {
        if (c.tier != Tier::single_lanes) continue;
        for (long width = 1; width <= 4 * n + 8; ++width) {
            for (long lane = 1; lane <= width; ++lane) {
                if (!lane_tried(lane, width, n)) continue;
                Table<float> plain;
                plain.resize(1, width + 1);
                std::vector<float> upper_delta(width + 1, 0.0f);
                // The ordinary weights repeat every 40 columns, so that in long
                // rows too none comes near a binade where its change fails.
                for (long col = 1; col <= width; ++col) {
                    const auto ordinary = static_cast<float>(col % 40);
                    plain[0][col] = col == lane ? c.w : 0.3f + 0.047f * ordinary;
                    upper_delta[col] = col == lane ? c.delta : 0x1p-9f * ordinary;
                }
                Table<float> fast = plain;
                std::vector<float> scaled(2 * (width + 1));
                long redone = 0;
                const float lower[1] = {c.a};
                const std::string where = std::string(c.what) + ", " + kernel_set_name(GetParam()) +
                                          ", weight " + std::to_string(lane) + " of " +
                                          std::to_string(width);
                ASSERT_TRUE(table().update_lanes(fast, upper_delta.data(), c.eta, lower,
                                                 scaled.data(), redone))
                    << where;
                update_plain(plain, upper_delta.data(), c.eta, lower);
                EXPECT_TRUE(same_bits(plain.cells.data(), fast.cells.data(),
                                      static_cast<long>(plain.cells.size())))
                    << where;
                EXPECT_EQ(c.redone, redone) << where;
            }
        }
    }
}

TEST_P(UpdateLanes, UpdatesEachSideOfEveryBound) {
    // One row, one column: w + delta x eta x a. With eta = 1 the change is
    // one float (low = 0), and error = the exact v - F. Changes that are
    // floats are what the exact-change window (exact_change_updates.cpp)
    // takes first, so these bounds of the update lanes (updates.cpp) are
    // held by calling them directly; the fast set must agree with the plain
    // kernel on each case too.
    for (const auto& c : update_cases) {
        const std::string what = std::string(c.what) + ", " + kernel_set_name(GetParam());
        Table<float> plain;
        plain.resize(1, 2);
        plain[0][1] = c.w;
        Table<float> fast = plain;
        const float upper_delta[2] = {0.0f, c.delta};
        const float lower[1] = {c.a};
        Table<float> lanes = plain;
        float scaled[4] = {};
        long redone = 0;
        const bool done = table().update_lanes(lanes, upper_delta, c.eta, lower, scaled, redone);
        FastKernels kernels(4, table(), false);
        update_plain(plain, upper_delta, c.eta, lower);
        kernels.update(fast, upper_delta, c.eta, lower);
        EXPECT_EQ(0, std::memcmp(&plain[0][1], &fast[0][1], sizeof(float)))
            << what << ": plain " << std::hexfloat << plain[0][1] << ", fast " << fast[0][1]
            << std::defaultfloat;
        EXPECT_STREQ(tier_name(c.tier), tier_name(done ? Tier::single_lanes : Tier::plain)) << what;
        EXPECT_EQ(c.redone, redone) << what;
        if (done) {
            EXPECT_EQ(0, std::memcmp(&plain[0][1], &lanes[0][1], sizeof(float)))
                << what << ": plain " << std::hexfloat << plain[0][1] << ", lanes " << lanes[0][1]
                << std::defaultfloat;
        }
    }
    // The tie of the last case, in numbers.
    EXPECT_EQ(1.0f + 0x1p-23f, updated_weight(1.0f, 24929 * 0x1p-39f, 673 * 0x1p-9f, 1.0f));
    EXPECT_EQ(1.0f, 1.0f + 0x1p-24f);
}

TEST_P(UpdateLanes, FallbacksCountRealLanesOnly) {
    // An update of n + 3 columns in n lanes runs as columns 1..n and the
    // row's last n, 4..n + 3; column 4, in both, needs redoing (error
    // 2^-24 - 2^-43 at 1.5, as in UpdatesEachSideOfEveryBound) and is
    // counted once.
    const long n = table().float_lanes(), columns = n + 4;
    Table<float> W;
    W.resize(1, columns);
    std::vector<float> upper_delta(columns, 0.0f);
    for (long c = 1; c < columns; ++c)
        W[0][c] = 0.25f;
    W[0][4] = 1.5f;
    upper_delta[4] = 0x1p-23f * (1 - 0x1p-19f);
    const float lower[1] = {0.5f};
    Table<float> fast = W, lanes = W;
    FastKernels kernels(columns, table(), false);
    std::vector<float> scaled(2 * columns);
    long redone = 0;
    update_plain(W, upper_delta.data(), 1.0f, lower);
    EXPECT_TRUE(
        table().update_lanes(lanes, upper_delta.data(), 1.0f, lower, scaled.data(), redone));
    EXPECT_TRUE(same_bits(W.cells.data(), lanes.cells.data(), columns));
    EXPECT_EQ(1, redone);
    // The change is a float: the exact-change window takes the call, and
    // the same weight is redone (its k is 24, above the window, and the
    // residual bound is the same).
    kernels.update(fast, upper_delta.data(), 1.0f, lower);
    EXPECT_TRUE(same_bits(W.cells.data(), fast.cells.data(), columns));
    EXPECT_EQ(1, kernels.updates.window);
    EXPECT_EQ(1, kernels.fallbacks);
}

namespace {

// Whether the values of v past `last` all still hold `past`: what a kernel
// run over 1..last may not touch.
template <class T>
bool untouched_past(const std::vector<T>& v, long last, double past) {
    const T value = static_cast<T>(past);
    for (std::size_t i = static_cast<std::size_t>(last) + 1; i < v.size(); ++i)
        if (std::memcmp(&v[i], &value, sizeof value) != 0) return false;
    return true;
}

// midpoint_window_steps = 3: a result 3 double steps from a float midpoint
// is redone, one 4 steps from it is not. smallest_fast_sigmoid = 2^-120:
// e^0x1.4cb5ecp+6 gives a sigmoid just above it, the next float up one just
// below.
struct SigmoidCase {
    const char* what;
    float negated;
    long redone;
};
const SigmoidCase sigmoid_cases[] = {
    {"3 steps from a midpoint: inside midpoint_window_steps", 0x1.32c9ap-1f, 1},
    {"4 steps from a midpoint: outside midpoint_window_steps", -0x1.e2p-16f, 0},
    {"a sigmoid just above 2^-120: inside smallest_fast_sigmoid", 0x1.4cb5ecp+6f, 0},
    {"a sigmoid just below 2^-120: outside smallest_fast_sigmoid", 0x1.4cb5eep+6f, 1},
    {"NaN", std::nanf(""), 1},
};

// The moved logit t + delta x eta must be a normal float (from 2^-126,
// below 2^127) or zero, and not a float midpoint. An input of 1/2 gives
// t = 0, so the move is delta x eta itself.
struct MoveCase {
    const char* what;
    float delta, eta;
    long redone;
};
const MoveCase move_cases[] = {
    {"a move of 2^-126: inside smallest_normal_float", 0x1p-63f, 0x1p-63f, 0},
    {"a move of 2^-127: outside smallest_normal_float", 0x1p-63f, 0x1p-64f, 1},
    {"a move of 2^127 - 2^103: inside float_range_end", 0x1p127f - 0x1p103f, 1.0f, 0},
    {"a move of 2^127: outside float_range_end", 0x1p64f, 0x1p63f, 1},
    {"no move", 0.0f, 0.5f, 0},
    // 1 + 2^-24 = (24929 x 2^-15) x (673 x 2^-9), as 2^24 + 1 = 24929 x 673.
    {"a move of 1 + 2^-24, a float midpoint", 24929 * 0x1p-15f, 673 * 0x1p-9f, 1},
};

}  // namespace

// Inputs at the bounds of the logit arguments (logit_arguments.cpp):
// smallest_fast_input = 2^-50, and inputs below 1; and one whose whole
// number of 64-bit steps must be rounded to the nearest: for 1 - 7 x 2^-24
// the steps rounded toward zero give an argument one double step low.
struct ArgumentCase {
    const char* what;
    float input;
    long redone;
};
const ArgumentCase argument_cases[] = {
    {"2^-50: inside smallest_fast_input", 0x1p-50f, 0},
    {"the float below 2^-50: outside smallest_fast_input", 0x1p-50f * (1 - 0x1p-24f), 1},
    {"1 - 2^-24: inside 1", 1.0f - 0x1p-24f, 0},
    {"1: outside, clamped", 1.0f, 1},
    {"0: clamped", 0.0f, 1},
    {"1 - 7 x 2^-24: the steps rounded to the nearest", 1.0f - 7 * 0x1p-24f, 0},
};

// Deltas a (1 - a) s the double lanes must redo, or may not: at the bounds of
// deltas.cpp. The two near a midpoint were found by a search over a and s;
// their distances are shown in DeltasEachSideOfTheirBounds.
struct DeltaCase {
    const char* what;
    float a, s;
    long redone;
};
const DeltaCase delta_cases[] = {
    {"a = 2^-29: inside smallest_fast_activation", 0x1p-29f, 1.5f, 0},
    {"the float below 2^-29: outside smallest_fast_activation", 0x1p-29f * (1 - 0x1p-24f), 1.5f,
     1},
    {"a = 1: a zero delta, exact", 1.0f, 1.5f, 0},
    {"the float above 1: outside the activations", 1.0f + 0x1p-23f, 1.5f, 1},
    // (That q lies on a midpoint as well; this one, -0.75, is far from any.)
    {"1.5: outside the activations", 1.5f, 1.0f, 1},
    {"3 steps from a midpoint: inside midpoint_window_steps", 0x1.2a3b8ep-1f, 0x1.83fffep+0f, 1},
    {"4 steps from a midpoint: outside midpoint_window_steps", 0x1.34a578p-1f, 0x1.b3ffa6p+0f, 0},
    // With a negative sum: the same tests on |q|, and only an exact zero
    // taken as exact. The last, found by a search over a and s, has its
    // double product on a midpoint, which rounds to even, wrongly
    // (-0x1.b9c816p-2 for -0x1.b9c818p-2).
    {"a negative sum 3 steps from a midpoint: inside midpoint_window_steps", 0x1.2a3b8ep-1f,
     -0x1.83fffep+0f, 1},
    {"a negative sum 4 steps from a midpoint: outside midpoint_window_steps", 0x1.34a578p-1f,
     -0x1.b3ffa6p+0f, 0},
    {"a negative delta near a midpoint", 0x1.000c2ep-1f, -0x1.b9c818p+0f, 1},
    // Across a power of two: a (1 - a) s exactly 2 - 2^-24, the midpoint
    // below 2, a tie that rounds up to 2 (and with a negative sum, down to
    // -2).
    {"a delta on the midpoint below 2: up across 2", 0x1.fp-1f, 0x1.08421p+6f, 1},
    {"a delta on the midpoint above -2: down across -2", 0x1.fp-1f, -0x1.08421p+6f, 1},
    {"a delta of 2^-126: inside smallest_normal_float", 0.5f, 0x1p-124f, 0},
    {"a delta of -2^-126: inside smallest_normal_float", 0.5f, -0x1p-124f, 0},
    {"a delta of -2^-127: outside smallest_normal_float", 0.5f, -0x1p-125f, 1},
    {"a delta of 2^-127: outside smallest_normal_float", 0.5f, 0x1p-125f, 1},
    {"a sum of 0", 0.5f, 0.0f, 0},
    {"a sum of -0", 0.5f, -0.0f, 0},
    {"an infinite sum: outside float_range_end", 0.5f, std::numeric_limits<float>::infinity(), 1},
    {"a sum of minus infinity: outside float_range_end", 0.5f,
     -std::numeric_limits<float>::infinity(), 1},
    {"a sum that is NaN", 0.5f, std::nanf(""), 1},
};

// The double-precision lanes of the sigmoids, the moved logits, the logit
// arguments and the deltas, in each kernel set.
class DoubleLaneWidths : public KernelSetTest {};

INSTANTIATE_TEST_SUITE_P(, DoubleLaneWidths, ::testing::ValuesIn(family_sets),
                         kernel_set_test_name);

TEST_P(DoubleLaneWidths, SigmoidsEachSideOfTheirBounds) {
    // With the library's exp per value, and in lanes where they may be used.
    // The scratch holds last + 1 doubles, no more.
    for (const bool library_lanes : {false, library_lanes_available(table())}) {
        for (const SigmoidCase& c : sigmoid_cases) {
            const float negated[2] = {0.0f, c.negated};
            float fast[2] = {};
            double exps[2] = {};
            long redone = 0;
            table().sigmoids(negated, fast, 1, 1, exps, library_lanes, redone);
            const float plain = sigmoid_of_negated(c.negated);
            EXPECT_EQ(0, std::memcmp(&plain, &fast[1], sizeof plain)) << c.what;
            EXPECT_EQ(c.redone, redone) << c.what;
        }
    }
    // The distances, as the double quotients show them.
    const auto steps_from_midpoint = [](float negated) {
        const double y = 1 / (1 + exp_of(negated));
        long long bits;
        std::memcpy(&bits, &y, sizeof bits);
        return (bits & ((1LL << 29) - 1)) - (1LL << 28);
    };
    EXPECT_EQ(-3, steps_from_midpoint(0x1.32c9ap-1f));
    EXPECT_EQ(-4, steps_from_midpoint(-0x1.e2p-16f));
    EXPECT_GE(1 / (1 + exp_of(0x1.4cb5ecp+6f)), 0x1p-120);
    EXPECT_LT(1 / (1 + exp_of(0x1.4cb5eep+6f)), 0x1p-120);
}

TEST_P(DoubleLaneWidths, InputUnitsEachSideOfTheirBounds) {
    // moved_logits.cpp: the cases of move_cases.
    for (const bool library_lanes : {false, library_lanes_available(table())}) {
        for (const MoveCase& c : move_cases) {
            const float input[2] = {0.0f, 0.5f};
            const float delta[2] = {0.0f, c.delta};
            float fast[2] = {};
            double logarithms[2] = {};
            long redone = 0;
            table().moved_logits(input, delta, c.eta, fast, logarithms, 1, 1, library_lanes,
                                 redone);
            const float plain = -moved_logit(log_of(logit_argument(0.5f)), c.delta, c.eta);
            EXPECT_EQ(0, std::memcmp(&plain, &fast[1], sizeof plain)) << c.what;
            EXPECT_EQ(c.redone, redone) << c.what;
        }
    }
}

TEST_P(DoubleLaneWidths, LogitArgumentsEachSideOfTheirBounds) {
    for (const ArgumentCase& c : argument_cases) {
        const float input[2] = {0.0f, c.input};
        double fast[2] = {};
        long redone = 0;
        table().logit_arguments(input, fast, 1, 1, redone);
        const double plain = logit_argument(c.input);
        EXPECT_EQ(0, std::memcmp(&plain, &fast[1], sizeof plain)) << c.what;
        EXPECT_EQ(c.redone, redone) << c.what;
    }
}

TEST_P(DoubleLaneWidths, DeltasEachSideOfTheirBounds) {
    for (const DeltaCase& c : delta_cases) {
        const float activation[2] = {0.0f, c.a}, sums[2] = {0.0f, c.s};
        float fast[2] = {};
        long redone = 0;
        table().deltas(activation, sums, fast, 1, 1, redone);
        const float plain = delta_of(c.a, c.s);
        EXPECT_EQ(0, std::memcmp(&plain, &fast[1], sizeof plain)) << c.what;
        EXPECT_EQ(c.redone, redone) << c.what;
    }
    // The distances of the two near a midpoint, as the double products show them.
    const auto steps_from_midpoint = [](float a, float s) {
        const double q = static_cast<double>(a) * (1 - static_cast<double>(a)) * s;
        long long bits;
        std::memcpy(&bits, &q, sizeof bits);
        return (bits & ((1LL << 29) - 1)) - (1LL << 28);
    };
    EXPECT_EQ(-3, steps_from_midpoint(0x1.2a3b8ep-1f, 0x1.83fffep+0f));
    EXPECT_EQ(4, steps_from_midpoint(0x1.34a578p-1f, 0x1.b3ffa6p+0f));
    EXPECT_EQ(-3, steps_from_midpoint(0x1.2a3b8ep-1f, -0x1.83fffep+0f));
    EXPECT_EQ(4, steps_from_midpoint(0x1.34a578p-1f, -0x1.b3ffa6p+0f));
    EXPECT_EQ(0, steps_from_midpoint(0x1.000c2ep-1f, -0x1.b9c818p+0f));
    const double a = 0x1.fp-1;
    EXPECT_EQ(2 - 0x1p-24, a * (1 - a) * 0x1.08421p+6);
    EXPECT_EQ(2.0f, delta_of(0x1.fp-1f, 0x1.08421p+6f));
}

TEST_P(DoubleLaneWidths, DoubtfulResultsInEveryLane) {
    // Layers of 1 to 2n + 4 units in n double lanes (12 in four), so that
    // every lane of whole groups and of every tail is seen: one unit takes a
    // case of SigmoidsEachSideOfTheirBounds, InputUnitsEachSideOfTheirBounds
    // or DeltasEachSideOfTheirBounds, the others ordinary values that are
    // never redone. Each result equals the plain one, exactly the doubtful
    // unit is redone, and nothing past the last unit is touched, in the
    // results or the scratch: each array has n more values, set to `past`.
    const struct {
        float negated;
        long redone;
    } sigmoids_in_lanes[] = {
        {0x1.32c9ap-1f, 1}, {-0x1.e2p-16f, 0}, {0x1.4cb5eep+6f, 1}, {std::nanf(""), 1},
        // Beside a power of two: 1 / (1 + e^(2^-24)) lies 2^-77.6 above
        // 1/2 - 2^-26, the midpoint below 1/2, and 1 / (1 + e^(-2^-23))
        // 2^-74.6 below 1/2 + 2^-25, the midpoint above it: in double each
        // is its midpoint.
        {0x1p-24f, 1}, {-0x1p-23f, 1}};
    // With an input of 1/2 (t = 0) the move is delta x eta: 24929 x 2^-15 x
    // 673 x 2^-9 = 1 + 2^-24, the float midpoint above 1, and 18631 x 2^-15 x
    // 1801 x 2^-10 = 1 - 2^-25 (2^25 - 1 = 31 x 601 x 1801), the one below it;
    // with both signs. The other deltas, u 2^-7, move by floats of at most 16
    // bits.
    const struct {
        float delta, eta;
        long redone;
    } moves_in_lanes[] = {{24929 * 0x1p-15f, 673 * 0x1p-9f, 1},
                          {-24929 * 0x1p-15f, 673 * 0x1p-9f, 1},
                          {18631 * 0x1p-15f, 1801 * 0x1p-10f, 1},
                          {-18631 * 0x1p-15f, 1801 * 0x1p-10f, 1},
                          {0.0f, 673 * 0x1p-9f, 0}};
    // Two whole groups and a tail of the widest lanes.
    const long n = table().double_lanes();
    const long most = 2 * n + 4;
    constexpr double past = -1234.5;
    for (const bool library_lanes : {false, library_lanes_available(table())}) {
        for (long units = 1; units <= most; ++units) {
            for (long lane = 1; lane <= units; ++lane) {
                const std::string where = std::string(kernel_set_name(GetParam())) + ", unit " +
                                          std::to_string(lane) + " of " + std::to_string(units);
                for (const auto& c : sigmoids_in_lanes) {
                    std::vector<float> negated(units + 1 + n), fast(units + 1 + n, past);
                    for (long u = 1; u <= units; ++u)
                        negated[u] = u == lane ? c.negated : 0.1f * static_cast<float>(u) - 1.0f;
                    std::vector<double> exps(units + 1 + n, past);
                    long redone = 0;
                    table().sigmoids(negated.data(), fast.data(), 1, units, exps.data(),
                                     library_lanes, redone);
                    for (long u = 1; u <= units; ++u) {
                        const float plain = sigmoid_of_negated(negated[u]);
                        EXPECT_EQ(0, std::memcmp(&plain, &fast[u], sizeof plain)) << where;
                    }
                    EXPECT_EQ(c.redone, redone) << where << ", sigmoid of " << c.negated;
                    EXPECT_TRUE(untouched_past(fast, units, past)) << where;
                    EXPECT_TRUE(untouched_past(exps, units, past)) << where;
                }
                for (const auto& c : moves_in_lanes) {
                    std::vector<float> input(units + 1 + n), delta(units + 1 + n),
                        fast(units + 1 + n, past);
                    for (long u = 1; u <= units; ++u) {
                        input[u] = 0.5f;
                        delta[u] = u == lane ? c.delta : static_cast<float>(u) * 0x1p-7f;
                    }
                    std::vector<double> logarithms(units + 1 + n, past);
                    long redone = 0;
                    table().moved_logits(input.data(), delta.data(), c.eta, fast.data(),
                                         logarithms.data(), 1, units, library_lanes, redone);
                    for (long u = 1; u <= units; ++u) {
                        const float plain =
                            -moved_logit(log_of(logit_argument(0.5f)), delta[u], c.eta);
                        EXPECT_EQ(0, std::memcmp(&plain, &fast[u], sizeof plain)) << where;
                    }
                    EXPECT_EQ(c.redone, redone) << where << ", move of " << c.delta;
                    EXPECT_TRUE(untouched_past(fast, units, past)) << where;
                    EXPECT_TRUE(untouched_past(logarithms, units, past)) << where;
                }
                for (const ArgumentCase& c : argument_cases) {
                    std::vector<float> input(units + 1 + n);
                    for (long u = 1; u <= units; ++u)
                        input[u] = u == lane ? c.input
                                             : static_cast<float>(u) / static_cast<float>(most + 1);
                    std::vector<double> fast(units + 1 + n, past);
                    long redone = 0;
                    table().logit_arguments(input.data(), fast.data(), 1, units, redone);
                    for (long u = 1; u <= units; ++u) {
                        const double plain = logit_argument(input[u]);
                        EXPECT_EQ(0, std::memcmp(&plain, &fast[u], sizeof plain)) << where;
                    }
                    EXPECT_EQ(c.redone, redone) << where << ", " << c.what;
                    EXPECT_TRUE(untouched_past(fast, units, past)) << where;
                }
                for (const DeltaCase& c : delta_cases) {
                    std::vector<float> activation(units + 1), sums(units + 1), fast(units + 1);
                    for (long u = 1; u <= units; ++u) {
                        activation[u] = u == lane ? c.a : 0.5f;
                        sums[u] = u == lane ? c.s : static_cast<float>(u) * 0.375f;
                    }
                    long redone = 0;
                    table().deltas(activation.data(), sums.data(), fast.data(), 1, units, redone);
                    for (long u = 1; u <= units; ++u) {
                        const float plain = delta_of(activation[u], sums[u]);
                        EXPECT_EQ(0, std::memcmp(&plain, &fast[u], sizeof plain)) << where;
                    }
                    EXPECT_EQ(c.redone, redone) << where << ", " << c.what;
                }
            }
        }
    }
}

TEST_F(KernelBounds, FallbacksCountRealLanesOnly) {
    if (!kernel_set_available(KernelSet::avx2))
        GTEST_SKIP() << "the cases are shaped for the lanes of the avx2 set";
    // Backward sums of three rows run as one chunk of four lanes, the fourth
    // a copy of row 3. Row 3 is the doubtful step: redone in both lanes,
    // counted once.
    {
        Sums s;
        s.rows = {{0.5f, 0.25f}, {0.5f, 0.25f}, {midpoint_before, midpoint_w}};
        s.deltas = {1.0f, midpoint_x};
        Table<float> W;
        W.resize(4, 3);
        for (long r = 1; r <= 3; ++r)
            for (long c = 1; c <= 2; ++c)
                W[r][c] = s.rows[r - 1][c - 1];
        const float upper_delta[3] = {0.0f, 1.0f, midpoint_x};
        const float lower[4] = {1.0f, 0.5f, 0.5f, 0.5f};
        float plain[4] = {}, fast[4] = {};
        FastKernels kernels(8, table_of(KernelSet::avx2),
                            library_lanes_available(table_of(KernelSet::avx2)));
        back_sums_plain(W, upper_delta, lower, plain);
        kernels.back_sums(W, upper_delta, lower, fast);
        EXPECT_TRUE(same_bits(plain + 1, fast + 1, 3));
        EXPECT_EQ(1, kernels.backward_sums.double_lanes);
        EXPECT_EQ(1, kernels.fallbacks);
    }
}

TEST_F(KernelBounds, LongTrainingRunsMostlyInTheQuickestLanes) {
    // The example corpus, trained as a user would: if the single-precision
    // lanes silently stopped proving, everything would still come out right,
    // only slowly; this is what notices.
    TempDir dir;
    std::string corpus;
    {
        std::FILE* file = std::fopen(EXAMPLES_DIR "/rollen.pat", "rb");
        ASSERT_NE(nullptr, file);
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            corpus.append(buffer, got);
        std::fclose(file);
    }
    for (const KernelSet set : fast_sets_here()) {
        RunState run = small_run(dir, corpus, 6);
        const Network& net = run.network;
        auto fast_set = std::make_unique<FastKernels>(
            std::max({net.input_units, net.hidden_units, net.output_units}) + 1, table_of(set),
            library_lanes_available(table_of(set)));
        const FastKernels& fast = *fast_set;
        run.network.kernels = std::move(fast_set);
        run.settings.max_epochs = 100;
        run.settings.quit_error = 0.0f;
        evaluate_all(run);
        run_epochs(run);
        // 100 epochs of 190 patterns: two layers forward per presentation, two
        // backward and two updates per step trained. On this corpus (eta 1/2, so
        // every change is a float) nearly every call is proved by the exponent
        // window; nine in ten is the floor.
        const auto mostly_window = [set](const char* what, const TierCounts& t,
                                             long at_least) {
            const long all = t.window + t.single_lanes + t.double_lanes + t.plain;
            EXPECT_GE(all, at_least) << what << (std::string(", ") + kernel_set_name(set));
            EXPECT_GE(10 * t.window, 9 * all)
                << what << ": " << t.window << " window, " << t.single_lanes << " single, "
                << t.double_lanes << " double, " << t.plain << " plain";
        };
        const long presentations = run.settings.max_epochs * run.patterns.pattern_count;
        mostly_window("forward sums", fast.forward_sums, 2 * presentations);
        mostly_window("backward sums", fast.backward_sums, presentations);
        mostly_window("updates", fast.updates, presentations);
    }
}
