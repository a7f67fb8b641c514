// The fast kernels: the sums, sigmoids, updates and input-unit moves of
// kernels.h in AVX2 lanes, with results equal to the plain kernels' to the
// bit. This file is compiled for AVX2 and FMA; it runs only where
// fast_kernels_available() says so.
//
// Why the results are the extended ones:
//
// The sums run in single-precision lanes first (single_sums.cpp). Only when
// a step there cannot be proved do they run here, in double-precision lanes,
// four units at a time.
//
// A sum step acc - w * x (or sum + w * d) takes float operands, so w * x is
// exact in double (24 + 24 bits), and the double result D and the extended
// result E are the exact value e rounded once, to 53 and 64 bits. Rounding D
// or E on to float gives the float nearest e unless D (or E) is exactly a
// midpoint between two floats; E can only be a midpoint when D is one. So
// the two agree whenever D is not a float midpoint, which two integer
// operations per lane detect (the low 29 bits of D's mantissa are 1 << 28).
// Outside the normal float range (below 2^-126 or from 2^127 on, where the
// float grid changes) a lane is doubtful too; zero is exact.
//
// A sum kernel here runs a quick pass that only notes midpoints; when it
// noted any (exact steps on short numbers such as 0.5 land on midpoints
// often), a careful pass runs the kernel again and redoes each such lane in
// extended precision. A sum that leaves the normal float range makes the
// whole kernel run again plainly; the inputs of a sum are not changed by it,
// so either pass can start over.
//
// An update w + d * eta * a runs in single-precision lanes. s = d * eta is
// exact in double and split into two floats, s = high + low (exact, checked
// per column). F = fma(high, a, w) is the candidate; it is proved to be the
// float nearest the extended result E by bounding the distance of the exact
// value v = w + s a from F:
// - With F within a factor of two of w and of the same sign, w - F is
//   exact (tested on the bit patterns), and R = fma(low, a, fma(high, a,
//   w - F)) is v - F up to 2^-47 |F| (the inner rounding, on a value below
//   F's step) and 2^-24 |R|.
// - E lies within (|s a| + |v|) 2^-64 of v; as |s a| <= |v| + |w|, nearly
//   3 |F| at most, that is less than 2^-61.9 |F|.
// - Every float midpoint lies at least half a step from F, the step being
//   that of the float below |F| (the finer one for a power of two), at least
//   2^-26 |F|.
// So |R| below that half step less 2^-19 of it puts E strictly nearer F than
// any midpoint: E rounds to F. The half step must be a normal float (|F|
// from about 2^-101 on); smaller weights, and every weight whose lanes fail,
// are redone in extended precision.
//
// A sigmoid 1 / (1 + E), E the double that exp returns: in double, 1 + E and
// the quotient round once each, so the result y lies within 2^-52 (1 + 2^-52)
// y of the exact value, the extended result within 2^-63 (1 + 2^-63) y; the
// two are less than 2.01 double steps of y apart. When y is more than three
// steps from every float midpoint, both round to the same float. Results
// below 2^-120 (E beyond 2^120 or infinite) and NaN go the plain way.
//
// The logit argument 1 / x - 1 (x a float in [2^-50, 1)): the extended
// computation rounds q = 1 / x to 64 bits, subtracts 1 exactly and rounds to
// double. Here qd = 1 / x in double and the residual 1 - qd x (exact, with a
// fused multiply-add) give q = qd + residual / x; the 64-bit rounding adds to
// qd a whole number n of 64-bit steps, n the nearest integer to
// residual / x / step. That ratio is k / m away from a half for an odd m
// below 2^24 (x = m 2^j), so at least 2^-25, while the computed ratio is
// within 2^-41 of it: n is right. qd - 1 is exact, and fma(n, step, qd - 1)
// rounds the extended value once, to double, as the extended computation
// does. (qd is a power of two only when x is, and then everything is exact.)
//
// The moved logit t + d eta (t a float, d eta exact in double) is one
// rounding of an exact sum, like a step of the sums above.
#include <immintrin.h>

#include <algorithm>

#include "net/kernels.h"
#include "net/lanes.h"
#include "net/single_sums.h"

