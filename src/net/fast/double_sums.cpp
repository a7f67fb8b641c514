// The forward and backward sums in double-precision lanes, as many units at a
// time as a vector holds doubles: the tier for the sums whose steps the
// single-precision lanes could not prove. Compiled once per target.
//
// Lemma. A step takes the accumulator and float operands w and x and computes
// d = fma(-/+w, x, accumulator) in double. w x is exact in double (24 + 24
// bits), so d and the extended result E are the exact value e rounded once,
// to 53 and to 64 bits. Rounding d or E on to float gives the float nearest e
// unless d (or E) is exactly a float midpoint; and since a midpoint has 25
// bits, E can only be one when d is one. So the two agree whenever d is not a
// float midpoint, which near_float_midpoint<0> detects with two integer
// operations. The midpoint test holds within the normal float range: a sum
// that leaves it (below 2^-126 but not zero, or from 2^127 on, where the float
// grid changes) is doubtful too; zero is exact.
//
// A sum kernel runs a quick pass that only notes midpoints; when it noted any
// (exact steps on short numbers such as 0.5 land on midpoints often), a
// careful pass runs the kernel again and redoes each such lane in extended
// precision. A sum that leaves the normal float range makes the whole kernel
// fail, to be run again plainly; the inputs of a sum are not changed here, so
// either pass can start over.
//
// What depends on the lane count L (the doubles of a vector: 4 in AVX2, 8 in
// AVX-512, 2 in NEON, 2 to 32 in SVE) is only which sums share a vector and
// how their weights reach it: a chunk is L sums (forward: L columns, backward:
// L rows), up to six (forward) or four (backward) chunks run side by side, the
// last chunk may be partial, and the backward weights are transposed in
// registers (L = 4) or through a copied block. A partial chunk's lanes past
// the last sum are filler: they take weights 0 (or, backward in registers,
// repeat the last row), are never stored and, when redone, not counted; with
// weights 0 they stay at their start, 1 forward and 0 backward, exact and
// never doubtful. Each real lane's steps, their order, the midpoint and range
// tests and the redo do not depend on L: the results, the count of redone
// steps and whether the kernel fails are the same for every L.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/double_sums.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "net/fast/lanes-inl.h"

#ifndef SYMPROP_DOUBLE_SUMS_ONCE
#define SYMPROP_DOUBLE_SUMS_ONCE

#include <algorithm>
#include <cstring>
#include <utility>

#include "net/fast/float_bits.h"
#include "net/kernels.h"

// Veltkamp's splitting factor 2^s + 1 for keeping 53 - s = 24 significant
// bits of a double: s is the 29 bits below a float's last place.
constexpr double veltkamp_factor = 0x1p29 + 1;
static_assert(veltkamp_factor == (1LL << bits_below_float) + 1);

// What the chunks of a pass found, across its calls: a value outside the
// normal float range, a step on a midpoint (quick pass), the steps redone
// (careful pass).
struct SumWatch {
    bool out_of_range = false;
    bool midpoints = false;
    long redone = 0;
};
#endif  // SYMPROP_DOUBLE_SUMS_ONCE

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// Rounds doubles to 24 significant bits by Veltkamp's splitting: the nearest
// such number, in double arithmetic only (quicker than converting to float
// and back). It equals the stored float for every value in the normal float
// range that is not a float midpoint, the only values the kernels keep; the
// others are redone or rejected.
template <class DD>
HWY_INLINE hn::Vec<DD> to_float_precision(DD dd, hn::Vec<DD> d) {
    const hn::Vec<DD> scaled = hn::Mul(d, hn::Set(dd, veltkamp_factor));
    return hn::Sub(scaled, hn::Sub(scaled, d));
}

// Watches the steps of a sum for values outside the normal float range
// (below 2^-126 but not zero, or from 2^127 on), where the float grid changes
// and the midpoint test does not hold: `smallest` keeps the smallest nonzero
// magnitude seen, as the bits of |d| minus one read as a double (zero turns
// into a NaN pattern, which Min passes over on every target: x86's min gives
// its second operand, aarch64's minnm the number), `largest` the largest.
// Cheap per step; judged once per chunk call by out_of_range.
template <class DD>
HWY_INLINE void watch_step(DD dd, hn::Vec<DD> d, hn::Vec<DD>& smallest, hn::Vec<DD>& largest) {
    const hn::RebindToUnsigned<DD> du;
    const auto magnitude = hn::And(hn::BitCast(du, d), hn::Set(du, double_magnitude_bits));
    smallest = hn::Min(hn::BitCast(dd, hn::Sub(magnitude, hn::Set(du, 1))), smallest);
    largest = hn::Max(hn::BitCast(dd, magnitude), largest);
}

