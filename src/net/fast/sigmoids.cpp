// The sigmoids 1 / (1 + exp(negated)) of a layer's negated sums, in
// double-precision lanes, four units at a time.
//
// Lemma. With E the double that exp_of returns, 1 + E and the quotient round
// once each in double, so the result y lies within 2^-52 (1 + 2^-52) y of the
// exact value 1 / (1 + E), the extended result within 2^-63 (1 + 2^-63) y:
// the two are less than 2.01 double steps of y apart. When y is more than
// three steps from every float midpoint, both round to the same float.
// Results below 2^-120 (E beyond 2^120 or infinite) and NaN go the plain way.
// E comes from the exp in lanes where they may be used (the same
// bits, net/fast/library_lanes.h), from exp_of otherwise.
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/fast/library_lanes.h"
#include "net/kernels.h"

namespace {

// The two results lie less than 2.01 double steps apart: a window of three
// steps either side of a midpoint holds every doubtful one.
constexpr int midpoint_window_steps = 3;
// The smallest result taken in lanes, well inside the normal floats (from
// 2^-126 on), where the midpoint test holds for the window around it.
constexpr double smallest_fast_sigmoid = 0x1p-120;

}  // namespace

void sigmoids_fast(const float* negated, float* upper, long first, long last, double* exps,
                   bool library_lanes, long& redone) {
    if (!library_lanes)
        for (long c = first; c <= last; ++c)
            exps[c] = exp_of(negated[c]);
    for (long c = first; c <= last; c += 4) {
        const long lanes = std::min(4L, last - c + 1);
        // Filler lanes hold 0, on the exp's path for tiny arguments.
        const __m256d E =
            library_lanes
                ? library_exp(_mm256_cvtps_pd(_mm_maskload_ps(negated + c, lane_mask32(lanes))))
                : _mm256_loadu_pd(exps + c);
        const __m256d y = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_add_pd(_mm256_set1_pd(1.0), E));
        const __m256i doubtful = _mm256_or_si256(
            near_float_midpoint<midpoint_window_steps>(y),
            _mm256_castpd_si256(_mm256_cmp_pd(y, _mm256_set1_pd(smallest_fast_sigmoid), _CMP_NGE_UQ)));
        store_first(upper + c, lanes, _mm256_cvtpd_ps(y));
        const int redo = _mm256_movemask_pd(_mm256_castsi256_pd(doubtful)) & first_lanes(lanes);
        redo_lanes(redo, redo, redone,
                   [&](int t) { upper[c + t] = sigmoid_of_negated(negated[c + t]); });
    }
}