namespace {

// ---------------------------------------------------------------------------
// Lanes

// Stores the first `lanes` of four floats (lanes 1..4).
void store_first(float* at, long lanes, __m128 values) {
    if (lanes == 4) {
        _mm_storeu_ps(at, values);
    } else {
        _mm_maskstore_ps(at, lane_mask32(lanes), values);
    }
}

// Calls redo(t) for every lane t whose bit is set in `lanes`, counting each.
template <class Redo>
void redo_lanes(int lanes, long& count, Redo redo) {
    for (int t = 0; lanes != 0; ++t, lanes >>= 1) {
        if ((lanes & 1) == 0) continue;
        ++count;
        redo(t);
    }
}

// Rounds four doubles to float and widens them again: the stored value.
__m256d as_stored(__m256d d) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(d));
}

// Rounds four doubles to 24 significant bits by Veltkamp's splitting: the
// nearest such number, in double arithmetic only (quicker than converting to
// float and back). It equals the stored float for every value in the normal
// float range that is not a float midpoint, the only values the kernels keep;
// the others are redone or rejected.
__m256d to_float_precision(__m256d d) {
    const __m256d scaled = _mm256_mul_pd(d, _mm256_set1_pd(0x1p29 + 1));
    return _mm256_sub_pd(scaled, _mm256_sub_pd(scaled, d));
}

// Watches the steps of a sum for values outside the normal float range
// (below 2^-126 but not zero, or from 2^127 on), where the float grid changes
// and the midpoint test below does not hold. Cheap per step; judged once at
// the end, when a doubtful kernel is run again plainly.
struct SumWatch {
    // The smallest nonzero magnitude seen, kept as the bits of |d| minus one
    // read as a double: zero turns into a NaN pattern, which min passes over.
    __m256d smallest = _mm256_set1_pd(1.0);
    __m256d largest = _mm256_setzero_pd();
    __m256i midpoints = _mm256_setzero_si256();  // lanes that met a midpoint (quick pass)
    long redone = 0;                             // midpoint lanes redone (careful pass)

    void step(__m256d d) {
        const __m256i magnitude =
            _mm256_and_si256(_mm256_castpd_si256(d), _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const __m256d below =
            _mm256_castsi256_pd(_mm256_sub_epi64(magnitude, _mm256_set1_epi64x(1)));
        smallest = _mm256_min_pd(below, smallest);
        largest = _mm256_max_pd(_mm256_castsi256_pd(magnitude), largest);
    }

    // True when every value stayed within the normal float range.
    bool in_range() const {
        const __m256d tiny = _mm256_cmp_pd(smallest, _mm256_set1_pd(0x1p-126), _CMP_LT_OQ);
        const __m256d huge = _mm256_cmp_pd(largest, _mm256_set1_pd(0x1p127), _CMP_GE_OQ);
        const __m256d doubtful = _mm256_or_pd(tiny, huge);
        return _mm256_testz_pd(doubtful, doubtful);
    }
};

// Lanes within `steps` double steps of a float midpoint (in the binade of
// the lane, where float midpoints have the low 29 bits of the double
// mantissa equal to 1 << 28); with no steps, exactly on one. Meant for
// values in the normal float range.
template <int steps>
__m256i near_float_midpoint(__m256d d) {
    const __m256i from_window = _mm256_and_si256(
        _mm256_sub_epi64(_mm256_castpd_si256(d), _mm256_set1_epi64x(0x10000000 - steps)),
        _mm256_set1_epi64x(0x1FFFFFFF));
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * steps + 1), from_window);
}

// The lanes of a sum step on a float midpoint, redone in extended precision.
// Rare, and kept out of line so that the loops around it stay in registers.
template <bool negated>
[[gnu::noinline, gnu::cold]] __m256d redo_midpoints(__m256d d, __m256i midpoints,
                                                    __m256d accumulator, __m256d w, __m256d x,
                                                    long& redone) {
    alignas(32) double lanes[4], before[4], ws[4], xs[4];
    _mm256_store_pd(lanes, as_stored(d));
    _mm256_store_pd(before, accumulator);
    _mm256_store_pd(ws, w);
    _mm256_store_pd(xs, x);
    redo_lanes(_mm256_movemask_pd(_mm256_castsi256_pd(midpoints)), redone, [&](int t) {
        const float a = static_cast<float>(before[t]);
        const float wt = static_cast<float>(ws[t]);
        const float xt = static_cast<float>(xs[t]);
        lanes[t] = negated ? sum_less(a, wt, xt) : sum_plus(a, wt, xt);
    });
    return _mm256_load_pd(lanes);
}

