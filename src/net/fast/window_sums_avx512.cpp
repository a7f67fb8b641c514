// The forward and backward sums of window_sums.cpp in sixteen lanes
// (AVX-512): the same steps, the same quick test and the same replay, with
// twice the lanes to a group. Compiled for AVX-512 and called only where
// kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane is
// one sum, its steps the same fused multiply-adds in the same order, and its
// d the same 32-bit value per step, so that the lemma of window_sums.cpp
// holds lane by lane as it stands. What changes are the shapes:
// - A group is sixteen lanes, two at a time; the lanes past the last sum of
//   a partial group are left out by a mask register, in the loads (which
//   give zeros), in the quick test (one masked test of the block's bits from
//   28 up, so that their d say nothing) and in the stores.
// - The backward sums read four columns of sixteen rows at a time: four
//   rows 4 apart fill the four 128-bit quarters of a register, and the same
//   4 x 4 transposes in each quarter as in eight lanes turn four such
//   registers into four columns of sixteen rows in order.
// - A block that fails the test is replayed with the full proof of each step
//   in sixteen lanes (proved_steps_avx512.cpp), from the sums the block
//   started from; a lane it cannot prove fails the kernel.
#include "net/fast/avx512_intrinsics.h"

#include <algorithm>

#include "net/fast/lanes.h"
#include "net/fast/proved_steps.h"
#include "net/fast/window.h"
#include "net/fast/window_kernels.h"

