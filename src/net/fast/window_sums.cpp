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
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lanes.h"
#include "net/fast/proved_steps.h"
#include "net/fast/window.h"
#include "net/fast/window_kernels.h"

namespace {

// Forward sums: eight rows a block. Backward sums: four columns a block, the
// columns read at a time (backward_groups).
constexpr int forward_block = 8;

// True when every lane of a block value lies in the window.
inline bool in_window(__m256i block, __m256i outside) {
    return _mm256_testz_si256(block, outside) != 0;
}

// True when every lane of v is finite.
inline bool all_finite(__m256 v) {
    const __m256i field = field_of(v);
    const __m256i top = _mm256_cmpeq_epi32(field, _mm256_set1_epi32(float_exponent_bits));
    return _mm256_testz_si256(top, top) != 0;
}

void store_lanes(float* at, bool partial, __m256i mask, __m256 values) {
    if (partial) {
        _mm256_maskstore_ps(at, mask, values);
    } else {
        _mm256_storeu_ps(at, values);
    }
}

// What a kernel of over_lanes keeps across its calls.
struct Outcome {
    __m256 proved = _mm256_castsi256_ps(_mm256_set1_epi32(-1));  // lanes of replays proved
    bool finite = true;
    long blocks = 0, replayed = 0;
};

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c, terms rows r in order.

template <int groups, bool partial>
void forward_groups(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, Outcome& outcome) {
    // A local, which stays in a register: stores through float pointers could
    // reach the caller's.
    __m256 proved = outcome.proved;
    const __m256i last_mask = lane_mask8(last_lanes);
    const auto weights = [&](long r, int g) __attribute__((always_inline)) {
        const float* at = W[r] + c0 + 8 * g;
        return partial && g == groups - 1 ? _mm256_maskload_ps(at, last_mask) : _mm256_loadu_ps(at);
    };
    // The lanes past the last column hold sums of 0 with weights of 0, whose
    // d say nothing: the test leaves them out.
    __m256i outside[groups];
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g)
        outside[g] = partial && g == groups - 1
                         ? _mm256_and_si256(_mm256_set1_epi32(window_outside), last_mask)
                         : _mm256_set1_epi32(window_outside);
    __m256 accumulator[groups];
    const __m256 bias = _mm256_set1_ps(lower[0]);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g)
        accumulator[g] = _mm256_fnmadd_ps(weights(0, g), bias, _mm256_setzero_ps());
    long replayed = 0;
    for (long r = 1; r < W.rows; r += forward_block) {
        const long end = std::min<long>(r + forward_block, W.rows);
        __m256 start[groups];
        __m256i block[groups];
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            start[g] = accumulator[g];
            block[g] = _mm256_setzero_si256();
        }
        for (long q = r; q < end; ++q) {
            const __m256 x = _mm256_set1_ps(lower[q]);
            const __m256i x_term = operand_term(lower[q]);
#pragma GCC unroll 8
            for (int g = 0; g < groups; ++g) {
                const __m256 w = weights(q, g);
                block[g] = _mm256_or_si256(block[g], window_d(accumulator[g], w, x_term));
                accumulator[g] = _mm256_fnmadd_ps(w, x, accumulator[g]);
            }
        }
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            if (__builtin_expect(in_window(block[g], outside[g]), 1)) continue;
            ++replayed;
            __m256 w[forward_block], x[forward_block];
            for (long q = r; q < end; ++q) {
                w[q - r] = weights(q, g);
                x[q - r] = _mm256_set1_ps(lower[q]);
            }
            accumulator[g] = proved_steps(true, start[g], w, x, static_cast<int>(end - r), proved);
        }
    }
    outcome.proved = proved;
    outcome.blocks += groups * ((W.rows - 1 + forward_block - 1) / forward_block);
    outcome.replayed += replayed;
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
        outcome.finite = outcome.finite && all_finite(accumulator[g]);
        store_lanes(sums + c0 + 8 * g, partial && g == groups - 1, last_mask, accumulator[g]);
    }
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
// columns at a time: rows q and q + 4 share a
// register, and one 4 x 4 transpose in each half turns the four registers
// into four columns of eight rows. A block is those four columns.