// Whether a lane of the watch left the normal float range.
template <class DD>
HWY_INLINE bool out_of_range(DD dd, hn::Vec<DD> smallest, hn::Vec<DD> largest) {
    const auto tiny = hn::Lt(smallest, hn::Set(dd, smallest_normal_float));
    const auto huge = hn::Ge(largest, hn::Set(dd, float_range_end));
    return !hn::AllFalse(dd, hn::Or(tiny, huge));
}

// The lanes of a sum step on a float midpoint, redone in extended precision
// and counted in `redone` when they are among the first `real` lanes (the
// others are filler). Rare, and kept out of line so that the loops around it
// stay in registers.
template <bool negated, class DD>
[[gnu::cold]] HWY_NOINLINE hn::Vec<DD> redo_midpoints(DD dd, hn::Vec<DD> d, hn::Mask<DD> midpoints,
                                        hn::Vec<DD> accumulator, hn::Vec<DD> w, hn::Vec<DD> x,
                                        long real, long& redone) {
    constexpr std::size_t most = hn::MaxLanes(dd);
    HWY_ALIGN double lanes[most], before[most], ws[most], xs[most];
    const hn::Rebind<float, DD> df;
    hn::Store(hn::PromoteTo(dd, hn::DemoteTo(df, d)), dd, lanes);  // the stored values
    hn::Store(accumulator, dd, before);
    hn::Store(w, dd, ws);
    hn::Store(x, dd, xs);
    for_each_lane(dd, midpoints, [&](std::size_t t) {
        if (static_cast<long>(t) < real) ++redone;
        const float a = static_cast<float>(before[t]);
        const float wt = static_cast<float>(ws[t]);
        const float xt = static_cast<float>(xs[t]);
        lanes[t] = negated ? sum_less(a, wt, xt) : sum_plus(a, wt, xt);
    });
    return hn::Load(dd, lanes);
}

// One step of the sums of a chunk, accumulator -/+ w * x, rounded to float.
// The quick pass only notes lanes that land on a float midpoint; the careful
// pass, run when the quick one noted any, redoes such lanes in extended
// precision, counting those among the first `real` lanes.
template <bool negated, bool careful, class DD>
HWY_INLINE hn::Vec<DD> sum_step(DD dd, hn::Vec<DD> accumulator, hn::Vec<DD> w, hn::Vec<DD> x,
                                long real, hn::Vec<DD>& smallest, hn::Vec<DD>& largest,
                                hn::Mask<DD>& noted, long& redone) {
    const hn::Vec<DD> d =
        negated ? hn::NegMulAdd(w, x, accumulator) : hn::MulAdd(w, x, accumulator);
    watch_step(dd, d, smallest, largest);
    const hn::Mask<DD> midpoints = near_float_midpoint<0>(dd, d);
    if (!careful) {
        noted = hn::Or(noted, midpoints);
        return to_float_precision(dd, d);
    }
    if (HWY_LIKELY(hn::AllFalse(dd, midpoints))) return to_float_precision(dd, d);
    return redo_midpoints<negated>(dd, d, midpoints, accumulator, w, x, real, redone);
}

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c (the upper units), terms rows r in order.

// A forward call: its chunks start at column c0, the last one has
// `last_lanes` columns.
struct ForwardCall {
    const Table<float>& W;
    const float* lower;
    float* sums;
    long c0, last_lanes;
};

