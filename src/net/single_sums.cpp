// The forward and backward sums in single-precision lanes.
//
// Each step acc -/+ w x (float operands) is one float fused multiply-add,
// which rounds the exact value e = acc -/+ w x once, straight to float: F.
// The extended computation rounds e to 64 bits first, E, and then to float.
// The two agree unless E differs from e and is a float midpoint (a midpoint
// has 25 bits, so no midpoint lies strictly between e and E). Two proofs
// cover almost every step:
//
// 1. E is e itself when e fits in 64 bits. With u and v the binary exponents
//    of |acc| and |w x|, e is a multiple of min(2^(u-23), 2^(v-46)) below
//    2^(max(u+1, v+2)+1), which fits when -36 <= u - v <= 16; that holds when
//    |acc| <= 2^14 |w x| and |w x| <= 2^35 |acc| (the float product standing
//    for w x, whose rounding the margins absorb).
//
// 2. A term too small for that, |w x| < 2^-13 |acc|, leaves F within a
//    factor of two of acc (and not 0), so acc - F is exact and
//    R = fma(-/+w, x, acc - F) is the rounding error e - F rounded to float.
//    Were E a float midpoint M beside F, e would lie within 2^-40 of half a
//    float spacing h from F, and R, rounded to float, would be h itself:
//    half F's step, or a quarter of it on the side below a power of two. So
//    |R| below half the step of the float below |F| (which is F's own step,
//    or the finer one for a power of two) proves the step, while that half
//    step is a normal float (|F| from about 2^-102 on).
//
// Every step tries both. The first step of a sum, 0 -/+ w x, is exact in both
// computations. When a step cannot be proved, the caller computes the sums
// again with its double-precision kernels; the sums' inputs are not changed
// here, so they can start over.
#include "net/single_sums.h"

#include <immintrin.h>

#include "net/lanes.h"

namespace {

// One step of eight sums, before -/+ w x, rounded once to float. `proved`
// keeps the lanes where that is the extended result rounded to float.
template <bool negated>
inline __m256 single_step(__m256 before, __m256 w, __m256 x, __m256& proved) {
    const __m256 after = negated ? _mm256_fnmadd_ps(w, x, before) : _mm256_fmadd_ps(w, x, before);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 term = _mm256_and_ps(_mm256_mul_ps(w, x), magnitude);
    const __m256 held = _mm256_and_ps(before, magnitude);
    const __m256 term_not_small =
        _mm256_cmp_ps(held, _mm256_mul_ps(term, _mm256_set1_ps(0x1p14f)), _CMP_LE_OQ);
    const __m256 term_not_large =
        _mm256_cmp_ps(term, _mm256_mul_ps(held, _mm256_set1_ps(0x1p35f)), _CMP_LE_OQ);
    const __m256 moved = _mm256_sub_ps(before, after);
    const __m256 residual = negated ? _mm256_fnmadd_ps(w, x, moved) : _mm256_fmadd_ps(w, x, moved);
    // Half of F's step on the side towards zero: the exponent of the float
    // below |F| (a power of two has a finer step below it), less 24; zero
    // or negative, so failing, for F below 2^-102.
    const __m256i below = _mm256_sub_epi32(_mm256_castps_si256(after), _mm256_set1_epi32(1));
    const __m256 half_step = _mm256_castsi256_ps(_mm256_sub_epi32(
        _mm256_and_si256(below, _mm256_set1_epi32(0x7F800000)), _mm256_set1_epi32(24 << 23)));
    const __m256 ok = _mm256_or_ps(
        term_not_small, _mm256_cmp_ps(_mm256_and_ps(residual, magnitude), half_step, _CMP_LT_OQ));
    proved = _mm256_and_ps(proved, _mm256_and_ps(ok, term_not_large));
    return after;
}

void store_lanes(float* at, bool partial, __m256i mask, __m256 values) {
    if (partial) {
        _mm256_maskstore_ps(at, mask, values);
    } else {
        _mm256_storeu_ps(at, values);
    }
}

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c, terms rows r in order.

// The negated sums of `groups` x 8 columns from c0 on; with `partial`, the
// last group has only `last_lanes` columns (the others read weights of 0 and
// stay 0, which proves every step).
template <int groups, bool partial>
void forward_groups(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, __m256& proved_so_far) {
    // A local, which stays in a register: stores through float pointers could
    // reach the caller's.
    __m256 proved = proved_so_far;
    const __m256i last_mask = lane_mask8(last_lanes);
    const auto weights = [&](long r, int g) __attribute__((always_inline)) {
        const float* at = W[r] + c0 + 8 * g;
        return partial && g == groups - 1 ? _mm256_maskload_ps(at, last_mask) : _mm256_loadu_ps(at);
    };
    __m256 accumulator[groups];
    const __m256 bias = _mm256_set1_ps(lower[0]);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g)
        accumulator[g] = _mm256_fnmadd_ps(weights(0, g), bias, _mm256_setzero_ps());
    for (long r = 1; r < W.rows; ++r) {
        const __m256 x = _mm256_set1_ps(lower[r]);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g)
            accumulator[g] = single_step<true>(accumulator[g], weights(r, g), x, proved);
    }
    proved_so_far = proved;
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g)
        store_lanes(sums + c0 + 8 * g, partial && g == groups - 1, last_mask, accumulator[g]);
}