template <int groups, bool partial>
void backward_groups(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, Outcome& outcome) {
    __m256 proved = outcome.proved;
    const long count = 8 * (groups - 1) + (partial ? last_lanes : 8);
    const long stride = W.columns;
    // Row k of group g; rows past the last repeat it: computed alike, never
    // stored, and their d are those of the last row.
    const auto row = [&](int g, int k) __attribute__((always_inline)) {
        const long r = 8 * g + k;
        return W[r0] + (!partial || r < count ? r : count - 1) * stride;
    };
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
    const __m256i outside = _mm256_set1_epi32(window_outside);
    long replayed = 0;
    __m256 sum[groups];
    // Steps t = first..end-1 of group g on the columns of one block, tested
    // as one; replayed with the full proof when the test fails.
    const auto block_steps = [&](int g, const __m256 column[4], const __m256 delta[4],
                                 const __m256i delta_term[4], int first, int end)
        __attribute__((always_inline)) {
        __m256i block = _mm256_setzero_si256();
        __m256 s = sum[g];
#pragma GCC unroll 4
        for (int t = first; t < end; ++t) {
            block = _mm256_or_si256(block, window_d(s, column[t], delta_term[t]));
            s = _mm256_fmadd_ps(column[t], delta[t], s);
        }
        if (__builtin_expect(!in_window(block, outside), 0)) {
            ++replayed;
            s = proved_steps(false, sum[g], column + first, delta + first, end - first, proved);
        }
        sum[g] = s;
    };
    // The deltas of the columns c..c+lanes-1 and their terms of d.
    const auto deltas = [&](long c, long lanes, __m256 delta[4], __m256i delta_term[4])
        __attribute__((always_inline)) {
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t) {
            const float value = t < lanes ? upper_delta[c + t] : 0.0f;
            delta[t] = _mm256_set1_ps(value);
            delta_term[t] = operand_term(value);
        }
    };
    const __m128i all = _mm_set1_epi32(-1);
    // The first block: its first column, 0 + w d, is exact.
    long c = 1;
    const long terms = W.columns - 1;
    const long first_block = terms < 4 ? terms : 4;
    {
        __m256 delta[4];
        __m256i delta_term[4];
        deltas(c, first_block, delta, delta_term);
        const __m128i mask = lane_mask32(first_block);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m256 column[4];
            columns(g, c, mask, first_block < 4, column);
            sum[g] = _mm256_fmadd_ps(column[0], delta[0], _mm256_setzero_ps());
            if (first_block > 1)
                block_steps(g, column, delta, delta_term, 1, static_cast<int>(first_block));
        }
    }
    long blocks = first_block > 1 ? 1 : 0;
    c += first_block;
    for (; c + 4 <= W.columns; c += 4, ++blocks) {
        __m256 delta[4];
        __m256i delta_term[4];
        deltas(c, 4, delta, delta_term);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m256 column[4];
            columns(g, c, all, false, column);
            block_steps(g, column, delta, delta_term, 0, 4);
        }
    }
    if (c < W.columns) {
        const long rest = W.columns - c;
        __m256 delta[4];
        __m256i delta_term[4];
        deltas(c, rest, delta, delta_term);
        const __m128i mask = lane_mask32(rest);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m256 column[4];
            columns(g, c, mask, true, column);
            block_steps(g, column, delta, delta_term, 0, static_cast<int>(rest));
        }
        ++blocks;
    }
    outcome.proved = proved;
    outcome.blocks += groups * blocks;
    outcome.replayed += replayed;
    const __m256i last_mask = lane_mask8(last_lanes);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
        outcome.finite = outcome.finite && all_finite(sum[g]);
        store_lanes(sums + r0 + 8 * g, partial && g == groups - 1, last_mask, sum[g]);
    }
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

// Eight lanes to a group, two groups at a time: enough to hide the latency of
// each step.
constexpr int group_lanes = 8;
constexpr int widest_groups = 2;

bool succeeded(const Outcome& outcome) {
    return outcome.finite && _mm256_movemask_ps(outcome.proved) == 0xFF;
}

}  // namespace

bool forward_sums_window(const Table<float>& W, const float* lower, float* sums, long& blocks,
                         long& replayed) {
    ForwardGroups kernel{W, lower, sums, Outcome{}};
    over_lanes<group_lanes, widest_groups>(1, W.columns - 1, kernel);
    blocks += kernel.outcome.blocks;
    replayed += kernel.outcome.replayed;
    return succeeded(kernel.outcome);
}

bool backward_sums_window(const Table<float>& W, const float* upper_delta, float* sums,
                          long& blocks, long& replayed) {
    BackwardGroups kernel{W, upper_delta, sums, Outcome{}};
    over_lanes<group_lanes, widest_groups>(1, W.rows - 1, kernel);
    blocks += kernel.outcome.blocks;
    replayed += kernel.outcome.replayed;
    return succeeded(kernel.outcome);
}