// The negated sums of chunks g... (of `chunks`) from column f.c0 on, one
// accumulator each (a parameter pack: vectors whose size the processor sets
// cannot be kept in an array), into f.sums; with `partial`, the last chunk
// has only f.last_lanes columns.
template <int chunks, bool partial, bool careful, class DD, int... g, class... V>
HWY_INLINE void forward_rows(DD dd, const ForwardCall& f, SumWatch& watch,
                             std::integer_sequence<int, g...>, V... accumulator) {
    const hn::Rebind<float, DD> df;
    const long lanes = static_cast<long>(hn::Lanes(dd));
    const auto columns = [&](int chunk) {
        return partial && chunk == chunks - 1 ? f.last_lanes : lanes;
    };
    hn::Vec<DD> smallest = hn::Set(dd, 1.0);
    hn::Vec<DD> largest = hn::Zero(dd);
    hn::Mask<DD> noted = hn::FirstN(dd, 0);
    for (long r = 0; r < f.W.rows; ++r) {
        const float* row = f.W[r] + f.c0;
        const hn::Vec<DD> x = hn::Set(dd, static_cast<double>(f.lower[r]));
        ((accumulator = sum_step<true, careful>(
              dd, accumulator,
              hn::PromoteTo(dd, partial && g == chunks - 1
                                    ? load_first(df, f.last_lanes, row + lanes * g)
                                    : hn::LoadU(df, row + lanes * g)),
              x, columns(g), smallest, largest, noted, watch.redone)),
         ...);
    }
    (store_first(df, hn::DemoteTo(df, accumulator), columns(g), f.sums + f.c0 + lanes * g), ...);
    watch.out_of_range |= out_of_range(dd, smallest, largest);
    watch.midpoints |= !hn::AllFalse(dd, noted);
}

template <bool careful>
struct ForwardChunks {
    const Table<float>& W;
    const float* lower;
    float* sums;
    SumWatch& watch;

    // The accumulators start at 0; with `partial`, the last chunk's unused
    // lanes start at 1 and stay there (their weights read as 0), so that
    // they never look doubtful.
    template <int chunks, bool partial, int... g>
    void run_chunks(long start, long last_lanes, std::integer_sequence<int, g...> groups) {
        const hn::ScalableTag<double> dd;
        const auto one_past = hn::IfThenZeroElse(hn::FirstN(dd, last_lanes), hn::Set(dd, 1.0));
        forward_rows<chunks, partial, careful>(
            dd, ForwardCall{W, lower, sums, start, last_lanes}, watch, groups,
            (partial && g == chunks - 1 ? one_past : hn::Zero(dd))...);
    }

    template <int chunks, bool partial>
    void run(long start, long last_lanes) {
        run_chunks<chunks, partial>(start, last_lanes, std::make_integer_sequence<int, chunks>());
    }
};

// ---------------------------------------------------------------------------
// Backward sums: lanes are rows r (the lower units), terms columns c in order.
// Four columns of each row of a chunk are taken at a time and transposed, so
// that each step has one column's weights for the chunk's rows in one vector.
// Where a chunk's floats are one block of four lanes (AVX2), the four rows
// are loaded and transposed in registers; elsewhere (any other lane count,
// also one known only at run time) the rows' four columns are copied side by
// side into a block, from which one interleaved load transposes them. Two
// blocks take turns: the next is copied while the last is summed, so that
// its loads do not wait for the copy.

// A backward call: its chunks start at row r0, the last one has
// `last_lanes` rows; `blocks` holds two blocks of four floats for each of
// their rows.
struct BackwardCall {
    const Table<float>& W;
    const float* upper_delta;
    float* sums;
    long r0, last_lanes;
    float* blocks;
};

// Whether a chunk's floats are one block of four lanes, whose rows are
// transposed in registers.
template <class DF>
constexpr bool rows_in_registers(DF df) {
    return !HWY_HAVE_SCALABLE && hn::MaxLanes(df) == 4;
}

// Copies columns c.. (`terms` of them, 1..4) of `count` rows from `first_row`
// on into `block`, four floats to a row.
inline void copy_block(const float* first_row, long stride, long count, long c, long terms,
                       float* block) {
    for (long q = 0; q < count; ++q) {
        const float* from = first_row + q * stride + c;
        if (terms == 4) {
            std::memcpy(block + 4 * q, from, 4 * sizeof(float));
        } else {
            for (long t = 0; t < terms; ++t)
                block[4 * q + t] = from[t];
        }
    }
}

// The weights of columns c.. (`terms` of them, 1..4; 4 when `whole`) of a
// chunk's `rows` rows from `chunk_row` on, one vector per column, from the
// rows themselves or from the chunk's part of the block.
template <bool whole, class DF, class VF>
HWY_INLINE void chunk_columns(DF df, const float* chunk_row, long stride, long rows, long c,
                              long terms, const float* block, VF& column0, VF& column1,
                              VF& column2, VF& column3) {
    if constexpr (rows_in_registers(df)) {
        // Rows past the last repeat it: computed alike, never stored, and
        // not counted when redone.
        const auto row = [&](long q) { return chunk_row + std::min(q, rows - 1) * stride + c; };
        const auto load = [&](long q) {
            return whole ? hn::LoadU(df, row(q)) : load_first(df, terms, row(q));
        };
        transpose_blocks(df, load(0), load(1), load(2), load(3), column0, column1, column2,
                         column3);
    } else {
        hn::LoadInterleaved4(df, block, column0, column1, column2, column3);
    }
}

