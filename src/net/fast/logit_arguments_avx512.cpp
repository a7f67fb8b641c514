// The logit arguments of logit_arguments.cpp in eight double-precision lanes
// (AVX-512), for the sixteen-lane set. Called only where
// kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane
// computes q = 1 / x, its exact residual, the whole number of 64-bit steps
// and the one fused multiply-add, with the same bounds on x, so that the
// lemma of logit_arguments.cpp holds lane by lane. What changes is the
// shape: eight input units at a time, the last group's loads and stores
// under a mask register (its filler lanes hold x = 0, outside the inputs
// taken, and are neither stored nor redone).
#include "net/fast/avx512_intrinsics.h"

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/fast/logit_argument_steps.h"
#include "net/kernels.h"

void logit_arguments_fast_avx512(const float* input, double* arguments, long first, long last,
                                 long& redone) {
    for (long c = first; c <= last; c += 8) {
        const auto mask = static_cast<__mmask8>(first_lanes(std::min(8L, last - c + 1)));
        const __m512d x = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask, input + c));
        const __m512d q = _mm512_div_pd(_mm512_set1_pd(1.0), x);
        const __m512d residual = _mm512_fnmadd_pd(q, x, _mm512_set1_pd(1.0));  // exact
        const __m512i exponent =
            _mm512_and_si512(_mm512_castpd_si512(q), _mm512_set1_epi64(double_exponent_bits));
        // The step of 64 bits in q's binade, and its inverse.
        const __m512d step =
            _mm512_castsi512_pd(_mm512_sub_epi64(exponent, _mm512_set1_epi64(step_binades)));
        const __m512d inverse = _mm512_castsi512_pd(
            _mm512_sub_epi64(_mm512_set1_epi64(inverse_step_bits), exponent));
        const __m512d steps =
            _mm512_roundscale_pd(_mm512_mul_pd(_mm512_mul_pd(residual, q), inverse),
                                 _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        _mm512_mask_storeu_pd(arguments + c, mask,
                              _mm512_fmadd_pd(steps, step, _mm512_sub_pd(q, _mm512_set1_pd(1.0))));
        const __mmask8 inside =
            _mm512_cmp_pd_mask(x, _mm512_set1_pd(smallest_fast_input), _CMP_GE_OQ) &
            _mm512_cmp_pd_mask(x, _mm512_set1_pd(1.0), _CMP_LT_OQ);
        const int outside = ~inside & mask;
        redo_lanes(outside, outside, redone,
                   [&](int t) { arguments[c + t] = logit_argument(input[c + t]); });
    }
}
