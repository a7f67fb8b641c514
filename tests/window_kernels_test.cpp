// The window tiers (the exponent-window sums and the exact-change updates),
// in every kernel set, against the plain arithmetic at the edges of their
// window: steps just outside it that the extended computation rounds twice,
// steps just inside it that only the window proves, in each kernel and in
// every lane of a full group and of a tail, whatever the set's lane count;
// and training that the window tiers carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "net/fast_kernels.h"
#include "run/epoch_loop.h"
#include "support/kernel_sets.h"
#include "support/small_run.h"

namespace {

// A step's k: the exponent of the accumulator less those of the operands.
int k_of(float acc, float w, float x) {
    return std::ilogb(acc) - std::ilogb(w) - std::ilogb(x);
}

// The operands of a step with k = -40, below the lemma's bound -38: w x = u v
// 2^-46 = q 2^-23 + 84 2^-46 in [2, 4), q odd (a float midpoint plus
// 84 2^-46), and an accumulator -84 2^-46 -/+ 2^-63 (exponent -40), the side
// on which the sum is the midpoint -/+ 2^-63, half a 64-bit step there, which
// the extended rounding makes the midpoint; 0 if neither side is.
const float below_window_w = std::ldexp(8400957.0f, -23);
const float below_window_x = std::ldexp(16765668.0f, -23);
float below_window_accumulator() {
    for (const float side : {1.0f, -1.0f}) {
        const float candidate = std::ldexp(-84.0f, -46) + side * 0x1p-63f;
        if (std::fma(below_window_w, below_window_x, candidate) !=
            sum_plus(candidate, below_window_w, below_window_x))
            return candidate;
    }
    return 0.0f;
}

// A step acc + w x, w x = u v 2^-shift exactly (u, v below 2^24), taken at
// acc = 2 - r 2^-23 after two steps that put it there: 1.5, then
// 0.5 - r 2^-23.
struct Edge {
    int k;
    long u, v;
    int shift;
    bool rounds_twice;  // outside the lemma's window: some r rounds twice
};

// Just outside the window at the top. k = 17: w x = n 2^-23 -/+ 2^-63, so
// that 2 - r 2^-23 + w x carries into [2, 4), a float midpoint -/+ 2^-63,
// half a 64-bit step there: the extended rounding makes it the midpoint.
// k = 18..25: w x = j 2^-24 + t with 0 < |t| <= 2^-64, a midpoint of [1, 2)
// plus at most half a 64-bit step (k = 24 uses 3 2^-24 - 3 2^-66, as
// 3 2^40 -/+ 1 has no two factors of 24 bits with the right exponents).
// Just inside: k = 16, w x = n 2^-23 + 2^-62, a sum 2^-62 off a midpoint of
// [2, 4), exact in 64 bits, and farther than half a float step less 2^-19 of
// it (the residual bound) from the float: only the window proves it.
const Edge edges[] = {
    {17, 9437183, 9437185, 63, true},   // 81 2^40 - 1
    {18, 9437183, 9437185, 64, true},   // 81 2^40 - 1
    {19, 4446419, 10633051, 64, true},  // 43 2^40 + 1
    {20, 2486681, 10169687, 64, true},  // 23 2^40 - 1
    {21, 1126277, 14643533, 64, true},  // 15 2^40 + 1
    {22, 3145727, 3145729, 64, true},   // 9 2^40 - 1
    {23, 697681, 7879759, 64, true},    // 5 2^40 - 1
    {24, 796593, 16563213, 66, true},   // 3 2^42 - 3
    {25, 69905, 15728655, 64, true},    // 2^40 - 1
    {16, 8789273, 9695017, 62, false},  // 155 2^39 + 1
};

// The operands: x = v 2^-24 (below 1, an activation), w = u 2^-(shift - 24).
float w_of(const Edge& e) {
    return std::ldexp(static_cast<float>(e.u), -(e.shift - 24));
}
float x_of(const Edge& e) {
    return std::ldexp(static_cast<float>(e.v), -24);
}

// The r for which acc = 2 - r 2^-23 makes the step round twice (outside the
// window), or lands 2^-62 off a midpoint (inside it).
float accumulator_of(const Edge& e) {
    for (long r = 1; r < 1000; ++r) {
        const float acc = 2.0f - std::ldexp(static_cast<float>(r), -23);
        const float once = std::fma(w_of(e), x_of(e), acc);
        const long double exact = acc + static_cast<long double>(w_of(e)) * x_of(e);
        if (e.rounds_twice ? once != sum_plus(acc, w_of(e), x_of(e))
                           : std::fabs(exact - once) == 0x1p-23L - 0x1p-62L)
            return acc;
    }
    return 0.0f;
}

// The steps of a sum, w[i] x[i] in order: 1.5, 0.5 - r 2^-23, the edge step,
// and six steps of -/+0.5, exact, that keep a wrong last bit in sight. All
// but the edge step lie inside the window; the edge step is in the first
// block of both sum kernels (rows 1..8 forward, columns 2..4 backward).
struct Steps {
    std::vector<float> w, x;
};

Steps steps_of(const Edge& e, float acc) {
    Steps s;
    s.w = {1.5f, 0.5f - (2.0f - acc), w_of(e)};
    s.x = {1.0f, 1.0f, x_of(e)};
    for (int i = 0; i < 6; ++i) {
        s.w.push_back(0.5f);
        s.x.push_back(i % 2 == 0 ? -1.0f : 1.0f);
    }
    return s;
}

// An ordinary sum of `length` steps (that of steps_of by default), inside
// the window throughout; its x depend on the step alone.
Steps ordinary_steps(int lane, long length = 9) {
    Steps s;
    for (int i = 0; i < length; ++i) {
        s.w.push_back(0.1f * static_cast<float>(i + lane + 1) * (i % 2 == 0 ? 1.0f : -1.0f));
        s.x.push_back(0.25f + 0.05f * static_cast<float>(i));
    }
    return s;
}

// The sums' lanes in a set of n float lanes: 6n - 1, so that the kernels
// run two whole pairs of groups of n (they take two groups at a time), then
// a group of n and the longest tail, n - 1 (47 in eight lanes): every lane
// position of a full group and of the longest tail. The edge sum runs in one
// lane (edge_lane, each in turn), ordinary sums in the others, their x those
// of the edge sum (the x are shared by all lanes).
long lanes_of(const KernelTable& table) {
    return 6 * table.float_lanes() - 1;
}

// Where the edge sum runs: a lane of `width`, named in each failure, in the
// kernels of `table`.
struct Place {
    const KernelTable& table;
    long edge_lane;
    long width;
};

std::string label_of(const std::string& label, const Place& place) {
    return label + ", " + kernel_set_name(place.table.set) + ", lane " +
           std::to_string(place.edge_lane) + " of " + std::to_string(place.width);
}

// The plain negated forward sum of column c, as layer_plain computes it
// before the sigmoid.
float plain_forward_sum(const Table<float>& W, const float* lower, long c) {
    float accumulator = 0.0f;
    for (long r = 0; r < W.rows; ++r)
        accumulator = sum_less(accumulator, W[r][c], lower[r]);
    return accumulator;
}

float plain_backward_sum(const Table<float>& W, const float* upper_delta, long r) {
    float sum = 0.0f;
    for (long c = 1; c < W.columns; ++c)
        sum = sum_plus(sum, W[r][c], upper_delta[c]);
    return sum;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A sum to try: its steps, the one at the window's edge, and whether the
// window may prove it (inside) or must leave it (outside: it rounds twice).
struct EdgeSum {
    std::string label;
    Steps steps;
    bool inside;
    bool replay_proves = false;  // outside: whether the full proof of each step takes it
};

// What the window tier must make of an edge sum: inside the window, proved
// with no replay and equal to the plain sums; outside, the quick test fails
// its block, and if the replay claims the sums all the same, they must be
// right to the bit.
void expect_window_outcome(const EdgeSum& e, const std::string& label, bool proved,
                           long replayed, const std::vector<float>& plain,
                           const std::vector<float>& fast) {
    if (e.inside) {
        EXPECT_TRUE(proved) << label;
        EXPECT_EQ(0, replayed) << label;
        EXPECT_TRUE(same_bits(plain, fast)) << label;
    } else {
        EXPECT_EQ(1, replayed) << label;
        EXPECT_EQ(e.replay_proves, proved) << label;
        if (proved) {
            EXPECT_TRUE(same_bits(plain, fast)) << label;
        }
    }
}

// The forward sums of a layer whose column edge_lane runs the edge sum,
// negated (the forward sums collect the negated sum), and whose other
// columns run ordinary sums on the same x (the x are shared by all width).
void check_forward(const EdgeSum& e, const Place& place) {
    const long edge_lane = place.edge_lane, width = place.width;
    const std::string label = label_of(e.label, place);
    const long rows = static_cast<long>(e.steps.w.size());
    Table<float> W;
    W.resize(rows, width + 1);
    const std::vector<float>& lower = e.steps.x;
    for (long c = 1; c <= width; ++c) {
        const Steps s = c == edge_lane ? e.steps : ordinary_steps(static_cast<int>(c), rows);
        for (long r = 0; r < rows; ++r)
            W[r][c] = -s.w[r];
    }
    std::vector<float> plain(width + 1), fast(width + 1);
    for (long c = 1; c <= width; ++c)
        plain[c] = plain_forward_sum(W, lower.data(), c);
    long blocks = 0, replayed = 0;
    const bool proved =
        place.table.forward_sums_window(W, lower.data(), fast.data(), blocks, replayed);
    expect_window_outcome(e, label, proved, replayed, plain, fast);
    // The fast set as a whole.
    FastKernels kernels(width + 1, place.table, library_lanes_available(place.table));
    std::vector<float> upper_plain(width + 1), upper_fast(width + 1);
    layer_plain(W, lower.data(), upper_plain.data());
    kernels.layer(W, lower.data(), upper_fast.data());
    EXPECT_TRUE(same_bits(upper_plain, upper_fast)) << label;
    EXPECT_EQ(e.inside || e.replay_proves ? 1 : 0, kernels.forward_sums.window) << label;
}

// The backward sums of a layer whose row edge_lane runs the edge sum and
// whose other rows run ordinary sums. With activations of 0.5 the lower
// deltas are the sums / 4, exactly: the sums themselves.
void check_backward(const EdgeSum& e, const Place& place) {
    const long edge_lane = place.edge_lane, width = place.width;
    const std::string label = label_of(e.label, place);
    const long columns = static_cast<long>(e.steps.w.size()) + 1;
    Table<float> W;
    W.resize(width + 1, columns);
    std::vector<float> upper_delta(columns);
    for (long c = 1; c < columns; ++c)
        upper_delta[c] = e.steps.x[c - 1];
    for (long r = 0; r <= width; ++r) {
        const Steps s =
            r == edge_lane ? e.steps : ordinary_steps(static_cast<int>(r), columns - 1);
        for (long c = 1; c < columns; ++c)
            W[r][c] = s.w[c - 1];
    }
    std::vector<float> plain(width + 1), fast(width + 1);
    for (long r = 1; r <= width; ++r)
        plain[r] = plain_backward_sum(W, upper_delta.data(), r);
    long blocks = 0, replayed = 0;
    const bool proved =
        place.table.backward_sums_window(W, upper_delta.data(), fast.data(), blocks, replayed);
    expect_window_outcome(e, label, proved, replayed, plain, fast);
    FastKernels kernels(width + 1, place.table, library_lanes_available(place.table));
    const std::vector<float> lower(width + 1, 0.5f);
    std::vector<float> delta_plain(width + 1), delta_fast(width + 1);
    back_sums_plain(W, upper_delta.data(), lower.data(), delta_plain.data());
    kernels.back_sums(W, upper_delta.data(), lower.data(), delta_fast.data());
    EXPECT_EQ(plain[edge_lane] / 4, delta_plain[edge_lane]) << label;
    EXPECT_TRUE(same_bits(delta_plain, delta_fast)) << label;
    EXPECT_EQ(e.inside || e.replay_proves ? 1 : 0, kernels.backward_sums.window) << label;
}

// An update whose weight W[1][edge_lane] = w changes by high x a (delta
// 2 high, eta 0.5, activation a); the other weights change inside the
// window, and row 0 (activation 1) adds. Inside the window the window proves
// the weight; outside it, the weight is redone (the residual bound fails on
// a step that rounds twice). The kernel alone and the fast set as a whole,
// where the set's table has them.
void check_update(const std::string& what, float w, float high, float a, bool inside,
                  const Place& place) {
    if (place.table.update_exact_change == nullptr) return;
    const long edge_lane = place.edge_lane, width = place.width;
    const std::string label = label_of(what, place);
    Table<float> W;
    W.resize(3, width + 1);
    std::vector<float> upper_delta(width + 1);
    // Weights of 0.347 to 2.509, none a power of two: near one the residual
    // bound is finer below, and an ordinary change could fail it.
    for (long c = 1; c <= width; ++c) {
        W[0][c] = W[1][c] = W[2][c] = 0.3f + 0.047f * static_cast<float>(c);
        upper_delta[c] = 0.01f * static_cast<float>(c);
    }
    W[1][edge_lane] = w;
    upper_delta[edge_lane] = 2 * high;
    const float lower[3] = {1.0f, a, 0.75f};
    Table<float> alone = W;
    const Table<float> before = W;
    update_plain(W, upper_delta.data(), 0.5f, lower);
    std::vector<float> scaled(2 * (width + 1));
    long redone = 0;
    EXPECT_TRUE(place.table.update_exact_change(alone, upper_delta.data(), 0.5f, lower,
                                                scaled.data(), redone))
        << label;
    EXPECT_TRUE(same_bits(W.cells, alone.cells)) << label;
    EXPECT_EQ(inside ? 0 : 1, redone) << label;
    Table<float> fast = before;
    FastKernels kernels(width + 1, place.table, library_lanes_available(place.table));
    kernels.update(fast, upper_delta.data(), 0.5f, lower);
    EXPECT_TRUE(same_bits(W.cells, fast.cells)) << label;
    EXPECT_EQ(1, kernels.updates.window) << label;
    EXPECT_EQ(inside ? 0 : 1, kernels.fallbacks) << label;
}

}  // namespace

// The cases themselves, in the plain arithmetic: on any processor.
class WindowTiers : public ::testing::Test {};

// The tests of each kernel set: skipped, and saying why, where the processor
// (or its operating system, or this build) cannot run it.
class WindowWidths : public KernelSetTest {
  protected:
    void SetUp() override {
        KernelSetTest::SetUp();
        if (IsSkipped()) return;
    }
    // Every lane the edge sum can take (see lane_tried).
    template <class Check>
    void in_every_lane(Check check) {
        const long width = lanes_of(table());
        for (long lane = 1; lane <= width; ++lane)
            if (lane_tried(lane, width, table().float_lanes())) check(Place{table(), lane, width});
    }
};

INSTANTIATE_TEST_SUITE_P(, WindowWidths, ::testing::ValuesIn(family_sets), kernel_set_test_name);

TEST_F(WindowTiers, TheEdgeCasesAreWhatTheyClaim) {
    for (const Edge& e : edges) {
        const float acc = accumulator_of(e);
        ASSERT_NE(0.0f, acc) << "k = " << e.k;
        EXPECT_EQ(e.k, k_of(acc, w_of(e), x_of(e)));
        const float once = std::fma(w_of(e), x_of(e), acc);
        if (e.rounds_twice) {
            EXPECT_NE(once, sum_plus(acc, w_of(e), x_of(e))) << "k = " << e.k;
        } else {
            EXPECT_EQ(once, sum_plus(acc, w_of(e), x_of(e))) << "k = " << e.k;
        }
        // The steps around it lie inside the window.
        const Steps s = steps_of(e, acc);
        float sum = s.w[0] * s.x[0];
        for (std::size_t i = 1; i < s.w.size(); ++i) {
            if (i != 2) {
                EXPECT_LE(-15, k_of(sum, s.w[i], s.x[i]));
                EXPECT_GE(16, k_of(sum, s.w[i], s.x[i]));
            }
            sum = sum_plus(sum, s.w[i], s.x[i]);
        }
    }
}

TEST_P(WindowWidths, SumsAndUpdatesAtTheWindowsTopInEveryLane) {
    // Each edge also with every weight and the accumulator negated: the
    // same steps on the other side of zero.
    for (const Edge& e : edges) {
        for (const float sign : {1.0f, -1.0f}) {
            const float acc = accumulator_of(e);
            EdgeSum sum{"k = " + std::to_string(e.k) + (sign < 0 ? ", negated" : ""),
                        steps_of(e, acc), !e.rounds_twice};
            for (float& w : sum.steps.w)
                w *= sign;
            in_every_lane([&](const Place& place) {
                check_forward(sum, place);
                check_backward(sum, place);
                check_update(sum.label, sign * acc, sign * w_of(e), x_of(e), sum.inside, place);
            });
        }
    }
}

TEST_P(WindowWidths, EveryNumberOfLanesAtTheWindowsTop) {
    // Layers of 1 to 4n + 8 sums or weights in n lanes (40 in eight), so
    // that every tail of one group and of two and the rows of the updates
    // whose last chunk overlaps the one before by every count are seen, with
    // the step just inside the window (k = 16) and just outside it (k = 17)
    // in every lane (see lane_tried).
    const long n = table().float_lanes();
    for (const Edge& e : edges) {
        if (e.k != 16 && e.k != 17) continue;
        const float acc = accumulator_of(e);
        const EdgeSum sum{"k = " + std::to_string(e.k), steps_of(e, acc), !e.rounds_twice};
        for (long width = 1; width <= 4 * n + 8; ++width) {
            for (long lane = 1; lane <= width; ++lane) {
                if (!lane_tried(lane, width, n)) continue;
                const Place place{table(), lane, width};
                check_forward(sum, place);
                check_backward(sum, place);
                check_update(sum.label, acc, w_of(e), x_of(e), sum.inside, place);
            }
        }
    }
}

TEST_P(WindowWidths, SumsAndUpdatesAtTheWindowsBottomInEveryLane) {
    // k = -15, the window's bottom: acc = 1.5 2^-15, then w x = 1.5, then
    // in-window steps; the update alike (w = 1.5 2^-15, change 2,
    // activation 0.75). Shown in the window tier.
    {
        EdgeSum sum{"k = -15", {{0x1.8p-15f, 1.5f}, {1.0f, 1.0f}}, true};
        for (int i = 0; i < 7; ++i) {
            sum.steps.w.push_back(0.5f);
            sum.steps.x.push_back(i % 2 == 0 ? -1.0f : 1.0f);
        }
        EXPECT_EQ(-15, k_of(0x1.8p-15f, 1.5f, 1.0f));
        EXPECT_EQ(-15, k_of(0x1.8p-15f, 2.0f, 0.75f));
        in_every_lane([&](const Place& place) {
            check_forward(sum, place);
            check_backward(sum, place);
            check_update(sum.label, 0x1.8p-15f, 2.0f, 0.75f, true, place);
        });
    }
    // k = -40, below the lemma's bound -38: w x = u v 2^-46 = q 2^-23 + 84
    // 2^-46 in [2, 4), q odd (a float midpoint plus 84 2^-46), and
    // acc = -84 2^-46 -/+ 2^-63 (exponent -40): the sum is the midpoint
    // -/+ 2^-63, half a 64-bit step there, which the extended rounding makes
    // the midpoint. The window must leave it.
    {
        const float w = below_window_w, x = below_window_x;
        const float acc = below_window_accumulator();
        ASSERT_NE(0.0f, acc);
        EXPECT_EQ(-40, k_of(acc, w, x));
        EdgeSum sum{"k = -40", {{acc, w}, {1.0f, x}}, false};
        for (int i = 0; i < 7; ++i) {
            sum.steps.w.push_back(0.5f);
            sum.steps.x.push_back(i % 2 == 0 ? -1.0f : 1.0f);
        }
        in_every_lane([&](const Place& place) {
            check_forward(sum, place);
            check_backward(sum, place);
            check_update(sum.label, acc, 2 * w, x / 2, false, place);
        });
    }
}

TEST_P(WindowWidths, SumsOfEveryLengthInEveryLane) {
    // Sums of 1 to 13 steps: forward, blocks of eight rows and a partial
    // one; backward, up to three blocks of four columns and the one to three
    // left, which are read as the last steps of the row's last four columns
    // (or, in a row of fewer than four, as four floats from column 0, the
    // last row's from a copy). Ordinary sums, which
    // the window proves alone; and with the last step of one (in each lane
    // in turn) made 2^40 times smaller, so that its k lies far above the
    // window, and the replay of its block must prove it from the right
    // weights and deltas. Bit for bit the plain sums either way.
    for (long length = 1; length <= 13; ++length) {
        EdgeSum ordinary{std::to_string(length) + " ordinary steps", ordinary_steps(0, length),
                         true};
        in_every_lane([&](const Place& place) {
            check_forward(ordinary, place);
            check_backward(ordinary, place);
        });
        if (length == 1) continue;  // the first step is exact, and never tested
        EdgeSum tiny{std::to_string(length) + " steps, the last tiny", ordinary_steps(0, length),
                     false, true};
        tiny.steps.w.back() *= 0x1p-40f;
        in_every_lane([&](const Place& place) {
            check_forward(tiny, place);
            check_backward(tiny, place);
        });
    }
}

namespace {

// Steps above the window (k = 20 and 22) whose result crosses a power of two,
// where the float step halves: the full proof of the step and the residual
// bound of the updates must take the half step below the value after the
// step, not before it. Downward: 1 + 2^-23 + h a = 0x1.ffffd2p-1 - 2^-49 or
// so, short of the midpoint 0x1.ffffd1p-1 by less than half a 64-bit step:
// the extended result rounds onto the midpoint and then to even,
// 0x1.ffffdp-1, one rounding to float gives 0x1.ffffd2p-1, and the residual,
// just below 2^-25, is outside the half step below the value after (2^-25)
// but inside that below the value before (2^-24). Upward: 1 - 2^-24 + h a =
// 1 + 2^-23 + 3 2^-26, a residual of 3 2^-26, inside the half step below the
// value after (2^-24), outside that below the value before (2^-25): proved.
// Each also with both signs turned.
struct Crossing {
    const char* label;
    float before, high, a;
    bool proved;
};
const Crossing crossings[] = {
    {"1 + 2^-23 down across 1", 1.0f + 0x1p-23f, -9299029 * 0x1p-42f, 12060419 * 0x1p-24f, false},
    {"1 - 2^-24 up across 1", 1.0f - 0x1p-24f, 15 * 0x1p-25f, 0.5f, true},
};

// A crossing as a sum: 1.5, then the rest of `before`, the crossing step and
// six exact steps of -/+0.5; negated when `sign` is -1.
EdgeSum crossing_sum(const Crossing& c, float sign) {
    EdgeSum sum{std::string(c.label) + (sign < 0 ? ", negated" : ""), {}, false, c.proved};
    sum.steps.w = {sign * 1.5f, sign * (c.before - 1.5f), sign * c.high};
    sum.steps.x = {1.0f, 1.0f, c.a};
    for (int i = 0; i < 6; ++i) {
        sum.steps.w.push_back(sign * 0.5f);
        sum.steps.x.push_back(i % 2 == 0 ? -1.0f : 1.0f);
    }
    return sum;
}

}  // namespace

TEST_F(WindowTiers, TheCrossingsAreWhatTheyClaim) {
    for (const Crossing& c : crossings) {
        EXPECT_LE(17, k_of(c.before, c.high, c.a)) << c.label;
        const float once = std::fma(c.high, c.a, c.before);
        const float extended = sum_plus(c.before, c.high, c.a);
        EXPECT_EQ(c.before > 1.0f, once < 1.0f) << c.label;
        EXPECT_EQ(c.proved, once == extended) << c.label;
    }
    EXPECT_EQ(0x1.ffffd2p-1f, std::fma(crossings[0].high, crossings[0].a, crossings[0].before));
    EXPECT_EQ(0x1.ffffdp-1f, sum_plus(crossings[0].before, crossings[0].high, crossings[0].a));
}

TEST_P(WindowWidths, StepsAcrossAPowerOfTwoInEveryLane) {
    for (const Crossing& c : crossings) {
        for (const float sign : {1.0f, -1.0f}) {
            const EdgeSum sum = crossing_sum(c, sign);
            in_every_lane([&](const Place& place) {
                check_forward(sum, place);
                check_backward(sum, place);
                check_update(sum.label, sign * c.before, sign * c.high, c.a, c.proved, place);
            });
        }
    }
}

namespace {

// A doubtful weight to place many times over in one update: its value, the
// change high of its column, the activation a of its row, and whether the
// kernel must redo it.
struct Doubtful {
    const char* label;
    float w, high, a;
    bool redone;
};

// The updates with doubtful weights in many chunks at once: a row's lanes
// every p-th column (p from 1, every lane, to 17) at every offset, and the
// first and last columns, in consecutive rows, over widths that give every
// shape of a row in n lanes, 1 to 3n + 5 and at least 53 (one partial chunk;
// whole chunks; whole chunks and a tail overlapping the last by every
// count), and two rows of
// more than a thousand columns (more chunks than the kernels take at a
// time). Every weight of
// the doubtful column changes by the same high and every row but the first
// (activation 1) has the same activation; the other weights, in [0.25, 0.5),
// lie inside the window with each of the cases' changes. Bit for bit the
// plain updates, and the weights redone counted once each.
void check_doubtful_chunks(const Doubtful& d, const KernelTable& table) {
    const long periods[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1, 1};
    const long rows = 1 + 2 * static_cast<long>(std::size(periods));
    std::vector<long> widths;
    for (long width = 1; width <= std::max(53L, 3 * table.float_lanes() + 5); ++width)
        widths.push_back(width);
    widths.insert(widths.end(), {1040, 2053});
    for (const long width : widths) {
        const std::string label =
            std::string(d.label) + ", " + kernel_set_name(table.set) + ", width " +
            std::to_string(width);
        Table<float> W;
        W.resize(rows, width + 1);
        std::vector<float> upper_delta(width + 1, 2 * d.high), lower(rows, d.a);
        lower[0] = 1.0f;
        long doubtful = 0;
        for (long r = 0; r < rows; ++r) {
            // Rows 1, 2 and 3, 4 and so on share a period, at offsets 0 and 1.
            const long p = r == 0 ? 0 : periods[(r - 1) / 2];
            for (long c = 1; c <= width; ++c) {
                const bool placed = r > 0 && ((c - 1 + (r - 1) % 2) % p == 0 ||
                                              (p > 1 && (c == 1 || c == width)));
                W[r][c] = placed ? d.w : 0.25f + 0.004f * static_cast<float>(c % 60);
                doubtful += placed;
            }
        }
        Table<float> fast = W;
        update_plain(W, upper_delta.data(), 0.5f, lower.data());
        std::vector<float> scaled(width + 1);
        long redone = 0;
        EXPECT_TRUE(table.update_exact_change(fast, upper_delta.data(), 0.5f, lower.data(),
                                              scaled.data(), redone))
            << label;
        EXPECT_TRUE(same_bits(W.cells, fast.cells)) << label;
        EXPECT_EQ(d.redone ? doubtful : 0, redone) << label;
    }
}

}  // namespace

TEST_P(WindowWidths, UpdatesWithDoubtfulWeightsInManyChunks) {
    // k = 17 rounding twice (above the window, failing the residual bound),
    // k = 16 (only the window proves it), k = 18 with an exact sum (above
    // the window, the residual bound proves it) and k = -40 (below it).
    const Edge& top = edges[0];
    const Edge& inside = edges[9];
    ASSERT_EQ(17, top.k);
    ASSERT_EQ(16, inside.k);
    const float w = below_window_w, x = below_window_x;
    const float below = below_window_accumulator();
    ASSERT_NE(0.0f, below);
    const Doubtful cases[] = {
        {"k = 17, rounding twice", accumulator_of(top), w_of(top), x_of(top), true},
        {"k = 16", accumulator_of(inside), w_of(inside), x_of(inside), false},
        {"k = 18, exact", 1.5f, 0x1p-17f, 0.5f, false},
        {"k = -40", below, 2 * w, x / 2, true},
    };
    EXPECT_EQ(17, k_of(cases[0].w, cases[0].high, cases[0].a));
    EXPECT_EQ(16, k_of(cases[1].w, cases[1].high, cases[1].a));
    EXPECT_EQ(18, k_of(cases[2].w, cases[2].high, cases[2].a));
    EXPECT_EQ(-40, k_of(cases[3].w, cases[3].high, cases[3].a));
    for (const Doubtful& d : cases) {
        // The other weights inside the window.
        EXPECT_GE(16, k_of(0.49f, d.high, d.a)) << d.label;
        EXPECT_LE(-15, k_of(0.25f, d.high, d.a)) << d.label;
        check_doubtful_chunks(d, table());
        // The doubtful weight and its change negated.
        const std::string negated = std::string(d.label) + ", negated";
        check_doubtful_chunks({negated.c_str(), -d.w, -d.high, d.a, d.redone}, table());
    }
}

TEST_P(WindowWidths, CarryMostOfATraining) {
    // A corpus of 40 sentences, default settings but for a hidden layer of
    // 20: bit-identical to the plain kernels, with most calls of each
    // kernel and most blocks of steps in the window tiers. With eta 0.3 the
    // changes are rarely floats: the updates go to the next tier.
    std::mt19937 random(20261223);
    std::string corpus;
    for (int p = 0; p < 40; ++p) {
        for (int n = 0, words = 2 + static_cast<int>(random() % 4); n < words; ++n)
            corpus += "w" + std::to_string(random() % 30) + " ";
        corpus += "/";
        for (int n = 0, words = 1 + static_cast<int>(random() % 4); n < words; ++n)
            corpus += " w" + std::to_string(random() % 30);
        corpus += "\n";
    }
    for (const float eta : {0.5f, 0.3f}) {
        TempDir dir;
        RunState runs[2] = {small_run(dir, corpus, 6, 20, 3), small_run(dir, corpus, 6, 20, 3)};
        runs[0].network.kernels = plain_kernels();
        const Network& net = runs[1].network;
        auto fast_set = std::make_unique<FastKernels>(
            std::max({net.input_units, net.hidden_units, net.output_units}) + 1,
            table(), library_lanes_available(table()));
        const FastKernels& fast = *fast_set;
        runs[1].network.kernels = std::move(fast_set);
        for (RunState& run : runs) {
            run.settings.eta = eta;
            run.settings.quit_error = 0.0f;
            run.settings.max_epochs = 100;
            run.random.state = 11;
            random_weights(run);
            run_epochs(run);
            evaluate_all(run);
        }
        const std::string label = "eta " + std::to_string(eta);
        EXPECT_TRUE(same_bits(runs[0].network.W1.cells, runs[1].network.W1.cells)) << label;
        EXPECT_TRUE(same_bits(runs[0].network.W2.cells, runs[1].network.W2.cells)) << label;
        EXPECT_TRUE(same_bits(runs[0].symbols.vectors.cells, runs[1].symbols.vectors.cells))
            << label;
        for (const TierCounts* counts : {&fast.forward_sums, &fast.backward_sums}) {
            EXPECT_GT(counts->window, counts->single_lanes + counts->double_lanes + counts->plain)
                << label;
        }
        EXPECT_GT(fast.window_blocks, 2 * fast.replayed_blocks) << label;
        if (eta == 0.5f) {
            EXPECT_GT(fast.updates.window, fast.updates.single_lanes + fast.updates.plain);
        } else {
            EXPECT_GT(fast.updates.single_lanes, fast.updates.window);
        }
    }
}

TEST_P(WindowWidths, LeaveSumsThatAreNotFinite) {
    // Sums of two steps whose last is in the window: one that overflows
    // (k = 0), and NaN plus NaN (k = 0 too: the fields of 255 cancel). The
    // window tier hands them on, whatever its lanes say; x87 and the FMA do
    // not pick the same NaN of two.
    float first_nan, second_nan;
    const std::uint32_t payloads[2] = {0x7FC00001u, 0x7FC00100u};
    std::memcpy(&first_nan, &payloads[0], sizeof first_nan);
    std::memcpy(&second_nan, &payloads[1], sizeof second_nan);
    const float huge = 0x1.8p127f;
    const float cases[][2] = {{huge, huge}, {first_nan, second_nan}};
    // In every lane of layers of 1 to 4n + 8 sums in n lanes, the others
    // finite.
    const long most = 4 * table().float_lanes() + 8;
    for (const auto& c : cases) {
        for (long width = 1; width <= most; ++width) {
            for (long lane = 1; lane <= width; ++lane) {
                const std::string label = std::to_string(c[1]) + ", sum " +
                                          std::to_string(lane) + " of " + std::to_string(width);
                Table<float> W;  // forward: columns 1..width, rows bias and 1
                W.resize(2, width + 1);
                Table<float> V;  // backward: rows 1..width, columns 1 and 2
                V.resize(width + 1, 3);
                for (long u = 1; u <= width; ++u) {
                    const float first = u == lane ? c[0] : 0.25f * static_cast<float>(u);
                    const float second = u == lane ? c[1] : 0.125f;
                    W[0][u] = -first;
                    W[1][u] = -second;
                    V[u][1] = first;
                    V[u][2] = second;
                }
                const float lower[2] = {1.0f, 1.0f};
                std::vector<float> sums(width + 1);
                long blocks = 0, replayed = 0;
                EXPECT_FALSE(table().forward_sums_window(W, lower, sums.data(), blocks, replayed))
                    << label;
                EXPECT_EQ(0, replayed) << label;
                const float upper_delta[3] = {0.0f, 1.0f, 1.0f};
                EXPECT_FALSE(
                    table().backward_sums_window(V, upper_delta, sums.data(), blocks, replayed))
                    << label;
                EXPECT_EQ(0, replayed) << label;
            }
        }
    }
}
