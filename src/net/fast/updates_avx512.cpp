// The weight updates of updates.cpp in sixteen single-precision lanes
// (AVX-512), for the sixteen-lane set: sixteen columns of a row at a time.
// Called only where kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane is
// one weight, updated by the same fused multiply-add from the same split of
// delta x eta (split_changes, shared), with the same error bound, the same
// test that F is near w, the same case of an activation of 1 and the same
// redo, so that the lemma of updates.cpp holds lane by lane. What changes is
// the shape of a row: its whole chunks of sixteen, then its last sixteen
// columns (computed from the weights before any is stored, stored last, the
// columns shared with the chunk before coming out alike and counted once),
// or with fewer than sixteen used columns one chunk under a mask register
// (its other lanes neither loaded nor stored, and counted as proved). The
// tests are compares into mask registers.
#include "net/fast/avx512_intrinsics.h"

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/kernels.h"

namespace {

constexpr int chunk_lanes = 16;
constexpr __mmask16 all_lanes = 0xFFFF;

// Sixteen updated weights of a row from column c on, only the lanes of
// `lanes` loaded (the others 0 and proved), not yet stored.
// `unit_activation`: the row's activation is 1.
template <bool unit_activation>
struct UpdatedWeights {
    __m512 before = _mm512_setzero_ps();  // the weights before the update
    __m512 stored = _mm512_setzero_ps();  // the weights after it
    __mmask16 proved = all_lanes;         // lanes proved equal to the extended result

    UpdatedWeights() = default;
    [[gnu::always_inline]] UpdatedWeights(const float* row, long c, __m512 a, const Split& split,
                                          __mmask16 lanes = all_lanes) {
        const bool masked = lanes != all_lanes;
        before = masked ? _mm512_maskz_loadu_ps(lanes, row + c) : _mm512_loadu_ps(row + c);
        const __m512 s =
            masked ? _mm512_maskz_loadu_ps(lanes, split.high + c) : _mm512_loadu_ps(split.high + c);
        const __m512 s_low =
            masked ? _mm512_maskz_loadu_ps(lanes, split.low + c) : _mm512_loadu_ps(split.low + c);
        stored = _mm512_fmadd_ps(s, a, before);
        // The rounding error of `stored` against w + (high + low) a.
        const __m512 moved = _mm512_sub_ps(before, stored);
        const __m512 error = _mm512_fmadd_ps(s_low, a, _mm512_fmadd_ps(s, a, moved));
        // Half the step of the float below |F|, shortened by 2^-19 of it.
        const __m512 bound = _mm512_castsi512_ps(
            _mm512_sub_epi32(half_step_below(stored), _mm512_set1_epi32(margin_steps)));
        const __mmask16 inside = _mm512_cmp_ps_mask(_mm512_abs_ps(error), bound, _CMP_LT_OQ);
        // w - F is exact when F lies within a factor of two of w, with the
        // same sign (apart_shift).
        const __m512i apart = _mm512_add_epi32(
            _mm512_sub_epi32(_mm512_castps_si512(stored), _mm512_castps_si512(before)),
            _mm512_set1_epi32(float_binade));
        const __mmask16 near =
            _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(apart, apart_shift), _mm512_setzero_si512());
        proved = inside & near;
        // An activation of 1 and a change of one float: the lemma's last case.
        if (unit_activation) proved |= _mm512_cmp_ps_mask(s_low, _mm512_setzero_ps(), _CMP_EQ_OQ);
        proved |= static_cast<__mmask16>(~lanes);
    }
};

// The weights of a chunk not proved are redone in extended precision from
// their values before the update, and counted when among `counted`. Rare,
// and kept out of line.
[[gnu::noinline, gnu::cold]] void redo_updates(float* weights, __m512 before, __mmask16 proved,
                                               const float* upper_delta, float eta,
                                               float activation, int counted, long& redone) {
    alignas(64) float lane_before[chunk_lanes];
    _mm512_store_ps(lane_before, before);
    redo_lanes(~proved & all_lanes, counted, redone, [&](int t) {
        weights[t] = updated_weight(lane_before[t], upper_delta[t], eta, activation);
    });
}

// Updates one row: its whole chunks, then its last sixteen columns, or with
// fewer than sixteen used columns one chunk under a mask.
template <bool unit_activation>
[[gnu::always_inline]] inline void update_row(float* row, long columns, float activation,
                                              const Split& split, const float* upper_delta,
                                              float eta, long& redone) {
    using Chunk = UpdatedWeights<unit_activation>;
    const __m512 a = _mm512_set1_ps(activation);
    if (columns - 1 < chunk_lanes) {
        const __mmask16 lanes = lane_mask16(columns - 1);
        const Chunk chunk(row, 1, a, split, lanes);
        _mm512_mask_storeu_ps(row + 1, lanes, chunk.stored);
        if (__builtin_expect(chunk.proved != all_lanes, 0))
            redo_updates(row + 1, chunk.before, chunk.proved, upper_delta + 1, eta, activation,
                         all_lanes, redone);
        return;
    }
    const long whole_end = 1 + (columns - 1) / chunk_lanes * chunk_lanes;
    const bool tail_chunk = whole_end < columns;
    const long last = columns - chunk_lanes;
    const Chunk tail = tail_chunk ? Chunk(row, last, a, split) : Chunk();
    for (long c = 1; c < whole_end; c += chunk_lanes) {
        const Chunk chunk(row, c, a, split);
        _mm512_storeu_ps(row + c, chunk.stored);
        if (__builtin_expect(chunk.proved != all_lanes, 0))
            redo_updates(row + c, chunk.before, chunk.proved, upper_delta + c, eta, activation,
                         all_lanes, redone);
    }
    if (tail_chunk) {
        _mm512_storeu_ps(row + last, tail.stored);
        if (__builtin_expect(tail.proved != all_lanes, 0))
            redo_updates(row + last, tail.before, tail.proved, upper_delta + last, eta, activation,
                         all_lanes & ~first_lanes(whole_end - last), redone);
    }
}

}  // namespace

bool update_lanes_avx512(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone) {
    const long rows = W.rows, columns = W.columns;
    const Split split{scaled, scaled + columns};
    if (!split_changes(upper_delta, eta, columns, split)) return false;
    long count = 0;
    for (long r = 0; r < rows; ++r) {
        if (lower[r] == 1.0f) {
            update_row<true>(W[r], columns, lower[r], split, upper_delta, eta, count);
        } else {
            update_row<false>(W[r], columns, lower[r], split, upper_delta, eta, count);
        }
    }
    redone += count;
    return true;
}
