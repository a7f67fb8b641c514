// The forward and backward sums in single-precision lanes, eight units at a
// time: the quickest tier of the sums, for sums whose every step is proved to
// round as the extended computation does.
//
// Lemma. A step takes `before` (the float accumulator) and float operands w
// and x and computes after = fma(-/+w, x, before): the exact value
// e = before -/+ w x rounded once, to float. The extended computation rounds
// e to 64 bits first, E, and then to float. The two agree unless E differs
// from e and is a float midpoint (a midpoint has 25 bits, so none lies
// strictly between e and E). Let held = |before| and term = |w x| as the
// float product gives it, u and v the binary exponents of held and of w x.
//
// 1. E = e when e fits in 64 bits. before is a multiple of 2^(u-23), w x of
//    2^(v-47) (two 24-bit significands), and |e| < 2^(max(u, v) + 2); so e
//    has at most 64 bits when -39 <= u - v <= 15. held <= 2^14 term
//    (`term_not_small`) gives u <= v + 15, exactly the limit, and
//    term <= 2^35 held (`term_not_large`) gives v <= u + 36, three binades
//    inside it (the float product standing for w x, its rounding absorbed).
//    A step is proved by this when both hold.
// 2. Otherwise term < 2^-14 held, and `after` lies within a factor of two of
//    `before` and is not 0, so moved = before - after is exact and
//    residual = fma(-/+w, x, moved) is e - after rounded to float. Were E a
//    float midpoint beside `after`, e would lie within 2^-40 (relative) of
//    half a float step from `after`, and residual, rounded to float, would be
//    that half step itself: half of after's step, or a quarter of it on the
//    side below a power of two. So |residual| below half the step of the float
//    below |after| (half_step_below) proves the step, while that half step is
//    a normal float (|after| from about 2^-102 on): `proved_by_residual`.
//
// Every step tries both. The first step of a sum, 0 -/+ w x, is exact in both
// computations. When a step cannot be proved, the double sums compute the
// sums again; the sums' inputs are not changed here, so they can start over.
#include <immintrin.h>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"

namespace {

// The bounds of the lemma's first proof: held <= 2^14 term (u <= v + 15) and
// term <= 2^35 held (v <= u + 36).
constexpr float held_over_term_bound = 0x1p14f;
constexpr float term_over_held_bound = 0x1p35f;

// One step of eight sums, before -/+ w x, rounded once to float. `proved`
// keeps the lanes where that is the extended result rounded to float.
template <bool negated>
inline __m256 single_step(__m256 before, __m256 w, __m256 x, __m256& proved) {
    const __m256 after = negated ? _mm256_fnmadd_ps(w, x, before) : _mm256_fmadd_ps(w, x, before);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(float_magnitude_bits));
    const __m256 term = _mm256_and_ps(_mm256_mul_ps(w, x), magnitude);
    const __m256 held = _mm256_and_ps(before, magnitude);
    // Proof 1: e fits in 64 bits.
    const __m256 term_not_small =
        _mm256_cmp_ps(held, _mm256_mul_ps(term, _mm256_set1_ps(held_over_term_bound)), _CMP_LE_OQ);
    const __m256 term_not_large =
        _mm256_cmp_ps(term, _mm256_mul_ps(held, _mm256_set1_ps(term_over_held_bound)), _CMP_LE_OQ);
    // Proof 2: the rounding error of `after` is short of half a float step.
    const __m256 moved = _mm256_sub_ps(before, after);
    const __m256 residual = negated ? _mm256_fnmadd_ps(w, x, moved) : _mm256_fmadd_ps(w, x, moved);
    const __m256 half_step = _mm256_castsi256_ps(half_step_below(after));
    const __m256 proved_by_residual =
        _mm256_cmp_ps(_mm256_and_ps(residual, magnitude), half_step, _CMP_LT_OQ);
    const __m256 ok = _mm256_or_ps(term_not_small, proved_by_residual);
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

// The forward sums as a kernel of over_lanes, `proved` kept across its calls.
struct ForwardGroups {
    const Table<float>& W;
    const float* lower;
    float* sums;
    __m256 proved;

    template <int groups, bool partial>
    void run(long start, long last_lanes) {
        forward_groups<groups, partial>(W, lower, start, last_lanes, sums, proved);
    }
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
        // Elements 0 and 1 of each pair of rows, then elements 2 and 3.
        constexpr int low_pairs = _MM_SHUFFLE(1, 0, 1, 0);
        constexpr int high_pairs = _MM_SHUFFLE(3, 2, 3, 2);
        column[0] = _mm256_shuffle_ps(t0, t2, low_pairs);
        column[1] = _mm256_shuffle_ps(t0, t2, high_pairs);
        column[2] = _mm256_shuffle_ps(t1, t3, low_pairs);
        column[3] = _mm256_shuffle_ps(t1, t3, high_pairs);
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

// The backward sums as a kernel of over_lanes.
struct BackwardGroups {
    const Table<float>& W;
    const float* upper_delta;
    float* sums;
    __m256 proved;

    template <int groups, bool partial>
    void run(long start, long last_lanes) {
        backward_groups<groups, partial>(W, upper_delta, start, last_lanes, sums, proved);
    }
};

// Eight lanes to a group, two groups at a time: enough to hide the latency of
// each step.
constexpr int group_lanes = 8;
constexpr int widest_groups = 2;

bool all_proved(__m256 proved) {
    return _mm256_movemask_ps(proved) == first_lanes(group_lanes);
}

}  // namespace

bool forward_sums_single(const Table<float>& W, const float* lower, float* sums) {
    ForwardGroups kernel{W, lower, sums, _mm256_castsi256_ps(_mm256_set1_epi32(-1))};
    over_lanes<group_lanes, widest_groups>(1, W.columns - 1, kernel);
    return all_proved(kernel.proved);
}

bool backward_sums_single(const Table<float>& W, const float* upper_delta, float* sums) {
    BackwardGroups kernel{W, upper_delta, sums, _mm256_castsi256_ps(_mm256_set1_epi32(-1))};
    over_lanes<group_lanes, widest_groups>(1, W.rows - 1, kernel);
    return all_proved(kernel.proved);
}

// The replays of the window sums (window_sums.cpp): `steps` steps of eight
// sums, each proved as above.
__m256 proved_steps(bool negated, __m256 sum, const __m256* w, const __m256* x, int steps,
                    __m256& proved) {
    for (int i = 0; i < steps; ++i)
        sum = negated ? single_step<true>(sum, w[i], x[i], proved)
                      : single_step<false>(sum, w[i], x[i], proved);
    return sum;
}