// One step of four sums, accumulator -/+ w * x, rounded to float. The quick
// pass only notes lanes that land on a float midpoint; the careful pass, run
// when the quick one noted any, redoes such lanes in extended precision.
template <bool negated, bool careful>
inline __m256d sum_step(__m256d accumulator, __m256d w, __m256d x, SumWatch& watch) {
    const __m256d d =
        negated ? _mm256_fnmadd_pd(w, x, accumulator) : _mm256_fmadd_pd(w, x, accumulator);
    watch.step(d);
    const __m256i midpoints = near_float_midpoint<0>(d);
    if (!careful) {
        watch.midpoints = _mm256_or_si256(watch.midpoints, midpoints);
        return to_float_precision(d);
    }
    if (_mm256_testz_si256(midpoints, midpoints)) return to_float_precision(d);
    return redo_midpoints<negated>(d, midpoints, accumulator, w, x, watch.redone);
}

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c (the upper units), terms rows r in order.

// The negated sums of `chunks` x 4 columns from c0 on, into sums[c0...]; with
// `partial`, the last chunk has only `last_lanes` columns.
template <int chunks, bool partial, bool careful>
void forward_chunks(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, SumWatch& watch) {
    const __m128i last_mask = lane_mask32(partial ? last_lanes : 4);
    __m256d accumulator[chunks];
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        accumulator[g] = _mm256_setzero_pd();
    if (partial) {
        // Unused lanes start at 1 and stay there (their weights read as 0), so
        // they never look doubtful.
        accumulator[chunks - 1] = _mm256_blendv_pd(_mm256_set1_pd(1.0), _mm256_setzero_pd(),
                                                   _mm256_castsi256_pd(lane_mask64(last_lanes)));
    }
    for (long r = 0; r < W.rows; ++r) {
        const float* row = W[r] + c0;
        const __m256d x = _mm256_set1_pd(lower[r]);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            const __m128 w = partial && g == chunks - 1 ? _mm_maskload_ps(row + 4 * g, last_mask)
                                                        : _mm_loadu_ps(row + 4 * g);
            accumulator[g] = sum_step<true, careful>(accumulator[g], _mm256_cvtps_pd(w), x, watch);
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        store_first(sums + c0 + 4 * g, partial && g == chunks - 1 ? last_lanes : 4,
                    _mm256_cvtpd_ps(accumulator[g]));
}

// Runs `Kernel` over lanes first..last: whole groups of Kernel's `widest`
// chunks (as many as keep the registers from spilling while hiding each
// step's latency),
// then what remains. True when every step was proved exact.
template <template <int, bool> class Kernel, class... Arguments>
bool over_lanes(long first, long last, SumWatch& watch, Arguments&... arguments) {
    long start = first;
    constexpr int widest = Kernel<1, false>::widest;
    for (; last - start + 1 >= 4 * widest; start += 4 * widest) {
        Kernel<widest, false>::run(start, 4, watch, arguments...);
    }
    const long rest = last - start + 1;
    const long last_lanes = rest % 4 == 0 ? 4 : rest % 4;
    const bool partial = rest % 4 != 0;
    switch ((rest + 3) / 4) {
#define SYMPROP_REST(n)                                                    \
    case n:                                                                \
        if (partial) {                                                     \
            Kernel<n, true>::run(start, last_lanes, watch, arguments...);  \
        } else {                                                           \
            Kernel<n, false>::run(start, last_lanes, watch, arguments...); \
        }                                                                  \
        break;
        SYMPROP_REST(1)
        SYMPROP_REST(2)
        SYMPROP_REST(3)
        SYMPROP_REST(4)
        SYMPROP_REST(5)
        SYMPROP_REST(6)
#undef SYMPROP_REST
        default:
            break;
    }
    return watch.in_range();
}

// A sum kernel: the quick pass, then the careful one when a lane met a
// midpoint, then the plain kernel when a value left the normal float range.
template <template <bool> class Pass, class... Arguments>
bool sums_proved(long first, long last, long& fallbacks, Arguments&... arguments) {
    SumWatch quick;
    if (!over_lanes<Pass<false>::template Kernel>(first, last, quick, arguments...)) return false;
    if (_mm256_testz_si256(quick.midpoints, quick.midpoints)) return true;
    SumWatch careful;
    over_lanes<Pass<true>::template Kernel>(first, last, careful, arguments...);
    fallbacks += careful.redone;
    return true;
}

template <bool careful>
struct Forward {
    template <int chunks, bool partial>
    struct Kernel {
        static constexpr int widest = 6;
        static void run(long start, long last_lanes, SumWatch& watch, const Table<float>& W,
                        const float* const& lower, float* const& sums) {
            forward_chunks<chunks, partial, careful>(W, lower, start, last_lanes, sums, watch);
        }
    };
};

// ---------------------------------------------------------------------------
// Backward sums: lanes are rows r (the lower units), terms columns c in order.
// Four rows by four columns are loaded at a time and transposed, so that each
// step has one column's weights for four rows in one register.

template <int chunks, bool partial, bool careful>
void backward_chunks(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, SumWatch& watch) {
    const long count = 4 * (chunks - 1) + (partial ? last_lanes : 4);
    const float* const first_row = W[r0];
    const long stride = W.columns;
    // Row q of chunk g; rows past the last repeat it: computed alike, never stored.
    const auto row = [&](int g, int q) {
        const long r = 4 * g + q;
        return first_row + (!partial || r < count ? r : count - 1) * stride;
    };
    __m256d sum[chunks];
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        sum[g] = _mm256_setzero_pd();
    // Whole groups of four columns.
    const long whole_end = 1 + (W.columns - 1) / 4 * 4;
    for (long c = 1; c < whole_end; c += 4) {
        __m256d delta[4];
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t)
            delta[t] = _mm256_set1_pd(upper_delta[c + t]);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            __m128 column0 = _mm_loadu_ps(row(g, 0) + c);
            __m128 column1 = _mm_loadu_ps(row(g, 1) + c);
            __m128 column2 = _mm_loadu_ps(row(g, 2) + c);
            __m128 column3 = _mm_loadu_ps(row(g, 3) + c);
            _MM_TRANSPOSE4_PS(column0, column1, column2, column3);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column0), delta[0], watch);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column1), delta[1], watch);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column2), delta[2], watch);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column3), delta[3], watch);
        }
    }
    // The last one to three columns.
    if (whole_end < W.columns) {
        const long c = whole_end;
        const long terms = W.columns - c;
        const __m128i mask = lane_mask32(terms);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            __m128 column0 = _mm_maskload_ps(row(g, 0) + c, mask);
            __m128 column1 = _mm_maskload_ps(row(g, 1) + c, mask);
            __m128 column2 = _mm_maskload_ps(row(g, 2) + c, mask);
            __m128 column3 = _mm_maskload_ps(row(g, 3) + c, mask);
            _MM_TRANSPOSE4_PS(column0, column1, column2, column3);
            const __m128 columns[3] = {column0, column1, column2};
            for (long t = 0; t < terms; ++t) {
                sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(columns[t]),
                                                  _mm256_set1_pd(upper_delta[c + t]), watch);
            }
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        store_first(sums + r0 + 4 * g, partial && g == chunks - 1 ? last_lanes : 4,
                    _mm256_cvtpd_ps(sum[g]));
}

