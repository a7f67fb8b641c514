// The parts of the exp and log in eight lanes (AVX-512) that are not on
// their main paths: the lanes handed to exp_of and log_of, and the loops over
// arrays. Called only where kernel_set_available(KernelSet::avx512).
#include "net/fast/avx512_intrinsics.h"

#include "net/fast/library_lanes_avx512.h"


__m512d library_exp_of_lanes(__m512d x, __m512d result, __mmask8 lanes) {
    alignas(64) double in[8], out[8];
    _mm512_store_pd(in, x);
    _mm512_store_pd(out, result);
    for (int t = 0; t < 8; ++t)
        if (lanes & (1 << t)) out[t] = exp_of(in[t]);
    return _mm512_load_pd(out);
}

__m512d library_log_of_lanes(__m512d x, __m512d result, __mmask8 lanes) {
    alignas(64) double in[8], out[8];
    _mm512_store_pd(in, x);
    _mm512_store_pd(out, result);
    for (int t = 0; t < 8; ++t)
        if (lanes & (1 << t)) out[t] = log_of(in[t]);
    return _mm512_load_pd(out);
}

namespace {

// y[i] = lanes(x[i]) for i = 0..n-1, eight at a time; a last group of fewer
// than eight is filled with `filler`, an argument on the main path.
template <class Lanes>
void each_eight(const double* x, double* y, long n, double filler, Lanes lanes) {
    long i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(y + i, lanes(_mm512_loadu_pd(x + i)));
    if (i == n) return;
    const auto first = static_cast<__mmask8>((1U << (n - i)) - 1);
    _mm512_mask_storeu_pd(y + i, first,
                          lanes(_mm512_mask_loadu_pd(_mm512_set1_pd(filler), first, x + i)));
}

}  // namespace

void library_exp_array_avx512(const double* x, double* y, long n) {
    each_eight(x, y, n, 1.0, [](__m512d v) { return library_exp(v); });
}

void library_log_array_avx512(const double* x, double* y, long n) {
    each_eight(x, y, n, 2.0, [](__m512d v) { return library_log(v); });
}
