// The fused multiply-adds that the sixteen-lane kernels use, over arrays:
// compiled as those kernels are (for AVX-512, or against its emulation), so
// that a test can check that each rounds once, as the proofs assume.
#pragma once

// out = a x b + c (fmadd) or c - a x b (fnmadd), lane by lane: sixteen floats
// or eight doubles.
void fmadd_ps_avx512(const float* a, const float* b, const float* c, float* out);
void fnmadd_ps_avx512(const float* a, const float* b, const float* c, float* out);
void fmadd_pd_avx512(const double* a, const double* b, const double* c, double* out);
void fnmadd_pd_avx512(const double* a, const double* b, const double* c, double* out);