template <bool careful>
struct Backward {
    template <int chunks, bool partial>
    struct Kernel {
        static constexpr int widest = 4;
        static void run(long start, long last_lanes, SumWatch& watch, const Table<float>& W,
                        const float* const& upper_delta, float* const& sums) {
            backward_chunks<chunks, partial, careful>(W, upper_delta, start, last_lanes, sums,
                                                      watch);
        }
    };
};

// ---------------------------------------------------------------------------
// Updates: each weight on its own, in single-precision lanes, eight columns
// of a row at a time (see the top of this file for the proof).

// The change delta x eta of each column as two floats, high + low.
struct Split {
    float* high;
    float* low;
};

// Eight updated weights of a row from column c on (with `mask`, only its
// lanes), not yet stored. `unit_activation`: the row's activation is 1.
template <bool unit_activation>
struct UpdatedWeights {
    __m256 before = _mm256_setzero_ps();  // the weights before the update
    __m256 stored = _mm256_setzero_ps();  // the weights after it
    __m256 proved = _mm256_setzero_ps();  // lanes proved equal to the extended result

    UpdatedWeights() = default;
    UpdatedWeights(const float* row, long c, __m256 a, const Split& split,
                   const __m256i* mask = nullptr) {
        __m256 s, s_low;
        if (mask == nullptr) {
            before = _mm256_loadu_ps(row + c);
            s = _mm256_loadu_ps(split.high + c);
            s_low = _mm256_loadu_ps(split.low + c);
        } else {
            before = _mm256_maskload_ps(row + c, *mask);
            s = _mm256_maskload_ps(split.high + c, *mask);
            s_low = _mm256_maskload_ps(split.low + c, *mask);
        }
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
        stored = _mm256_fmadd_ps(s, a, before);
        // The rounding error of `stored` against w + (high + low) a.
        const __m256 moved = _mm256_sub_ps(before, stored);
        const __m256 error = _mm256_fmadd_ps(s_low, a, _mm256_fmadd_ps(s, a, moved));
        // Half the step of the float below |F|, shortened by 2^-19 of it (32
        // floats below a power of two); zero or negative, so failing, when
        // that is not a normal float.
        const __m256i below = _mm256_sub_epi32(_mm256_castps_si256(stored), _mm256_set1_epi32(1));
        const __m256 bound = _mm256_castsi256_ps(
            _mm256_sub_epi32(_mm256_and_si256(below, _mm256_set1_epi32(0x7F800000)),
                             _mm256_set1_epi32((24 << 23) + 32)));
        const __m256 inside = _mm256_cmp_ps(_mm256_and_ps(error, magnitude), bound, _CMP_LT_OQ);
        // w - F is exact when F lies within a factor of two of w, with the
        // same sign: then the bit patterns differ by at most 2^23 (one step of
        // the exponent), shifted here into [0, 2^24). A normal bound above
        // keeps both normal, where doubling adds exactly 2^23.
        const __m256i apart = _mm256_add_epi32(
            _mm256_sub_epi32(_mm256_castps_si256(stored), _mm256_castps_si256(before)),
            _mm256_set1_epi32(1 << 23));
        const __m256 near = _mm256_castsi256_ps(
            _mm256_cmpeq_epi32(_mm256_srli_epi32(apart, 24), _mm256_setzero_si256()));
        proved = _mm256_and_ps(inside, near);
        // With an activation of 1 and a change that is one float, the update
        // is a single float addition, which the extended computation rounds
        // alike (64 bits are more than twice 24 + 1); a tie included.
        if (unit_activation)
            proved = _mm256_or_ps(proved, _mm256_cmp_ps(s_low, _mm256_setzero_ps(), _CMP_EQ_OQ));
        if (mask != nullptr)
            proved = _mm256_or_ps(
                proved, _mm256_castsi256_ps(_mm256_xor_si256(*mask, _mm256_set1_epi32(-1))));
    }

