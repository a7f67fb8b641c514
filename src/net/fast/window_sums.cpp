// The forward and backward sums in single-precision lanes, proved a block of
// steps at a time by the exponents of the operands alone: the quickest tier
// of the sums. Blocks the quick test cannot prove are replayed with the full
// proof of every step (proved_steps.cpp); a kernel that still fails leaves the
// sums to the tiers behind it.
//
// Lemma. A step takes the float accumulator `acc` and float operands w and x
// and computes fma(-/+w, x, acc): the exact value e = acc -/+ w x rounded once
// to float. The extended computation rounds e to 64 bits first, E, and then
// to float; the two agree whenever E = e. Let a, b, c be the unbiased
// exponent fields of acc, w and x (field - 127, a field of 0 counting as
// -127, so that zero and the subnormal floats are covered too), p = b + c and
// k = a - p. Every finite float with field f is below 2^(f+1) in magnitude
// and a multiple of 2^(f-23); so |acc| < 2^(a+1) is a multiple of 2^(a-23),
// and the exact product |w x| < 2^(p+2) a multiple of 2^(p-46). Then e is a
// multiple of 2^m, m = min(a-23, p-46), below 2^(max(a+1, p+2) + 1), and e / 2^m
// is an integer of at most
//   k + 48 bits when k >= 1 (m = p-46, the top a+2),
//   49 bits     when -23 <= k <= 0 (m = p-46, the top p+3),
//   26 - k bits when k < -23 (m = a-23, the top p+3),
// which fits in the 64 bits of the extended significand exactly when
// -38 <= k <= 16 (e lies far inside the extended exponent range). Then E = e,
// and one float FMA gives the extended result, an overflow to infinity
// included. The bound k <= 16 is tight: at k = 17 a sum that carries into
// the next binade needs 65 bits and can round twice.
//
// The quick test. With the fields kept in place (bits & float_exponent_bits,
// the field times 2^23),
//   d = field(acc) - field(w) - (field(x) - window_offset)
// is (a + 127 - (b + 127) - (c + 127) + 142) 2^23 = (k + 15) 2^23, so
// 0 <= d < 2^28 holds exactly when -15 <= k <= 16: 32 binades, the most that
// a test on the bits from 28 up can take (the next power of two, 64, would
// reach k = -47, below -38), placed at the top of the lemma's window. No wrap:
// each field in place lies in [0, 255 2^23], so d lies in
// [-368 2^23, 397 2^23], and no value there other than those of [0, 2^28)
// leaves a 32-bit pattern below 2^28 (that would take d <= -480 2^23 or
// d >= 512 2^23). Each step ORs its d into its lanes' block value; a lane
// whose every d lay in [0, 2^28) keeps the bits from 28 up clear, and any
// other d sets one of them, which the OR keeps. So one test per block and
// group of lanes proves all its steps.
//
// Infinities and NaNs. Once a sum is infinite or NaN it stays so: inf -/+ a
// finite value is inf, and inf - inf and every step with a NaN give NaN; and
// an infinite or NaN operand makes the sum infinite or NaN (w x is then inf
// or NaN). So a sum that ends finite had finite operands and accumulators in
// every step, where the lemma holds; a kernel with a sum that does not end
// finite leaves all its sums to the tiers behind.
//
// The first step of a sum, 0 -/+ w x, is exact in both computations and is
// not tested. A block that fails the quick test is replayed from the sums it
// started from with the full proof of every step; when that fails too, the
// kernel fails. The sums' inputs are not changed here, so the tiers behind
// can start over.
//
// What depends on the lane count. Nothing of the above: each lane is one
// sum, its steps the same fused multiply-adds in the same order and its d
// the same 32-bit value per step, so the lemma holds lane by lane whatever
// the target. The lane count n = hn::Lanes(d) (4 on NEON, 8 on AVX2, 16 on
// AVX-512, 4 to 64 on SVE, known there only at run time; always a multiple
// of four) sets the shapes alone:
// - A group is n sums, two groups at a time; in the forward sums the lanes
//   past the last column of a partial group load weights of 0 (a masked
//   load), are left out of the quick test and are not stored; in the
//   backward sums the rows past the last repeat it, computed alike and never
//   stored.
// - A block is, per group, up to eight steps (rows) of the forward sums and
//   up to four steps (columns) of the backward sums, so that the counts of
//   blocks and replays scale with 1/n: the same layer gives twice the blocks
//   in eight lanes as in sixteen.
// - The backward sums read four columns of n rows at a time: rows q, q + 4,
//   q + 8, ... fill the 128-bit blocks of register q (one four-float load
//   each, broadcast to every block and kept in its own), and one 4 x 4
//   transpose within each block turns the four registers into four columns
//   of n rows in order. On AVX2 (two blocks) the two halves of each
//   register are loaded and joined instead: the broadcasts and blends made
//   the backward sums of the wide corpus's layers 15 to 20% slower there
//   than the 4 x 4 transposes of eight lanes they replace, and the join
//   is as quick as those. The one to three columns that end a row are
//   taken as the last steps of its last four columns, so that no load
//   reaches past the row's end; in a table of two or three columns a row's
//   four floats from column 0 reach into the next row, still inside the
//   table, and the last row's are read from a zero-filled copy of it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/window_sums.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/table.h"
#include "net/fast/lanes-inl.h"
#include "net/fast/proved_steps-inl.h"
#include "net/fast/window-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

