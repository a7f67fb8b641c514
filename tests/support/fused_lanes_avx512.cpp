// The sixteen-lane fused multiply-adds over arrays (fused_lanes_avx512.h),
// through the intrinsics header of the kernels.
#include "support/fused_lanes_avx512.h"

#include "net/fast/avx512_intrinsics.h"

// The loads and stores are unaligned, so the arrays need no alignment, but each must hold a full
// sixteen floats: there is no count or mask. The inputs are loaded before the store, so out may be
// one of them.
void fmadd_ps_avx512(const float* a, const float* b, const float* c, float* out) {
    _mm512_storeu_ps(out,
                     _mm512_fmadd_ps(_mm512_loadu_ps(a), _mm512_loadu_ps(b), _mm512_loadu_ps(c)));
}

// The product is negated, not the sum: 2, 3 and 10 give 10 - 6 = 4.
void fnmadd_ps_avx512(const float* a, const float* b, const float* c, float* out) {
    _mm512_storeu_ps(out,
                     _mm512_fnmadd_ps(_mm512_loadu_ps(a), _mm512_loadu_ps(b), _mm512_loadu_ps(c)));
}

void fmadd_pd_avx512(const double* a, const double* b, const double* c, double* out) {
    _mm512_storeu_pd(out,
                     _mm512_fmadd_pd(_mm512_loadu_pd(a), _mm512_loadu_pd(b), _mm512_loadu_pd(c)));
}

void fnmadd_pd_avx512(const double* a, const double* b, const double* c, double* out) {
    _mm512_storeu_pd(out,
                     _mm512_fnmadd_pd(_mm512_loadu_pd(a), _mm512_loadu_pd(b), _mm512_loadu_pd(c)));
}