    bool all_proved() const {
        return _mm256_testc_ps(proved, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    }
};

// The weights of a chunk not proved are redone in extended precision from
// their values before the update. Rare, and kept out of line.
[[gnu::noinline, gnu::cold]] void redo_updates(float* weights, __m256 before, __m256 proved,
                                               const float* upper_delta, float eta,
                                               float activation, long& redone) {
    alignas(32) float lane_before[8];
    _mm256_store_ps(lane_before, before);
    redo_lanes(~_mm256_movemask_ps(proved) & 0xFF, redone, [&](int t) {
        weights[t] = updated_weight(lane_before[t], upper_delta[t], eta, activation);
    });
}

// Updates one row: its whole chunks, then the tail. With eight used columns
// or more, the tail is the row's last eight columns, computed from the
// weights before any is stored and stored last; the columns it shares with
// the chunk before come out alike.
template <bool unit_activation>
[[gnu::always_inline]] inline void update_row(float* row, long columns, float activation,
                                              const Split& split, const float* upper_delta,
                                              float eta, long& redone) {
    using Chunk = UpdatedWeights<unit_activation>;
    const __m256 a = _mm256_set1_ps(activation);
    const long whole_end = 1 + (columns - 1) / 8 * 8;
    const bool tail_chunk = whole_end < columns && columns > 8;
    const long last = columns - 8;
    const Chunk tail = tail_chunk ? Chunk(row, last, a, split) : Chunk();
    for (long c = 1; c < whole_end; c += 8) {
        const Chunk chunk(row, c, a, split);
        _mm256_storeu_ps(row + c, chunk.stored);
        if (__builtin_expect(!chunk.all_proved(), 0))
            redo_updates(row + c, chunk.before, chunk.proved,
                         upper_delta + c, eta, activation, redone);
    }
    if (tail_chunk) {
        _mm256_storeu_ps(row + last, tail.stored);
        if (__builtin_expect(!tail.all_proved(), 0))
            redo_updates(row + last, tail.before, tail.proved,
                         upper_delta + last, eta, activation, redone);
    } else if (whole_end < columns) {
        const __m256i mask = lane_mask8(columns - whole_end);
        const Chunk chunk(row, whole_end, a, split, &mask);
        _mm256_maskstore_ps(row + whole_end, mask, chunk.stored);
        if (__builtin_expect(!chunk.all_proved(), 0))
            redo_updates(row + whole_end, chunk.before, chunk.proved,
                         upper_delta + whole_end, eta, activation, redone);
    }
}

}  // namespace

