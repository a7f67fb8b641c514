// The argument of an input unit's logarithm, 1 / x - 1, in double-precision
// lanes, four input units at a time.
//
// Lemma. For x = input[i] a float in [2^-50, 1), the extended computation
// rounds 1 / x to 64 bits, Q, subtracts 1 exactly and rounds to double. Here
// q = 1 / x in double and residual = 1 - q x (exact, with a fused
// multiply-add) give 1 / x = q + residual / x; Q adds to q a whole number
// `steps` of 64-bit steps (`step`, the last place of a 64-bit significand in
// q's binade), the nearest integer to residual / x / step. That ratio is
// k / m away from a half for an odd m below 2^24 (x = m 2^j), so at least
// 2^-25, while the ratio computed as residual q / step is within 2^-41 of it:
// `steps` is right. q - 1 is exact (q is at most 2^50, so its last place is
// at most 2^-2 and 1 a multiple of it), and fma(steps, step, q - 1) rounds Q - 1
// once, to double, as the extended computation does. (q is a power of two
// only when x is, and then everything is exact.) Inputs outside [2^-50, 1),
// the clamped ones among them, go the plain way.
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/logit_argument_steps.h"
#include "net/fast/lanes.h"
#include "net/kernels.h"

void logit_arguments_fast(const float* input, double* arguments, long first, long last,
                          long& redone) {
    for (long c = first; c <= last; c += 4) {
        const long lanes = std::min(4L, last - c + 1);
        const __m256d x = _mm256_cvtps_pd(_mm_maskload_ps(input + c, lane_mask32(lanes)));
        const __m256d q = _mm256_div_pd(_mm256_set1_pd(1.0), x);
        const __m256d residual = _mm256_fnmadd_pd(q, x, _mm256_set1_pd(1.0));  // exact
        const __m256i exponent =
            _mm256_and_si256(_mm256_castpd_si256(q), _mm256_set1_epi64x(double_exponent_bits));
        // The step of 64 bits in q's binade, and its inverse.
        const __m256d step =
            _mm256_castsi256_pd(_mm256_sub_epi64(exponent, _mm256_set1_epi64x(step_binades)));
        const __m256d inverse = _mm256_castsi256_pd(
            _mm256_sub_epi64(_mm256_set1_epi64x(inverse_step_bits), exponent));
        const __m256d steps = _mm256_round_pd(_mm256_mul_pd(_mm256_mul_pd(residual, q), inverse),
                                              _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        _mm256_storeu_pd(arguments + c,
                         _mm256_fmadd_pd(steps, step, _mm256_sub_pd(q, _mm256_set1_pd(1.0))));
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(smallest_fast_input), _CMP_GE_OQ),
                                             _mm256_cmp_pd(x, _mm256_set1_pd(1.0), _CMP_LT_OQ));
        const int outside = ~_mm256_movemask_pd(inside) & first_lanes(lanes);
        redo_lanes(outside, outside, redone,
                   [&](int t) { arguments[c + t] = logit_argument(input[c + t]); });
    }
}