// Runs `Groups` over lanes 1..last, two groups of eight at a time (enough
// to hide the latency of each step), then the one or two that remain. True
// when every step was proved.
template <template <int, bool> class Groups, class... Arguments>
bool over_groups(long last, const Arguments&... arguments) {
    __m256 proved = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    long start = 1;
    for (; last - start + 1 >= 16; start += 16)
        Groups<2, false>::run(start, 8, proved, arguments...);
    const long rest = last - start + 1;
    const long last_lanes = rest % 8 == 0 ? 8 : rest % 8;
    const bool partial = rest % 8 != 0;
    if (rest > 8) {
        partial ? Groups<2, true>::run(start, last_lanes, proved, arguments...)
                : Groups<2, false>::run(start, last_lanes, proved, arguments...);
    } else if (rest > 0) {
        partial ? Groups<1, true>::run(start, last_lanes, proved, arguments...)
                : Groups<1, false>::run(start, last_lanes, proved, arguments...);
    }
    return _mm256_movemask_ps(proved) == 0xFF;
}

struct Forward {
    template <int groups, bool partial>
    struct Groups {
        static void run(long start, long last_lanes, __m256& proved, const Table<float>& W,
                        const float* lower, float* sums) {
            forward_groups<groups, partial>(W, lower, start, last_lanes, sums, proved);
        }
    };
};

// ---------------------------------------------------------------------------
// Backward sums: lanes are rows r, terms columns c in order. Each group of
// eight rows is read four columns at a time: rows q and q + 4 share a
// register, and one 4 x 4 transpose in each half turns the four registers
// into four columns of eight rows.

template <int groups, bool partial>
void backward_groups(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, __m256& proved_so_far) {
    __m256 proved = proved_so_far;  // in a register, as in forward_groups
    const long count = 8 * (groups - 1) + (partial ? last_lanes : 8);
    const long stride = W.columns;
    // Row k of group g; rows past the last repeat it: computed alike, never stored.
    const auto row = [&](int g, int k) __attribute__((always_inline)) {
        const long r = 8 * g + k;
        return W[r0] + (!partial || r < count ? r : count - 1) * stride;
    };
    // Columns c..c+3 of the group's eight rows, as four registers of eight rows each.
    const auto columns = [&](int g, long c, __m128i mask, bool masked, __m256 column[4])
        __attribute__((always_inline)) {
        __m256 v[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const __m128 low =
                masked ? _mm_maskload_ps(row(g, q) + c, mask) : _mm_loadu_ps(row(g, q) + c);
            const __m128 high =
                masked ? _mm_maskload_ps(row(g, q + 4) + c, mask) : _mm_loadu_ps(row(g, q + 4) + c);
            v[q] = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
        }
        const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
        const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
        column[0] = _mm256_shuffle_ps(t0, t2, 0x44);
        column[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
        column[2] = _mm256_shuffle_ps(t1, t3, 0x44);
        column[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
    };
    const __m128i all = _mm_set1_epi32(-1);
    __m256 sum[groups];
    // The first column: 0 + w d is exact.
    long c = 1;
    const long terms = W.columns - 1;
    const long first_block = terms < 4 ? terms : 4;
    const __m128i first_mask = lane_mask32(first_block);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
        __m256 column[4];
        columns(g, c, first_mask, first_block < 4, column);
        sum[g] = _mm256_fmadd_ps(column[0], _mm256_set1_ps(upper_delta[c]), _mm256_setzero_ps());
        for (long t = 1; t < first_block; ++t)
            sum[g] =
                single_step<false>(sum[g], column[t], _mm256_set1_ps(upper_delta[c + t]), proved);
    }
    c += first_block;
    for (; c + 4 <= W.columns; c += 4) {
        __m256 delta[4];
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t)
            delta[t] = _mm256_set1_ps(upper_delta[c + t]);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m256 column[4];
            columns(g, c, all, false, column);
#pragma GCC unroll 4
            for (int t = 0; t < 4; ++t)
                sum[g] = single_step<false>(sum[g], column[t], delta[t], proved);
        }
    }
    if (c < W.columns) {
        const long rest = W.columns - c;
        const __m128i mask = lane_mask32(rest);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m256 column[4];
            columns(g, c, mask, true, column);
            for (long t = 0; t < rest; ++t)
                sum[g] = single_step<false>(sum[g], column[t], _mm256_set1_ps(upper_delta[c + t]),
                                            proved);
        }
    }
    proved_so_far = proved;
    const __m256i last_mask = lane_mask8(last_lanes);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g)
        store_lanes(sums + r0 + 8 * g, partial && g == groups - 1, last_mask, sum[g]);
}

struct Backward {
    template <int groups, bool partial>
    struct Groups {
        static void run(long start, long last_lanes, __m256& proved, const Table<float>& W,
                        const float* upper_delta, float* sums) {
            backward_groups<groups, partial>(W, upper_delta, start, last_lanes, sums, proved);
        }
    };
};

}  // namespace

bool forward_sums_single(const Table<float>& W, const float* lower, float* sums) {
    const long last = W.columns - 1;
    return over_groups<Forward::Groups>(last, W, lower, sums);
}

bool backward_sums_single(const Table<float>& W, const float* upper_delta, float* sums) {
    const long last = W.rows - 1;
    return over_groups<Backward::Groups>(last, W, upper_delta, sums);
}