void logit_arguments_fast(const float* input, double* arguments, long first, long last,
                          long& fallbacks) {
    for (long c = first; c <= last; c += 4) {
        const long lanes = std::min(4L, last - c + 1);
        const __m256d x = _mm256_cvtps_pd(_mm_maskload_ps(input + c, lane_mask32(lanes)));
        const __m256d q = _mm256_div_pd(_mm256_set1_pd(1.0), x);
        const __m256d residual = _mm256_fnmadd_pd(q, x, _mm256_set1_pd(1.0));  // exact
        const __m256i exponent =
            _mm256_and_si256(_mm256_castpd_si256(q), _mm256_set1_epi64x(0x7FF0000000000000));
        // The step of 64 bits in q's binade, and its inverse.
        const __m256d step =
            _mm256_castsi256_pd(_mm256_sub_epi64(exponent, _mm256_set1_epi64x(63LL << 52)));
        const __m256d inverse = _mm256_castsi256_pd(
            _mm256_sub_epi64(_mm256_set1_epi64x(static_cast<long long>(2109ULL << 52)), exponent));
        const __m256d steps = _mm256_round_pd(_mm256_mul_pd(_mm256_mul_pd(residual, q), inverse),
                                              _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        _mm256_storeu_pd(arguments + c,
                         _mm256_fmadd_pd(steps, step, _mm256_sub_pd(q, _mm256_set1_pd(1.0))));
        // Inputs outside [2^-50, 1), the clamped ones among them, go the plain way.
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(0x1p-50), _CMP_GE_OQ),
                                             _mm256_cmp_pd(x, _mm256_set1_pd(1.0), _CMP_LT_OQ));
        redo_lanes(~_mm256_movemask_pd(inside) & ((1 << lanes) - 1), fallbacks,
                   [&](int t) { arguments[c + t] = logit_argument(input[c + t]); });
    }
}

void moved_logits_fast(const float* input, const float* delta, float eta, float* negated,
                       double* logarithms, long first, long last, long& fallbacks) {
    logit_arguments_fast(input, logarithms, first, last, fallbacks);
    for (long c = first; c <= last; ++c)
        logarithms[c] = log_of(logarithms[c]);
    // t = -log rounded to float, then t + delta x eta: one rounding of an
    // exact sum, safe unless on a float midpoint or outside the normal range.
    for (long c = first; c <= last; c += 4) {
        const long lanes = std::min(4L, last - c + 1);
        const __m256d sign = _mm256_set1_pd(-0.0);
        const __m256d t =
            _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_xor_pd(_mm256_loadu_pd(logarithms + c), sign)));
        const __m256d moved =
            _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_maskload_ps(delta + c, lane_mask32(lanes))),
                            _mm256_set1_pd(eta), t);
        const __m256d magnitude =
            _mm256_and_pd(moved, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
        const __m256d normal = _mm256_or_pd(
            _mm256_cmp_pd(moved, _mm256_setzero_pd(), _CMP_EQ_OQ),
            _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p-126), _CMP_GE_OQ),
                          _mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p127), _CMP_LT_OQ)));
        const __m256d proved =
            _mm256_andnot_pd(_mm256_castsi256_pd(near_float_midpoint<0>(moved)), normal);
        const __m128 stored = _mm256_cvtpd_ps(_mm256_xor_pd(moved, sign));
        store_first(negated + c, lanes, stored);
        redo_lanes(~_mm256_movemask_pd(proved) & ((1 << lanes) - 1), fallbacks, [&](int t) {
            negated[c + t] = -moved_logit(logarithms[c + t], delta[c + t], eta);
        });
    }
}