using FloatLanes = hn::ScalableTag<float>;
using IntLanes = hn::RebindToSigned<FloatLanes>;
using FloatVector = hn::Vec<FloatLanes>;

// Forward sums: eight rows a block. Backward sums: four columns a block.
constexpr long forward_block = 8;
constexpr long backward_block = 4;
// Two groups at a time: enough to hide the latency of each step.
constexpr int widest_groups = 2;

// True when every lane of a block value lies in the window (the lanes of
// `outside` that are 0 left out).
HWY_INLINE bool in_window(hn::Vec<IntLanes> block, hn::Vec<IntLanes> outside) {
    const IntLanes di;
    return hn::AllTrue(di, hn::Eq(hn::And(block, outside), hn::Zero(di)));
}

// True when every lane of v is finite.
HWY_INLINE bool all_finite(FloatVector v) {
    const IntLanes di;
    const auto top = hn::Set(di, float_exponent_bits);
    return hn::AllFalse(di, hn::Eq(field_of(v), top));
}

// What a kernel of over_lanes keeps across its calls.
struct Outcome {
    bool proved = true;  // every replay proved
    bool finite = true;
    long blocks = 0, replayed = 0;
};

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c, terms rows r in order.

template <int groups, bool partial>
void forward_groups(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, Outcome& outcome) {
    static_assert(groups == 1 || groups == 2);
    const FloatLanes d;
    const IntLanes di;
    const long n = static_cast<long>(hn::Lanes(d));
    const auto last_mask = hn::FirstN(d, static_cast<std::size_t>(last_lanes));
    const auto is_last = [](int g) HWY_ATTR __attribute__((always_inline)) {
        return partial && g == groups - 1;
    };
    const auto weights = [&](long r, int g) HWY_ATTR __attribute__((always_inline)) {
        const float* at = W[r] + c0 + n * g;
        return is_last(g) ? load_first(d, last_lanes, at) : hn::LoadU(d, at);
    };
    // The lanes past the last column hold sums of 0 with weights of 0, whose
    // d say nothing: the test leaves them out.
    const auto outside_all = hn::Set(di, window_outside);
    const auto outside_last = hn::IfThenElseZero(hn::RebindMask(di, last_mask), outside_all);
    const auto bias = hn::Set(d, lower[0]);
    auto sum0 = hn::NegMulAdd(weights(0, 0), bias, hn::Zero(d));
    auto sum1 = groups > 1 ? hn::NegMulAdd(weights(0, 1), bias, hn::Zero(d)) : hn::Zero(d);
    long replayed = 0;
    bool proved = true;
    // A block's steps r..end-1 of group g failed the quick test: replayed
    // from `start` with the full proof of every step.
    const auto replay = [&](FloatVector& sum, FloatVector start, hn::Vec<IntLanes> block, int g,
                            long r, long end) HWY_ATTR __attribute__((always_inline)) {
        if (HWY_LIKELY(in_window(block, is_last(g) ? outside_last : outside_all))) return;
        ++replayed;
        float held[hn::MaxLanes(d)];
        hn::StoreU(start, d, held);
        proved = proved_steps(true, held, W[r] + c0 + n * g, W.columns,
                              is_last(g) ? last_lanes : n, lower + r, end - r) &&
                 proved;
        sum = hn::LoadU(d, held);
    };
    for (long r = 1; r < W.rows; r += forward_block) {
        const long end = std::min(r + forward_block, W.rows);
        const auto start0 = sum0, start1 = sum1;
        auto block0 = hn::Zero(di), block1 = hn::Zero(di);
        for (long q = r; q < end; ++q) {
            const auto x = hn::Set(d, lower[q]);
            const auto x_term = operand_term(lower[q]);
            const auto w0 = weights(q, 0);
            block0 = hn::Or(block0, window_d(sum0, w0, x_term));
            sum0 = hn::NegMulAdd(w0, x, sum0);
            if constexpr (groups > 1) {
                const auto w1 = weights(q, 1);
                block1 = hn::Or(block1, window_d(sum1, w1, x_term));
                sum1 = hn::NegMulAdd(w1, x, sum1);
            }
        }
        replay(sum0, start0, block0, 0, r, end);
        if constexpr (groups > 1) replay(sum1, start1, block1, 1, r, end);
    }
    outcome.proved = outcome.proved && proved;
    outcome.blocks += groups * ((W.rows - 1 + forward_block - 1) / forward_block);
    outcome.replayed += replayed;
    const auto store = [&](FloatVector sum, int g) HWY_ATTR __attribute__((always_inline)) {
        outcome.finite = outcome.finite && all_finite(sum);
        float* at = sums + c0 + n * g;
        if (is_last(g)) {
            store_first(d, sum, last_lanes, at);
        } else {
            hn::StoreU(sum, d, at);
        }
    };
    store(sum0, 0);
    if constexpr (groups > 1) store(sum1, 1);
}

