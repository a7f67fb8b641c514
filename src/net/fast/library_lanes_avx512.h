// The exp and log of base/exp_log.h in eight AVX-512 lanes, for the sixteen-
// lane sigmoids and moved logits still written in x86 intrinsics
// (sigmoids_avx512.cpp, moved_logits_avx512.cpp) until they take
// library_lanes-inl.h: the algorithms of library_lanes.h, operation for
// operation, on twice the lanes, with the tests of their paths as compares
// into mask registers. Include this only from the *_avx512.cpp files.
#pragma once

#include <immintrin.h>

#include "net/fast/library_lanes.h"

// exp_of and log_of of the lanes of x selected by `lanes` (bit t for lane t),
// written into those lanes of `result`.
inline __m512d library_exp_of_lanes(__m512d x, __m512d result, __mmask8 lanes) {
    alignas(64) double in[8], out[8];
    _mm512_store_pd(in, x);
    _mm512_store_pd(out, result);
    for (int t = 0; t < 8; ++t)
        if (lanes & (1 << t)) out[t] = exp_of(in[t]);
    return _mm512_load_pd(out);
}
inline __m512d library_log_of_lanes(__m512d x, __m512d result, __mmask8 lanes) {
    alignas(64) double in[8], out[8];
    _mm512_store_pd(in, x);
    _mm512_store_pd(out, result);
    for (int t = 0; t < 8; ++t)
        if (lanes & (1 << t)) out[t] = log_of(in[t]);
    return _mm512_load_pd(out);
}

// exp_of of each lane of x, to the bit.
[[gnu::always_inline]] inline __m512d library_exp(__m512d x) {
    const ExpData& d = exp_data;
    const __m512d magnitude = _mm512_abs_pd(x);
    // The main path takes 2^-54 <= |x| < 512; below it the result is 1 + x,
    // and NaNs fail both tests.
    const __mmask8 tiny = _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(0x1p-54), _CMP_LT_OQ);
    const __mmask8 main_path = _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(0x1p-54), _CMP_GE_OQ) &
                               _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(512.0), _CMP_LT_OQ);
    // kd = round(x N/ln2) + shift, whose low bits are k.
    const __m512d shifted =
        _mm512_fmadd_pd(x, _mm512_set1_pd(d.inverse_ln2_n), _mm512_set1_pd(d.shift));
    const __m512i k = _mm512_castpd_si512(shifted);
    const __m512d kd = _mm512_sub_pd(shifted, _mm512_set1_pd(d.shift));
    // r = x - k ln2/N.
    const __m512d r = _mm512_fmadd_pd(kd, _mm512_set1_pd(d.negated_ln2_low_n),
                                      _mm512_fmadd_pd(kd, _mm512_set1_pd(d.negated_ln2_high_n), x));
    // 2^(k/N) ~ scale (1 + tail).
    const __m512i index = _mm512_slli_epi64(_mm512_and_si512(k, _mm512_set1_epi64(127)), 1);
    const auto* table = reinterpret_cast<const long long*>(d.table);
    const __m512d tail = _mm512_castsi512_pd(_mm512_i64gather_epi64(index, table, 8));
    const __m512d scale = _mm512_castsi512_pd(
        _mm512_add_epi64(_mm512_i64gather_epi64(index, table + 1, 8), _mm512_slli_epi64(k, 45)));
    // tmp = tail + r + r^2 (c2 + r c3) + r^4 (c4 + r c5).
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d low = _mm512_fmadd_pd(r, _mm512_set1_pd(d.c[1]), _mm512_set1_pd(d.c[0]));
    const __m512d high = _mm512_fmadd_pd(r, _mm512_set1_pd(d.c[3]), _mm512_set1_pd(d.c[2]));
    const __m512d tmp = _mm512_fmadd_pd(_mm512_mul_pd(r2, r2), high,
                                        _mm512_fmadd_pd(low, r2, _mm512_add_pd(r, tail)));
    // exp(x) = scale + scale tmp.
    __m512d result = _mm512_fmadd_pd(scale, tmp, scale);
    result = _mm512_mask_blend_pd(tiny, result, _mm512_add_pd(_mm512_set1_pd(1.0), x));
    const auto others = static_cast<__mmask8>(~(main_path | tiny));
    if (__builtin_expect(others != 0, 0)) return library_exp_of_lanes(x, result, others);
    return result;
}

