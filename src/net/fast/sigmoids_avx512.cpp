// The sigmoids of sigmoids.cpp in eight double-precision lanes (AVX-512),
// for the sixteen-lane set. Called only where
// kernel_set_available(KernelSet::avx512) says so.
//
// Lemma. Nothing in the arithmetic changes with the lane count: each lane
// computes 1 / (1 + E) with the same two roundings in double, E from the
// same exp (in lanes, library_lanes_avx512.h, or exp_of), and
// takes the same midpoint test and the same lower bound, so that the lemma
// of sigmoids.cpp holds lane by lane. What changes is the shape: eight units
// at a time, the last group's loads and stores under a mask register (its
// filler lanes hold 0, on the exp's path for tiny arguments, and are never
// stored or redone).
#include "net/fast/avx512_intrinsics.h"

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/fast/library_lanes_avx512.h"
#include "net/kernels.h"

namespace {

// As in sigmoids.cpp: the two results lie less than 2.01 double steps apart,
// and results from 2^-120 on lie well inside the normal floats.
constexpr int midpoint_window_steps = 3;
constexpr double smallest_fast_sigmoid = 0x1p-120;

}  // namespace

void sigmoids_fast_avx512(const float* negated, float* upper, long first, long last, double* exps,
                          bool library_lanes, long& redone) {
    if (!library_lanes)
        for (long c = first; c <= last; ++c)
            exps[c] = exp_of(negated[c]);
    for (long c = first; c <= last; c += 8) {
        const long lanes = std::min(8L, last - c + 1);
        const auto mask = static_cast<__mmask8>(first_lanes(lanes));
        const __m512d E =
            library_lanes ? library_exp(_mm512_cvtps_pd(_mm256_maskz_loadu_ps(mask, negated + c)))
                          : _mm512_maskz_loadu_pd(mask, exps + c);
        const __m512d y = _mm512_div_pd(_mm512_set1_pd(1.0), _mm512_add_pd(_mm512_set1_pd(1.0), E));
        const __mmask8 doubtful =
            near_float_midpoint<midpoint_window_steps>(y) |
            _mm512_cmp_pd_mask(y, _mm512_set1_pd(smallest_fast_sigmoid), _CMP_NGE_UQ);
        _mm256_mask_storeu_ps(upper + c, mask, _mm512_cvtpd_ps(y));
        const int redo = doubtful & mask;
        redo_lanes(redo, redo, redone,
                   [&](int t) { upper[c + t] = sigmoid_of_negated(negated[c + t]); });
    }
}