struct ForwardGroups {
    const Table<float>& W;
    const float* lower;
    float* sums;
    Outcome outcome;

    template <int groups, bool partial>
    void run(long start, long last_lanes) {
        forward_groups<groups, partial>(W, lower, start, last_lanes, sums, outcome);
    }
};

// ---------------------------------------------------------------------------
// Backward sums: lanes are rows r, terms columns c in order, read four
// columns at a time (see the lemma's shapes). A block is those four columns.

// The four columns of n rows whose four-float pieces row(k) gives for the
// rows k = 0..n-1, each to a lane in order: register q holds row 4b + q in
// its block b, and one 4 x 4 transpose within each block makes the columns.
template <class Row>
HWY_INLINE void columns_of(Row row, FloatVector& column0, FloatVector& column1,
                           FloatVector& column2, FloatVector& column3) {
    const FloatLanes d;
    const auto rows = [&](long q) HWY_ATTR __attribute__((always_inline)) {
#if HWY_TARGET == HWY_AVX2
        // Two blocks: the two halves loaded and joined, quicker here than
        // the broadcasts and blends below (see the lemma's shapes).
        const hn::Half<FloatLanes> dh;
        return hn::Combine(d, hn::LoadU(dh, row(4 + q)), hn::LoadU(dh, row(q)));
#else
        const hn::RebindToUnsigned<FloatLanes> du;
        const long blocks = static_cast<long>(hn::Lanes(d)) / 4;
        const auto block_of_lane = hn::ShiftRight<2>(hn::Iota(du, 0));
        auto v = hn::LoadDup128(d, row(q));
#pragma GCC unroll 16
        for (long b = 1; b < blocks; ++b) {
            const auto here = hn::RebindMask(d, hn::Eq(block_of_lane, hn::Set(du, b)));
            v = hn::IfThenElse(here, hn::LoadDup128(d, row(4 * b + q)), v);
        }
        return v;
#endif
    };
    transpose_blocks(d, rows(0), rows(1), rows(2), rows(3), column0, column1, column2, column3);
}

