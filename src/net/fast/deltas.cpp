// The deltas after the backward sums, delta_of(activation, sum) =
// a (1 - a) s, in double-precision lanes, four units at a time.
//
// Lemma. For an activation a in [2^-29, 1], 1 - a is a multiple of 2^-52
// below 1 and so exact in double as in extended precision (t). The lanes
// compute p = a t and q = p s, each rounded once to double; the extended
// computation P = a t and Q = P s, each rounded once to 64 bits; both then
// round to float. No double or extended value here leaves its normal range
// (a t >= 2^-30 (1 - 2^-29) and s >= 2^-149 in magnitude, or a product is
// zero), so q lies within x (2^-52 + 2^-106) of the exact x = a t s and Q
// within x (2^-63 + 2^-128): with q in [2^k, 2^(k+1)), whose double step is
// 2^(k-52), q and Q are less than 2.01 double steps apart, and Q lies less
// than 0.01 steps from x. When q is a normal float in magnitude (from 2^-126,
// below 2^127) and more than three double steps from every float midpoint,
// x and Q lie on the side of every midpoint that q lies on, Q on none: both
// round to the float nearest q. A zero q (s zero or a = 1) is exact in both,
// its sign given by the same rules. Every other lane (an activation outside
// [2^-29, 1] or NaN, a sum infinite or NaN, a result near a midpoint, below
// the normal floats or too large) is redone in extended precision. (The
// bound a <= 1 is the range of activations, not of the lemma: 1 - a is exact
// up to 2^53 too. And a finite sum gives |q| < 2^126: the ceiling keeps out
// the infinite ones.)
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/kernels.h"

namespace {

// q and Q lie less than 2.01 double steps apart: a window of three steps
// either side of a midpoint holds every doubtful result.
constexpr int midpoint_window_steps = 3;
// The smallest activation whose 1 - a is exact in double.
constexpr double smallest_fast_activation = 0x1p-29;

}  // namespace

void deltas_fast(const float* activation, const float* sums, float* deltas, long first, long last,
                 long& redone) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d magnitude_bits = _mm256_castsi256_pd(_mm256_set1_epi64x(double_magnitude_bits));
    for (long r = first; r <= last; r += 4) {
        const long lanes = std::min(4L, last - r + 1);
        const __m128i mask = lane_mask32(lanes);
        // Filler lanes hold a = 0, outside the activations taken, never stored.
        const __m256d a = _mm256_cvtps_pd(_mm_maskload_ps(activation + r, mask));
        const __m256d s = _mm256_cvtps_pd(_mm_maskload_ps(sums + r, mask));
        const __m256d q = _mm256_mul_pd(_mm256_mul_pd(a, _mm256_sub_pd(one, a)), s);
        const __m256d magnitude = _mm256_and_pd(q, magnitude_bits);
        const __m256d activation_taken =
            _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(smallest_fast_activation), _CMP_GE_OQ),
                          _mm256_cmp_pd(a, one, _CMP_LE_OQ));
        const __m256d normal = _mm256_or_pd(
            _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ),
            _mm256_andnot_pd(
                _mm256_castsi256_pd(near_float_midpoint<midpoint_window_steps>(q)),
                _mm256_and_pd(
                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(smallest_normal_float), _CMP_GE_OQ),
                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(float_range_end), _CMP_LT_OQ))));
        const __m256d proved = _mm256_and_pd(activation_taken, normal);
        store_first(deltas + r, lanes, _mm256_cvtpd_ps(q));
        const int doubtful = ~_mm256_movemask_pd(proved) & first_lanes(lanes);
        redo_lanes(doubtful, doubtful, redone,
                   [&](int t) { deltas[r + t] = delta_of(activation[r + t], sums[r + t]); });
    }
}
