// The moved logits of the input units, -(t + delta eta) with t = -log of the
// logit argument rounded to float, in double-precision lanes, four input
// units at a time.
//
// Lemma. t is a float and delta eta is exact in double (24 + 24 bits), so
// moved = fma(delta, eta, t) is the exact value rounded once, to double; the
// extended computation rounds it once to 64 bits. As for a step of the double
// sums, both then round to the same float unless `moved` is a float midpoint
// or lies outside the normal float range (zero is exact). The logit arguments
// come from logit_arguments_fast, their logarithms from log_of, the same
// function the plain computation calls, or where they may be used from the
// library's log in lanes, which gives the same bits (net/fast/library_lanes.h).
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/fast/library_lanes.h"
#include "net/kernels.h"

void moved_logits_fast(const float* input, const float* delta, float eta, float* negated,
                       double* logarithms, long first, long last, bool library_lanes,
                       long& redone) {
    logit_arguments_fast(input, logarithms, first, last, redone);
    if (library_lanes) {
        for (long c = first; c <= last; c += 4) {
            // Filler lanes (whatever the logit arguments left there) become 2,
            // on the log's main path, so that they never leave the lanes.
            const __m256d filled =
                _mm256_blendv_pd(_mm256_set1_pd(2.0), _mm256_loadu_pd(logarithms + c),
                                 _mm256_castsi256_pd(lane_mask64(std::min(4L, last - c + 1))));
            _mm256_storeu_pd(logarithms + c, library_log(filled));
        }
    } else {
        for (long c = first; c <= last; ++c)
            logarithms[c] = log_of(logarithms[c]);
    }
    for (long c = first; c <= last; c += 4) {
        const long lanes = std::min(4L, last - c + 1);
        const __m256d sign = _mm256_set1_pd(-0.0);
        const __m256d t =
            _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_xor_pd(_mm256_loadu_pd(logarithms + c), sign)));
        const __m256d moved =
            _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_maskload_ps(delta + c, lane_mask32(lanes))),
                            _mm256_set1_pd(eta), t);
        const __m256d magnitude =
            _mm256_and_pd(moved, _mm256_castsi256_pd(_mm256_set1_epi64x(double_magnitude_bits)));
        const __m256d normal = _mm256_or_pd(
            _mm256_cmp_pd(moved, _mm256_setzero_pd(), _CMP_EQ_OQ),
            _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(smallest_normal_float), _CMP_GE_OQ),
                          _mm256_cmp_pd(magnitude, _mm256_set1_pd(float_range_end), _CMP_LT_OQ)));
        const __m256d proved =
            _mm256_andnot_pd(_mm256_castsi256_pd(near_float_midpoint<0>(moved)), normal);
        const __m128 stored = _mm256_cvtpd_ps(_mm256_xor_pd(moved, sign));
        store_first(negated + c, lanes, stored);
        const int doubtful = ~_mm256_movemask_pd(proved) & first_lanes(lanes);
        redo_lanes(doubtful, doubtful, redone, [&](int t) {
            negated[c + t] = -moved_logit(logarithms[c + t], delta[c + t], eta);
        });
    }
}