namespace {

constexpr int forward_block = 8;
constexpr int group_lanes = 16;
constexpr int widest_groups = 2;

// True when every lane in `lanes` of a block value lies in the window.
inline bool in_window(__mmask16 lanes, __m512i block) {
    return _mm512_mask_test_epi32_mask(lanes, block, _mm512_set1_epi32(window_outside)) == 0;
}

// True when every lane of v is finite.
inline bool all_finite(__m512 v) {
    return _mm512_cmpeq_epi32_mask(field_of(v), _mm512_set1_epi32(float_exponent_bits)) == 0;
}

// What a kernel of over_lanes keeps across its calls.
struct Outcome {
    __mmask16 proved = 0xFFFF;  // lanes of replays proved
    bool finite = true;
    long blocks = 0, replayed = 0;
};

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c, terms rows r in order.

template <int groups, bool partial>
void forward_groups(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, Outcome& outcome) {
    __mmask16 proved = outcome.proved;
    const __mmask16 last_mask = partial ? lane_mask16(last_lanes) : lane_mask16(group_lanes);
    const auto lanes_of = [&](int g) __attribute__((always_inline)) {
        return partial && g == groups - 1 ? last_mask : lane_mask16(group_lanes);
    };
    const auto weights = [&](long r, int g) __attribute__((always_inline)) {
        const float* at = W[r] + c0 + group_lanes * g;
        return partial && g == groups - 1 ? _mm512_maskz_loadu_ps(last_mask, at)
                                          : _mm512_loadu_ps(at);
    };
    __m512 accumulator[groups];
    const __m512 bias = _mm512_set1_ps(lower[0]);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g)
        accumulator[g] = _mm512_fnmadd_ps(weights(0, g), bias, _mm512_setzero_ps());
    long replayed = 0;
    for (long r = 1; r < W.rows; r += forward_block) {
        const long end = std::min<long>(r + forward_block, W.rows);
        __m512 start[groups];
        __m512i block[groups];
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            start[g] = accumulator[g];
            block[g] = _mm512_setzero_si512();
        }
        for (long q = r; q < end; ++q) {
            const __m512 x = _mm512_set1_ps(lower[q]);
            const __m512i x_term = operand_term16(lower[q]);
#pragma GCC unroll 8
            for (int g = 0; g < groups; ++g) {
                const __m512 w = weights(q, g);
                block[g] = _mm512_or_si512(block[g], window_d(accumulator[g], w, x_term));
                accumulator[g] = _mm512_fnmadd_ps(w, x, accumulator[g]);
            }
        }
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            if (__builtin_expect(in_window(lanes_of(g), block[g]), 1)) continue;
            ++replayed;
            __m512 w[forward_block], x[forward_block];
            for (long q = r; q < end; ++q) {
                w[q - r] = weights(q, g);
                x[q - r] = _mm512_set1_ps(lower[q]);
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
        _mm512_mask_storeu_ps(sums + c0 + group_lanes * g, lanes_of(g), accumulator[g]);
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
// columns at a time; rows q, q + 4, q + 8 and q + 12 share a register, and
// one 4 x 4 transpose in each quarter turns the four registers into four
// columns of sixteen rows. A block is those four columns.

template <int groups, bool partial>
void backward_groups(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, Outcome& outcome) {
    __mmask16 proved = outcome.proved;
    const long count = group_lanes * (groups - 1) + (partial ? last_lanes : group_lanes);
    const long stride = W.columns;
    // Row k of group g; rows past the last repeat it: computed alike, never
    // stored, and their d are those of the last row.
    const auto row = [&](int g, int k) __attribute__((always_inline)) {
        const long r = group_lanes * g + k;
        return W[r0] + (!partial || r < count ? r : count - 1) * stride;
    };
    const auto columns = [&](int g, long c, __mmask8 mask, bool masked, __m512 column[4])
        __attribute__((always_inline)) {
        const auto quarter = [&](int k) __attribute__((always_inline)) {
            return masked ? _mm_maskz_loadu_ps(mask, row(g, k) + c) : _mm_loadu_ps(row(g, k) + c);
        };
        __m512 v[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            __m512 rows = _mm512_castps128_ps512(quarter(q));
            rows = _mm512_insertf32x4(rows, quarter(q + 4), 1);
            rows = _mm512_insertf32x4(rows, quarter(q + 8), 2);
            v[q] = _mm512_insertf32x4(rows, quarter(q + 12), 3);
        }
        const __m512 t0 = _mm512_unpacklo_ps(v[0], v[1]), t1 = _mm512_unpackhi_ps(v[0], v[1]);
        const __m512 t2 = _mm512_unpacklo_ps(v[2], v[3]), t3 = _mm512_unpackhi_ps(v[2], v[3]);
        column[0] = _mm512_shuffle_ps(t0, t2, 0x44);
        column[1] = _mm512_shuffle_ps(t0, t2, 0xEE);
        column[2] = _mm512_shuffle_ps(t1, t3, 0x44);
        column[3] = _mm512_shuffle_ps(t1, t3, 0xEE);
    };
    const __mmask16 all_lanes = lane_mask16(group_lanes);
    long replayed = 0;
    __m512 sum[groups];
    // Steps t = first..end-1 of group g on the columns of one block, tested
    // as one (every lane: rows past the last repeat it); replayed with the
    // full proof when the test fails.
    const auto block_steps = [&](int g, const __m512 column[4], const __m512 delta[4],
                                 const __m512i delta_term[4], int first, int end)
        __attribute__((always_inline)) {
        __m512i block = _mm512_setzero_si512();
        __m512 s = sum[g];
#pragma GCC unroll 4
        for (int t = first; t < end; ++t) {
            block = _mm512_or_si512(block, window_d(s, column[t], delta_term[t]));
            s = _mm512_fmadd_ps(column[t], delta[t], s);
        }
        if (__builtin_expect(!in_window(all_lanes, block), 0)) {
            ++replayed;
            s = proved_steps(false, sum[g], column + first, delta + first, end - first, proved);
        }
        sum[g] = s;
    };
    // The deltas of the columns c..c+lanes-1 and their terms of d.
    const auto deltas = [&](long c, long lanes, __m512 delta[4], __m512i delta_term[4])
        __attribute__((always_inline)) {
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t) {
            const float value = t < lanes ? upper_delta[c + t] : 0.0f;
            delta[t] = _mm512_set1_ps(value);
            delta_term[t] = operand_term16(value);
        }
    };
    // The first block: its first column, 0 + w d, is exact.
    long c = 1;
    const long terms = W.columns - 1;
    const long first_block = terms < 4 ? terms : 4;
    {
        __m512 delta[4];
        __m512i delta_term[4];
        deltas(c, first_block, delta, delta_term);
        const auto mask = static_cast<__mmask8>(lane_mask16(first_block));
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m512 column[4];
            columns(g, c, mask, first_block < 4, column);
            sum[g] = _mm512_fmadd_ps(column[0], delta[0], _mm512_setzero_ps());
            if (first_block > 1)
                block_steps(g, column, delta, delta_term, 1, static_cast<int>(first_block));
        }
    }
    long blocks = first_block > 1 ? 1 : 0;
    c += first_block;
    for (; c + 4 <= W.columns; c += 4, ++blocks) {
        __m512 delta[4];
        __m512i delta_term[4];
        deltas(c, 4, delta, delta_term);
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m512 column[4];
            columns(g, c, 0xF, false, column);
            block_steps(g, column, delta, delta_term, 0, 4);
        }
    }
    if (c < W.columns) {
        const long rest = W.columns - c;
        __m512 delta[4];
        __m512i delta_term[4];
        deltas(c, rest, delta, delta_term);
        const auto mask = static_cast<__mmask8>(lane_mask16(rest));
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) {
            __m512 column[4];
            columns(g, c, mask, true, column);
            block_steps(g, column, delta, delta_term, 0, static_cast<int>(rest));
        }
        ++blocks;
    }
    outcome.proved = proved;
    outcome.blocks += groups * blocks;
    outcome.replayed += replayed;
    const __mmask16 last_mask = lane_mask16(partial ? last_lanes : group_lanes);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
        outcome.finite = outcome.finite && all_finite(sum[g]);
        _mm512_mask_storeu_ps(sums + r0 + group_lanes * g,
                              partial && g == groups - 1 ? last_mask : all_lanes, sum[g]);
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

bool succeeded(const Outcome& outcome) {
    return outcome.finite && outcome.proved == 0xFFFF;
}

}  // namespace

bool forward_sums_window_avx512(const Table<float>& W, const float* lower, float* sums,
                                long& blocks, long& replayed) {
    ForwardGroups kernel{W, lower, sums, Outcome{}};
    over_lanes<group_lanes, widest_groups>(1, W.columns - 1, kernel);
    blocks += kernel.outcome.blocks;
    replayed += kernel.outcome.replayed;
    return succeeded(kernel.outcome);
}

bool backward_sums_window_avx512(const Table<float>& W, const float* upper_delta, float* sums,
                                 long& blocks, long& replayed) {
    BackwardGroups kernel{W, upper_delta, sums, Outcome{}};
    over_lanes<group_lanes, widest_groups>(1, W.rows - 1, kernel);
    blocks += kernel.outcome.blocks;
    replayed += kernel.outcome.replayed;
    return succeeded(kernel.outcome);
}