template <int groups, bool partial>
void backward_groups(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, Outcome& outcome) {
    static_assert(groups == 1 || groups == 2);
    const FloatLanes d;
    const IntLanes di;
    const long n = static_cast<long>(hn::Lanes(d));
    const long count = n * (groups - 1) + (partial ? last_lanes : n);
    const long stride = W.columns;
    // Row k of group g; rows past the last repeat it: computed alike, never
    // stored, and their d are those of the last row.
    const auto row_of = [&](int g, long k) HWY_ATTR __attribute__((always_inline)) {
        const long r = n * g + k;
        return W[r0] + (!partial || r < count ? r : count - 1) * stride;
    };
    const auto outside = hn::Set(di, window_outside);
    long replayed = 0;
    bool proved = true;
    // The deltas of a block's columns (0 where it takes no step) and their
    // terms of d, shared by its groups.
    FloatVector delta0 = hn::Zero(d), delta1 = delta0, delta2 = delta0, delta3 = delta0;
    auto term0 = hn::Zero(di), term1 = term0, term2 = term0, term3 = term0;
    const auto deltas = [&](long base, long first,
                            long end) HWY_ATTR __attribute__((always_inline)) {
        const auto value = [&](long t) HWY_ATTR __attribute__((always_inline)) {
            return t >= first && t < end ? upper_delta[base + t] : 0.0f;
        };
        delta0 = hn::Set(d, value(0));
        delta1 = hn::Set(d, value(1));
        delta2 = hn::Set(d, value(2));
        delta3 = hn::Set(d, value(3));
        term0 = operand_term(value(0));
        term1 = operand_term(value(1));
        term2 = operand_term(value(2));
        term3 = operand_term(value(3));
    };
    // A row of two or three columns: its four floats from column 0 reach
    // into the next row, inside the table, but for the last row, whose are
    // read from a zero-filled copy.
    float last_row[backward_block] = {};
    const float* const last_row_start = W[W.rows - 1];
    // A block is the four columns base..base+3, whose steps first..end-1 it
    // takes (those before belong to the block before); the first block of a
    // sum starts with its first step, 0 + w d, which is exact. The columns
    // past a short row's end are never stepped through.
    const auto block_at = [&](FloatVector& sum, int g, long base, long first, long end,
                              bool starts,
                              bool short_rows) HWY_ATTR __attribute__((always_inline)) {
        FloatVector column0, column1, column2, column3;
        // Rows run in order, the last of the group at k = n - 1.
        if (short_rows && row_of(g, n - 1) == last_row_start) {
            columns_of([&](long k) HWY_ATTR __attribute__((always_inline)) {
                const float* row = row_of(g, k);
                return row == last_row_start ? static_cast<const float*>(last_row) : row;
            }, column0, column1, column2, column3);
        } else {
            columns_of([&](long k) HWY_ATTR __attribute__((always_inline)) {
                return row_of(g, k) + base;
            }, column0, column1, column2, column3);
        }
        auto block = hn::Zero(di);
        auto s = sum, start = sum;
        const auto step = [&](long t, FloatVector column, FloatVector delta,
                              hn::Vec<IntLanes> term) HWY_ATTR __attribute__((always_inline)) {
            if (t < first || t >= end) return;
            if (starts && t == first) {
                s = start = hn::MulAdd(column, delta, hn::Zero(d));
                return;
            }
            block = hn::Or(block, window_d(s, column, term));
            s = hn::MulAdd(column, delta, s);
        };
        step(0, column0, delta0, term0);
        step(1, column1, delta1, term1);
        step(2, column2, delta2, term2);
        step(3, column3, delta3, term3);
        if (HWY_UNLIKELY(!in_window(block, outside))) {
            ++replayed;
            const long tested = starts ? first + 1 : first;
            float column[backward_block * hn::MaxLanes(d)];
            hn::StoreU(column0, d, column);
            hn::StoreU(column1, d, column + n);
            hn::StoreU(column2, d, column + 2 * n);
            hn::StoreU(column3, d, column + 3 * n);
            float held[hn::MaxLanes(d)];
            hn::StoreU(start, d, held);
            proved = proved_steps(false, held, column + tested * n, n, n,
                                  upper_delta + base + tested, end - tested) &&
                     proved;
            s = hn::LoadU(d, held);
        }
        sum = s;
    };
    FloatVector sum0 = hn::Zero(d), sum1 = hn::Zero(d);
    const auto blocks_at = [&](long base, long first, long end, bool starts,
                               bool short_rows) HWY_ATTR __attribute__((always_inline)) {
        deltas(base, first, end);
        block_at(sum0, 0, base, first, end, starts, short_rows);
        if constexpr (groups > 1) block_at(sum1, 1, base, first, end, starts, short_rows);
    };
    long blocks = 0;
    if (W.columns > backward_block) {
        // The first block, columns 1..4, the whole blocks after it, and the
        // remaining one to three columns as the last steps of the four
        // columns that end the row.
        blocks_at(1, 0, backward_block, true, false);
        long c = 1 + backward_block;
        for (; c + backward_block <= W.columns; c += backward_block)
            blocks_at(c, 0, backward_block, false, false);
        blocks = (c - 1) / backward_block;
        if (c < W.columns) {
            blocks_at(W.columns - backward_block, backward_block - (W.columns - c), backward_block,
                      false, false);
            ++blocks;
        }
    } else if (W.columns > 1) {
        // Up to four columns, 1..3 the steps: one block of the columns 0..3.
        std::memcpy(last_row, last_row_start, static_cast<std::size_t>(W.columns) * sizeof(float));
        blocks_at(0, 1, W.columns, true, W.columns < backward_block);
        blocks = W.columns > 2 ? 1 : 0;
    }
    outcome.proved = outcome.proved && proved;
    outcome.blocks += groups * blocks;
    outcome.replayed += replayed;
    const auto store = [&](FloatVector sum, int g) HWY_ATTR __attribute__((always_inline)) {
        outcome.finite = outcome.finite && all_finite(sum);
        float* at = sums + r0 + n * g;
        if (partial && g == groups - 1) {
            store_first(d, sum, last_lanes, at);
        } else {
            hn::StoreU(sum, d, at);
        }
    };
    store(sum0, 0);
    if constexpr (groups > 1) store(sum1, 1);
}