// `terms` steps (1..4; 4 when `whole`) of the sum of a chunk, from the
// weights of their columns and the deltas.
template <bool careful, bool whole, class DD, class VF>
HWY_INLINE hn::Vec<DD> column_steps(DD dd, VF column0, VF column1, VF column2, VF column3,
                                    long terms, long real, hn::Vec<DD> sum, hn::Vec<DD> delta0,
                                    hn::Vec<DD> delta1, hn::Vec<DD> delta2, hn::Vec<DD> delta3,
                                    hn::Vec<DD>& smallest, hn::Vec<DD>& largest,
                                    hn::Mask<DD>& noted, long& redone) {
    sum = sum_step<false, careful>(dd, sum, hn::PromoteTo(dd, column0), delta0, real, smallest,
                                   largest, noted, redone);
    if (!whole && terms < 2) return sum;
    sum = sum_step<false, careful>(dd, sum, hn::PromoteTo(dd, column1), delta1, real, smallest,
                                   largest, noted, redone);
    if (!whole && terms < 3) return sum;
    sum = sum_step<false, careful>(dd, sum, hn::PromoteTo(dd, column2), delta2, real, smallest,
                                   largest, noted, redone);
    if (!whole && terms < 4) return sum;
    return sum_step<false, careful>(dd, sum, hn::PromoteTo(dd, column3), delta3, real, smallest,
                                    largest, noted, redone);
}

// The steps of columns c.. (`terms`) of chunk g.
template <bool careful, bool whole, class DD>
HWY_INLINE hn::Vec<DD> chunk_steps(DD dd, const BackwardCall& b, long g, long rows, long c,
                                   long terms, const float* block, hn::Vec<DD> sum,
                                   hn::Vec<DD> delta0, hn::Vec<DD> delta1, hn::Vec<DD> delta2,
                                   hn::Vec<DD> delta3, hn::Vec<DD>& smallest,
                                   hn::Vec<DD>& largest, hn::Mask<DD>& noted, long& redone) {
    const hn::Rebind<float, DD> df;
    const long lanes = static_cast<long>(hn::Lanes(dd));
    hn::Vec<decltype(df)> column0, column1, column2, column3;
    chunk_columns<whole>(df, b.W[b.r0 + lanes * g], b.W.columns, rows, c, terms,
                         block + 4 * lanes * g, column0, column1, column2, column3);
    return column_steps<careful, whole>(dd, column0, column1, column2, column3, terms, rows, sum,
                                        delta0, delta1, delta2, delta3, smallest, largest, noted,
                                        redone);
}

