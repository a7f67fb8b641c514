// The full proof of each step of the sums in single-precision lanes, eight
// sums at a time: what the window sums (window_sums.cpp) replay a block of
// steps with when their quick test cannot prove it.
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
// Every step tries both. When a step cannot be proved, the window sums give
// up and the double sums compute the sums again from their inputs.
#include <immintrin.h>

#include "net/fast/lanes.h"
#include "net/fast/proved_steps.h"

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

}  // namespace

// `steps` steps of eight sums, each proved as above.
__m256 proved_steps(bool negated, __m256 sum, const __m256* w, const __m256* x, int steps,
                    __m256& proved) {
    for (int i = 0; i < steps; ++i)
        sum = negated ? single_step<true>(sum, w[i], x[i], proved)
                      : single_step<false>(sum, w[i], x[i], proved);
    return sum;
}