void sigmoids_fast(const float* negated, float* upper, long first, long last, double* exps,
                   long& fallbacks) {
    for (long c = first; c <= last; ++c)
        exps[c] = exp_of(negated[c]);
    for (long c = first; c <= last; c += 4) {
        const __m256d y = _mm256_div_pd(
            _mm256_set1_pd(1.0), _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_loadu_pd(exps + c)));
        const long lanes = std::min(4L, last - c + 1);
        const __m256i doubtful = _mm256_or_si256(
            near_float_midpoint<3>(y),
            _mm256_castpd_si256(_mm256_cmp_pd(y, _mm256_set1_pd(0x1p-120), _CMP_NGE_UQ)));
        store_first(upper + c, lanes, _mm256_cvtpd_ps(y));
        redo_lanes(_mm256_movemask_pd(_mm256_castsi256_pd(doubtful)) & ((1 << lanes) - 1),
                   fallbacks, [&](int t) { upper[c + t] = sigmoid_of_negated(negated[c + t]); });
    }
}

void layer_fast(const Table<float>& W, const float* lower, float* upper, float* sums, double* exps,
                long& fallbacks) {
    if (!forward_sums_single(W, lower, sums) &&
        !sums_proved<Forward>(1, W.columns - 1, fallbacks, W, lower, sums)) {
        ++fallbacks;
        layer_plain(W, lower, upper);
        return;
    }
    sigmoids_fast(sums, upper, 1, W.columns - 1, exps, fallbacks);
}

void back_sums_fast(const Table<float>& W, const float* upper_delta, const float* lower,
                    float* lower_delta, float* sums, long& fallbacks) {
    if (!backward_sums_single(W, upper_delta, sums) &&
        !sums_proved<Backward>(1, W.rows - 1, fallbacks, W, upper_delta, sums)) {
        ++fallbacks;
        back_sums_plain(W, upper_delta, lower, lower_delta);
        return;
    }
    for (long r = 1; r < W.rows; ++r)
        lower_delta[r] = delta_of(lower[r], sums[r]);
}

void update_fast(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                 float* scaled, long& fallbacks) {
    // Locals, so that the counter cannot alias the sizes for the compiler.
    const long rows = W.rows, columns = W.columns;
    // delta x eta, exact in double, as the sum of two floats.
    const Split split{scaled, scaled + columns};
    // Lanes past the last column read a delta of 0, which splits exactly.
    __m256d exact = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (long c = 1; c < columns; c += 4) {
        const long lanes = std::min(4L, columns - c);
        const __m256d s =
            _mm256_mul_pd(_mm256_cvtps_pd(_mm_maskload_ps(upper_delta + c, lane_mask32(lanes))),
                          _mm256_set1_pd(eta));
        const __m128 high = _mm256_cvtpd_ps(s);
        const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtps_pd(high)));
        store_first(split.high + c, lanes, high);
        store_first(split.low + c, lanes, low);
        // Only below the normal float range can the two miss a bit.
        exact = _mm256_and_pd(
            exact, _mm256_cmp_pd(_mm256_add_pd(_mm256_cvtps_pd(high), _mm256_cvtps_pd(low)), s,
                                 _CMP_EQ_OQ));
    }
    if (_mm256_movemask_pd(exact) != 0xF) {
        ++fallbacks;
        update_plain(W, upper_delta, eta, lower);
        return;
    }
    long redone = 0;
    for (long r = 0; r < rows; ++r) {
        if (lower[r] == 1.0f) {
            update_row<true>(W[r], columns, lower[r], split, upper_delta, eta, redone);
        } else {
            update_row<false>(W[r], columns, lower[r], split, upper_delta, eta, redone);
        }
    }
    fallbacks += redone;
}
