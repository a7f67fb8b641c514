// The full proof of each step of proved_steps.cpp on sixteen sums at a time
// (AVX-512): what the sixteen-lane window sums (window_sums_avx512.cpp)
// replay a block of steps with when their quick test cannot prove it.
// Called only where kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane
// takes the same step, the same two proofs with the same bounds and the same
// tests, so that the lemma of proved_steps.cpp holds lane by lane; the tests
// are compares into a mask register instead of a register of lanes.
#include "net/fast/avx512_intrinsics.h"

#include "net/fast/lanes.h"
#include "net/fast/proved_steps.h"

namespace {

// The bounds of the first proof, as in proved_steps.cpp: held <= 2^14 term
// and term <= 2^35 held.
constexpr float held_over_term_bound = 0x1p14f;
constexpr float term_over_held_bound = 0x1p35f;

// One step of sixteen sums, before -/+ w x, rounded once to float. `proved`
// keeps the lanes where that is the extended result rounded to float.
template <bool negated>
inline __m512 single_step(__m512 before, __m512 w, __m512 x, __mmask16& proved) {
    const __m512 after = negated ? _mm512_fnmadd_ps(w, x, before) : _mm512_fmadd_ps(w, x, before);
    const __m512 term = _mm512_abs_ps(_mm512_mul_ps(w, x));
    const __m512 held = _mm512_abs_ps(before);
    // Proof 1: e fits in 64 bits.
    const __mmask16 term_not_small = _mm512_cmp_ps_mask(
        held, _mm512_mul_ps(term, _mm512_set1_ps(held_over_term_bound)), _CMP_LE_OQ);
    const __mmask16 term_not_large = _mm512_cmp_ps_mask(
        term, _mm512_mul_ps(held, _mm512_set1_ps(term_over_held_bound)), _CMP_LE_OQ);
    // Proof 2: the rounding error of `after` is short of half a float step.
    const __m512 moved = _mm512_sub_ps(before, after);
    const __m512 residual = negated ? _mm512_fnmadd_ps(w, x, moved) : _mm512_fmadd_ps(w, x, moved);
    const __m512 half_step = _mm512_castsi512_ps(half_step_below(after));
    const __mmask16 proved_by_residual =
        _mm512_cmp_ps_mask(_mm512_abs_ps(residual), half_step, _CMP_LT_OQ);
    proved &= static_cast<__mmask16>((term_not_small | proved_by_residual) & term_not_large);
    return after;
}

}  // namespace

__m512 proved_steps(bool negated, __m512 sum, const __m512* w, const __m512* x, int steps,
                    __mmask16& proved) {
    for (int i = 0; i < steps; ++i)
        sum = negated ? single_step<true>(sum, w[i], x[i], proved)
                      : single_step<false>(sum, w[i], x[i], proved);
    return sum;
}
