// The moved logits of moved_logits.cpp in eight double-precision lanes
// (AVX-512), for the sixteen-lane set. Called only where
// kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane
// rounds -log of the same logit argument to float, adds delta eta with one
// fused multiply-add in double and takes the same tests (a float midpoint,
// the normal float range), so that the lemma of moved_logits.cpp holds lane
// by lane; the logit arguments come from logit_arguments_fast_avx512, the
// logarithms from the log in eight lanes
// (library_lanes_avx512.h) or from log_of. What changes is the shape: eight
// units at a time, the last group's loads and stores under a mask register
// (its filler lanes become 2, on the log's main path, and are never stored
// or redone).
#include "net/fast/avx512_intrinsics.h"

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/fast/library_lanes_avx512.h"
#include "net/kernels.h"

void moved_logits_fast_avx512(const float* input, const float* delta, float eta, float* negated,
                              double* logarithms, long first, long last, bool library_lanes,
                              long& redone) {
    logit_arguments_fast_avx512(input, logarithms, first, last, redone);
    if (library_lanes) {
        for (long c = first; c <= last; c += 8) {
            const auto mask = static_cast<__mmask8>(first_lanes(std::min(8L, last - c + 1)));
            const __m512d filled = _mm512_mask_loadu_pd(_mm512_set1_pd(2.0), mask, logarithms + c);
            _mm512_mask_storeu_pd(logarithms + c, mask, library_log(filled));
        }
    } else {
        for (long c = first; c <= last; ++c)
            logarithms[c] = log_of(logarithms[c]);
    }
    const __m512d sign = _mm512_set1_pd(-0.0);
    for (long c = first; c <= last; c += 8) {
        const long lanes = std::min(8L, last - c + 1);
        const auto mask = static_cast<__mmask8>(first_lanes(lanes));
        const __m512d t = _mm512_cvtps_pd(
            _mm512_cvtpd_ps(_mm512_xor_pd(_mm512_maskz_loadu_pd(mask, logarithms + c), sign)));
        const __m512d moved = _mm512_fmadd_pd(
            _mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask, delta + c)), _mm512_set1_pd(eta), t);
        const __m512d magnitude = _mm512_abs_pd(moved);
        const __mmask8 normal =
            _mm512_cmp_pd_mask(moved, _mm512_setzero_pd(), _CMP_EQ_OQ) |
            (_mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(smallest_normal_float), _CMP_GE_OQ) &
             _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(float_range_end), _CMP_LT_OQ));
        const auto proved = static_cast<__mmask8>(normal & ~near_float_midpoint<0>(moved));
        _mm256_mask_storeu_ps(negated + c, mask, _mm512_cvtpd_ps(_mm512_xor_pd(moved, sign)));
        const int doubtful = ~proved & mask;
        redo_lanes(doubtful, doubtful, redone, [&](int t) {
            negated[c + t] = -moved_logit(logarithms[c + t], delta[c + t], eta);
        });
    }
}
