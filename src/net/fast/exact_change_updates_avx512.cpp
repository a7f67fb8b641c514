// The exact-change updates of exact_change_updates.cpp in sixteen lanes
// (AVX-512): sixteen columns of a row at a time. Compiled for AVX-512 and
// called only where kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane is
// one weight, updated by the same fused multiply-add, with the same d, the
// same window test, the same residual bound above the window and the same
// redo below it, so that the lemma of exact_change_updates.cpp and its guard
// (window_changes, shared) hold lane by lane as they stand. What changes is
// the shape of a row: its whole chunks of sixteen, then its last sixteen
// columns as in eight lanes (computed from the weights before any is stored,
// stored last, the columns shared with the chunk before coming out alike and
// counted once); a row of fewer than sixteen columns is one chunk under a
// mask register (zeros loaded, nothing stored past the row's end, d = 0 in
// the window so that those lanes are never redone). The tests of the window
// and of the bound are compares into mask registers.
#include "net/fast/avx512_intrinsics.h"

#include "net/fast/lanes.h"
#include "net/fast/window.h"
#include "net/fast/window_kernels.h"
#include "net/kernels.h"

namespace {

constexpr int chunk_lanes = 16;

// Sixteen updated weights of a row from column c on, only the lanes of
// `lanes` loaded (the others 0), not yet stored.
struct Chunk {
    __m512 before, stored, high;
    __m512i d;

    [[gnu::always_inline]] Chunk(const float* row, long c, __m512 a, __m512i a_term,
                                 const float* changes, __mmask16 lanes)
        : before(_mm512_maskz_loadu_ps(lanes, row + c)),
          stored(),
          high(_mm512_maskz_loadu_ps(lanes, changes + c)),
          d() {
        stored = _mm512_fmadd_ps(high, a, before);
        d = _mm512_maskz_mov_epi32(lanes, window_d(before, high, a_term));
    }

    // The lanes proved: those in the window, and those above it whose
    // residual is inside the bound (both computed for every chunk, as in
    // eight lanes).
    [[gnu::always_inline]] __mmask16 proved(__m512 a) const {
        const __mmask16 window = _mm512_testn_epi32_mask(d, _mm512_set1_epi32(window_outside));
        const __mmask16 above = _mm512_cmpgt_epi32_mask(d, _mm512_set1_epi32(-1));
        const __m512 moved = _mm512_sub_ps(before, stored);
        const __m512 error = _mm512_fmadd_ps(high, a, moved);
        const __m512 magnitude = _mm512_abs_ps(error);
        const __m512 bound = _mm512_castsi512_ps(
            _mm512_sub_epi32(half_step_below(stored), _mm512_set1_epi32(margin_steps)));
        const __mmask16 inside = _mm512_mask_cmp_ps_mask(above, magnitude, bound, _CMP_LT_OQ);
        return static_cast<__mmask16>(window | inside);
    }
};

// The weights of a chunk not proved are redone in extended precision from
// their values before the update, and counted when among `counted`. Rare,
// and kept out of line.
[[gnu::noinline, gnu::cold]] void redo_chunk(float* weights, __m512 before, __mmask16 proved,
                                             const float* upper_delta, float eta, float activation,
                                             int counted, long& redone) {
    alignas(64) float lane_before[chunk_lanes];
    _mm512_store_ps(lane_before, before);
    redo_lanes(~proved & 0xFFFF, counted, redone, [&](int t) {
        weights[t] = updated_weight(lane_before[t], upper_delta[t], eta, activation);
    });
}

// A chunk stored: the lanes it could not prove are redone.
[[gnu::always_inline]] inline void finish(float* weights, const Chunk& chunk, __m512 a,
                                          const float* upper_delta, float eta, float activation,
                                          int counted, long& redone) {
    const __mmask16 proved = chunk.proved(a);
    if (__builtin_expect(proved != 0xFFFF, 0))
        redo_chunk(weights, chunk.before, proved, upper_delta, eta, activation, counted, redone);
}

// Updates one row whose activation is not 1: its whole chunks, then its
// last sixteen columns, or with fewer than sixteen used columns one chunk
// under a mask.
void update_row(float* row, long columns, float activation, const float* changes,
                const float* upper_delta, float eta, long& redone) {
    const __m512 a = _mm512_set1_ps(activation);
    const __m512i a_term = operand_term16(activation);
    const __mmask16 all_lanes = lane_mask16(chunk_lanes);
    if (columns - 1 < chunk_lanes) {
        const __mmask16 lanes = lane_mask16(columns - 1);
        const Chunk chunk(row, 1, a, a_term, changes, lanes);
        _mm512_mask_storeu_ps(row + 1, lanes, chunk.stored);
        finish(row + 1, chunk, a, upper_delta + 1, eta, activation, all_lanes, redone);
        return;
    }
    const long whole_end = 1 + (columns - 1) / chunk_lanes * chunk_lanes;
    const long last = columns - chunk_lanes;
    const bool tail_chunk = whole_end < columns;
    const Chunk tail = Chunk(row, last, a, a_term, changes, tail_chunk ? all_lanes : 0);
    for (long c = 1; c < whole_end; c += chunk_lanes) {
        const Chunk chunk(row, c, a, a_term, changes, all_lanes);
        _mm512_storeu_ps(row + c, chunk.stored);
        finish(row + c, chunk, a, upper_delta + c, eta, activation, all_lanes, redone);
    }
    if (tail_chunk) {
        _mm512_storeu_ps(row + last, tail.stored);
        finish(row + last, tail, a, upper_delta + last, eta, activation,
               all_lanes & ~first_lanes(whole_end - last), redone);
    }
}

// A row whose activation is 1: w + high, every lane proved.
void update_unit_row(float* row, long columns, const float* changes) {
    long c = 1;
    for (; c + chunk_lanes <= columns; c += chunk_lanes)
        _mm512_storeu_ps(row + c,
                         _mm512_add_ps(_mm512_loadu_ps(row + c), _mm512_loadu_ps(changes + c)));
    if (c < columns) {
        const __mmask16 lanes = lane_mask16(columns - c);
        _mm512_mask_storeu_ps(row + c, lanes,
                              _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, row + c),
                                            _mm512_maskz_loadu_ps(lanes, changes + c)));
    }
}

}  // namespace

bool update_exact_change_avx512(Table<float>& W, const float* upper_delta, float eta,
                                const float* lower, float* scaled, long& redone) {
    const long rows = W.rows, columns = W.columns;
    float* changes = scaled;
    if (!window_changes(upper_delta, eta, lower, rows, columns, changes)) return false;
    long count = 0;
    for (long r = 0; r < rows; ++r) {
        if (lower[r] == 1.0f) {
            update_unit_row(W[r], columns, changes);
        } else {
            update_row(W[r], columns, lower[r], changes, upper_delta, eta, count);
        }
    }
    redone += count;
    return true;
}