// log1p(x - 1) for x near 1, by the polynomial of its own there.
inline __m512d library_log_near_one(__m512d x) {
    const auto b = [](int i) { return _mm512_set1_pd(log_data.b[i]); };
    const __m512d r = _mm512_sub_pd(x, _mm512_set1_pd(1.0));
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d r3 = _mm512_mul_pd(r, r2);
    // y = r^3 (b1 + r b2 + r^2 b3 + r^3 (b4 + r b5 + r^2 b6 + r^3 (b7 + r b8 + r^2 b9 + r^3 b10))).
    const __m512d p1 = _mm512_fmadd_pd(r2, b(3), _mm512_fmadd_pd(r, b(2), b(1)));
    const __m512d p4 = _mm512_fmadd_pd(r2, b(6), _mm512_fmadd_pd(r, b(5), b(4)));
    const __m512d p7 =
        _mm512_fmadd_pd(r3, b(10), _mm512_fmadd_pd(r2, b(9), _mm512_fmadd_pd(r, b(8), b(7))));
    const __m512d inner = _mm512_fmadd_pd(_mm512_fmadd_pd(p7, r3, p4), r3, p1);
    // r = rhi + rlo with rhi of 26 bits, so that rhi^2 is exact.
    const __m512d split = _mm512_set1_pd(0x1p27);
    const __m512d rhi = _mm512_fnmadd_pd(split, r, _mm512_fmadd_pd(r, split, r));
    const __m512d rlo = _mm512_sub_pd(r, rhi);
    // hi + lo = r + b0 r^2, with b0 = -1/2.
    const __m512d rhi2 = _mm512_mul_pd(rhi, rhi);
    const __m512d hi = _mm512_fmadd_pd(rhi2, b(0), r);
    __m512d lo = _mm512_fmadd_pd(rhi2, b(0), _mm512_sub_pd(r, hi));
    lo = _mm512_fmadd_pd(_mm512_mul_pd(b(0), rlo), _mm512_add_pd(r, rhi), lo);
    return _mm512_add_pd(hi, _mm512_fmadd_pd(inner, r3, lo));
}

// log_of of each lane of x, to the bit.
[[gnu::always_inline]] inline __m512d library_log(__m512d x) {
    const LogData& d = log_data;
    // The main path takes the positive normal finite x, the path near 1 those
    // in [1 - 2^-4, 1 + 0x1.09p-4); NaNs fail every test.
    const __mmask8 near_one = _mm512_cmp_pd_mask(x, _mm512_set1_pd(1.0 - 0x1p-4), _CMP_GE_OQ) &
                              _mm512_cmp_pd_mask(x, _mm512_set1_pd(1.0 + 0x1.09p-4), _CMP_LT_OQ);
    const __mmask8 main_path =
        _mm512_cmp_pd_mask(x, _mm512_set1_pd(0x1p-1022), _CMP_GE_OQ) &
        _mm512_cmp_pd_mask(x, _mm512_set1_pd(0x1.fffffffffffffp+1023), _CMP_LE_OQ);
    // x = 2^k z, z in [OFF, 2 OFF), i the subinterval of z.
    const __m512i ix = _mm512_castpd_si512(x);
    const __m512i tmp = _mm512_sub_epi64(ix, _mm512_set1_epi64(0x3fe6000000000000));
    const __m512i index =
        _mm512_slli_epi64(_mm512_and_si512(_mm512_srli_epi64(tmp, 45), _mm512_set1_epi64(127)), 1);
    // k = tmp >> 52 (arithmetic), a small integer, exact as a double.
    const __m512d kd = _mm512_cvtepi64_pd(_mm512_srai_epi64(tmp, 52));
    const __m512d z = _mm512_castsi512_pd(_mm512_sub_epi64(
        ix,
        _mm512_and_si512(tmp, _mm512_set1_epi64(static_cast<long long>(0xfff0000000000000ULL)))));
    const __m512d invc = _mm512_i64gather_pd(index, d.table, 8);
    const __m512d logc = _mm512_i64gather_pd(index, d.table + 1, 8);
    // r = z/c - 1 (one rounding), w = k ln2 + log c.
    const __m512d r = _mm512_fmadd_pd(z, invc, _mm512_set1_pd(-1.0));
    const __m512d w = _mm512_fmadd_pd(kd, _mm512_set1_pd(d.ln2_high), logc);
    // hi + lo = r + log c + k ln2.
    const __m512d hi = _mm512_add_pd(r, w);
    const __m512d lo =
        _mm512_fmadd_pd(kd, _mm512_set1_pd(d.ln2_low), _mm512_add_pd(_mm512_sub_pd(w, hi), r));
    // log(x) = lo + r^2 a0 + r^3 (a1 + r a2 + r^2 (a3 + r a4)) + hi.
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d r3 = _mm512_mul_pd(r, r2);
    const __m512d p =
        _mm512_fmadd_pd(_mm512_fmadd_pd(r, _mm512_set1_pd(d.a[4]), _mm512_set1_pd(d.a[3])), r2,
                        _mm512_fmadd_pd(r, _mm512_set1_pd(d.a[2]), _mm512_set1_pd(d.a[1])));
    __m512d result =
        _mm512_add_pd(_mm512_fmadd_pd(r3, p, _mm512_fmadd_pd(r2, _mm512_set1_pd(d.a[0]), lo)), hi);
    if (__builtin_expect(near_one != 0, 0))
        result = _mm512_mask_blend_pd(near_one, result, library_log_near_one(x));
    const auto others = static_cast<__mmask8>(~(main_path | near_one));
    if (__builtin_expect(others != 0, 0)) return library_log_of_lanes(x, result, others);
    return result;
}
