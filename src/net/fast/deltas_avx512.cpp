// The deltas of deltas.cpp in eight double-precision lanes (AVX-512), for
// the sixteen-lane set. Called only where
// kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane
// computes a (1 - a) s with the same two roundings in double and takes the
// same tests (the activations taken, the normal float range, three double
// steps about a float midpoint), so that the lemma of deltas.cpp holds lane
// by lane. What changes is the shape: eight units at a time, the last
// group's loads and stores under a mask register, the tests compares into
// mask registers.
#include "net/fast/avx512_intrinsics.h"

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/kernels.h"

namespace {

// As in deltas.cpp.
constexpr int midpoint_window_steps = 3;
constexpr double smallest_fast_activation = 0x1p-29;

}  // namespace

void deltas_fast_avx512(const float* activation, const float* sums, float* deltas, long first,
                        long last, long& redone) {
    const __m512d one = _mm512_set1_pd(1.0);
    for (long r = first; r <= last; r += 8) {
        const long lanes = std::min(8L, last - r + 1);
        const auto mask = static_cast<__mmask8>(first_lanes(lanes));
        const __m512d a = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask, activation + r));
        const __m512d s = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask, sums + r));
        const __m512d q = _mm512_mul_pd(_mm512_mul_pd(a, _mm512_sub_pd(one, a)), s);
        const __m512d magnitude = _mm512_abs_pd(q);
        const __mmask8 activation_taken =
            _mm512_cmp_pd_mask(a, _mm512_set1_pd(smallest_fast_activation), _CMP_GE_OQ) &
            _mm512_cmp_pd_mask(a, one, _CMP_LE_OQ);
        const __mmask8 in_range =
            _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(smallest_normal_float), _CMP_GE_OQ) &
            _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(float_range_end), _CMP_LT_OQ);
        const __mmask8 normal =
            _mm512_cmp_pd_mask(q, _mm512_setzero_pd(), _CMP_EQ_OQ) |
            (in_range & static_cast<__mmask8>(~near_float_midpoint<midpoint_window_steps>(q)));
        const auto proved = static_cast<__mmask8>(activation_taken & normal);
        _mm256_mask_storeu_ps(deltas + r, mask, _mm512_cvtpd_ps(q));
        const int doubtful = ~proved & mask;
        redo_lanes(doubtful, doubtful, redone,
                   [&](int t) { deltas[r + t] = delta_of(activation[r + t], sums[r + t]); });
    }
}