// The sums of chunks g... (of `chunks`) from row b.r0 on, one each (a
// parameter pack, as in forward_rows), into b.sums.
template <int chunks, bool partial, bool careful, class DD, int... g, class... V>
HWY_INLINE void backward_columns(DD dd, const BackwardCall& b, SumWatch& watch,
                                 std::integer_sequence<int, g...>, V... sum) {
    const hn::Rebind<float, DD> df;
    constexpr bool copied = !rows_in_registers(df);
    const long lanes = static_cast<long>(hn::Lanes(dd));
    const auto rows = [&](int chunk) {
        return partial && chunk == chunks - 1 ? b.last_lanes : lanes;
    };
    const long count = lanes * (chunks - 1) + rows(chunks - 1);
    const long block_size = 4 * lanes * chunks;
    const float* const first_row = b.W[b.r0];
    const long stride = b.W.columns;
    const auto terms_from = [&](long c) { return std::min(4L, b.W.columns - c); };
    if (copied) {
        // The blocks' rows past the last stay 0: their sums stay 0, exact.
        if (partial) std::memset(b.blocks, 0, 2 * block_size * sizeof(float));
        if (b.W.columns > 1) copy_block(first_row, stride, count, 1, terms_from(1), b.blocks);
    }
    hn::Vec<DD> smallest = hn::Set(dd, 1.0);
    hn::Vec<DD> largest = hn::Zero(dd);
    hn::Mask<DD> noted = hn::FirstN(dd, 0);
    // Whole groups of four columns.
    const long whole_end = 1 + (b.W.columns - 1) / 4 * 4;
    long c = 1;
    float* block = b.blocks;
    for (; c < whole_end; c += 4) {
        float* const next = block == b.blocks ? b.blocks + block_size : b.blocks;
        if (copied && c + 4 < b.W.columns)
            copy_block(first_row, stride, count, c + 4, terms_from(c + 4), next);
        const hn::Vec<DD> delta0 = hn::Set(dd, static_cast<double>(b.upper_delta[c])),
                          delta1 = hn::Set(dd, static_cast<double>(b.upper_delta[c + 1])),
                          delta2 = hn::Set(dd, static_cast<double>(b.upper_delta[c + 2])),
                          delta3 = hn::Set(dd, static_cast<double>(b.upper_delta[c + 3]));
        ((sum = chunk_steps<careful, true>(dd, b, g, rows(g), c, 4, block, sum, delta0, delta1,
                                           delta2, delta3, smallest, largest, noted,
                                           watch.redone)),
         ...);
        block = next;
    }
    // The last one to three columns.
    if (c < b.W.columns) {
        const long terms = b.W.columns - c;
        const auto delta = [&](long t) {
            return t < terms ? static_cast<double>(b.upper_delta[c + t]) : 0.0;
        };
        const hn::Vec<DD> delta0 = hn::Set(dd, delta(0)), delta1 = hn::Set(dd, delta(1)),
                          delta2 = hn::Set(dd, delta(2)), delta3 = hn::Set(dd, delta(3));
        ((sum = chunk_steps<careful, false>(dd, b, g, rows(g), c, terms, block, sum, delta0,
                                            delta1, delta2, delta3, smallest, largest, noted,
                                            watch.redone)),
         ...);
    }
    (store_first(df, hn::DemoteTo(df, sum), rows(g), b.sums + b.r0 + lanes * g), ...);
    watch.out_of_range |= out_of_range(dd, smallest, largest);
    watch.midpoints |= !hn::AllFalse(dd, noted);
}

template <bool careful>
struct BackwardChunks {
    const Table<float>& W;
    const float* upper_delta;
    float* sums;
    SumWatch& watch;

    template <int chunks, bool partial, int... g>
    void run_chunks(long start, long last_lanes, std::integer_sequence<int, g...> groups) {
        const hn::ScalableTag<double> dd;
        HWY_ALIGN float blocks[2 * 4 * chunks * hn::MaxLanes(dd)];
        backward_columns<chunks, partial, careful>(
            dd, BackwardCall{W, upper_delta, sums, start, last_lanes, blocks}, watch, groups,
            (static_cast<void>(g), hn::Zero(dd))...);
    }

    template <int chunks, bool partial>
    void run(long start, long last_lanes) {
        run_chunks<chunks, partial>(start, last_lanes, std::make_integer_sequence<int, chunks>());
    }
};

// ---------------------------------------------------------------------------
// The two passes

// As many chunks at a time as keep the registers from spilling while hiding
// each step's latency.
constexpr int widest_forward = 6;
constexpr int widest_backward = 4;

// A sum kernel over lanes 1..last: the quick pass, then the careful one when
// a lane met a midpoint. False when a value left the normal float range.
template <int widest, template <bool> class Chunks, class... Arguments>
bool two_passes(long last, long& redone, const Arguments&... arguments) {
    const long lanes = static_cast<long>(hn::Lanes(hn::ScalableTag<double>()));
    SumWatch quick;
    Chunks<false> quick_pass{arguments..., quick};
    over_lanes<widest>(lanes, 1, last, quick_pass);
    if (quick.out_of_range) return false;
    if (!quick.midpoints) return true;
    SumWatch careful;
    Chunks<true> careful_pass{arguments..., careful};
    over_lanes<widest>(lanes, 1, last, careful_pass);
    redone += careful.redone;
    return true;
}

}  // namespace

bool forward_sums_double(const Table<float>& W, const float* lower, float* sums, long& redone) {
    return two_passes<widest_forward, ForwardChunks>(W.columns - 1, redone, W, lower, sums);
}

bool backward_sums_double(const Table<float>& W, const float* upper_delta, float* sums,
                          long& redone) {
    return two_passes<widest_backward, BackwardChunks>(W.rows - 1, redone, W, upper_delta, sums);
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