struct BackwardGroups {
    const Table<float>& W;
    const float* upper_delta;
    float* sums;
    Outcome outcome;

    template <int groups, bool partial>
    void run(long start, long last_lanes) {
        backward_groups<groups, partial>(W, upper_delta, start, last_lanes, sums, outcome);
    }
};

bool succeeded(const Outcome& outcome) {
    return outcome.finite && outcome.proved;
}

long lanes() {
    return static_cast<long>(hn::Lanes(FloatLanes()));
}

}  // namespace

bool forward_sums_window(const Table<float>& W, const float* lower, float* sums, long& blocks,
                         long& replayed) {
    ForwardGroups kernel{W, lower, sums, Outcome{}};
    over_lanes<widest_groups>(lanes(), 1, W.columns - 1, kernel);
    blocks += kernel.outcome.blocks;
    replayed += kernel.outcome.replayed;
    return succeeded(kernel.outcome);
}

bool backward_sums_window(const Table<float>& W, const float* upper_delta, float* sums,
                          long& blocks, long& replayed) {
    BackwardGroups kernel{W, upper_delta, sums, Outcome{}};
    over_lanes<widest_groups>(lanes(), 1, W.rows - 1, kernel);
    blocks += kernel.outcome.blocks;
    replayed += kernel.outcome.replayed;
    return succeeded(kernel.outcome);
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
