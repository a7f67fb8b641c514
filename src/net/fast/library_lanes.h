// The exp and log of base/exp_log.h in four AVX2 lanes, for the sigmoids and
// moved logits still written in x86 intrinsics (sigmoids.cpp,
// moved_logits.cpp) until they take library_lanes-inl.h, whose one source
// every set's table now reaches: the same operations, lane for lane, with
// every lane outside their main paths handed to exp_of and log_of. Seen only
// by code compiled for AVX2 and FMA.
#pragma once

#include "base/exp_log.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

// exp_of and log_of of the lanes of x selected by the bits of `lanes` (bit t
// for lane t), written into those lanes of `result`.
inline __m256d library_exp_of_lanes(__m256d x, __m256d result, int lanes) {
    alignas(32) double in[4], out[4];
    _mm256_store_pd(in, x);
    _mm256_store_pd(out, result);
    for (int t = 0; t < 4; ++t)
        if (lanes & (1 << t)) out[t] = exp_of(in[t]);
    return _mm256_load_pd(out);
}
inline __m256d library_log_of_lanes(__m256d x, __m256d result, int lanes) {
    alignas(32) double in[4], out[4];
    _mm256_store_pd(in, x);
    _mm256_store_pd(out, result);
    for (int t = 0; t < 4; ++t)
        if (lanes & (1 << t)) out[t] = log_of(in[t]);
    return _mm256_load_pd(out);
}

// exp_of of each lane of x, to the bit.
[[gnu::always_inline]] inline __m256d library_exp(__m256d x) {
    const ExpData& d = exp_data;
    const __m256d magnitude =
        _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    // The main path takes 2^-54 <= |x| < 512; below it the result is 1 + x,
    // and NaNs fail both tests.
    const __m256d tiny = _mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p-54), _CMP_LT_OQ);
    const __m256d main_path =
        _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p-54), _CMP_GE_OQ),
                      _mm256_cmp_pd(magnitude, _mm256_set1_pd(512.0), _CMP_LT_OQ));
    // kd = round(x N/ln2) + shift, whose low bits are k.
    const __m256d shifted =
        _mm256_fmadd_pd(x, _mm256_set1_pd(d.inverse_ln2_n), _mm256_set1_pd(d.shift));
    const __m256i k = _mm256_castpd_si256(shifted);
    const __m256d kd = _mm256_sub_pd(shifted, _mm256_set1_pd(d.shift));
    // r = x - k ln2/N.
    const __m256d r = _mm256_fmadd_pd(
        kd, _mm256_set1_pd(d.negated_ln2_low_n),
        _mm256_fmadd_pd(kd, _mm256_set1_pd(d.negated_ln2_high_n), x));
    // 2^(k/N) ~ scale (1 + tail).
    const __m256i index = _mm256_slli_epi64(_mm256_and_si256(k, _mm256_set1_epi64x(127)), 1);
    const auto* table = reinterpret_cast<const long long*>(d.table);
    const __m256d tail = _mm256_castsi256_pd(_mm256_i64gather_epi64(table, index, 8));
    const __m256d scale = _mm256_castsi256_pd(_mm256_add_epi64(
        _mm256_i64gather_epi64(table + 1, index, 8), _mm256_slli_epi64(k, 45)));
    // tmp = tail + r + r^2 (c2 + r c3) + r^4 (c4 + r c5).
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d low = _mm256_fmadd_pd(r, _mm256_set1_pd(d.c[1]), _mm256_set1_pd(d.c[0]));
    const __m256d high = _mm256_fmadd_pd(r, _mm256_set1_pd(d.c[3]), _mm256_set1_pd(d.c[2]));
    const __m256d tmp = _mm256_fmadd_pd(_mm256_mul_pd(r2, r2), high,
                                        _mm256_fmadd_pd(low, r2, _mm256_add_pd(r, tail)));
    // exp(x) = scale + scale tmp.
    __m256d result = _mm256_fmadd_pd(scale, tmp, scale);
    result = _mm256_blendv_pd(result, _mm256_add_pd(_mm256_set1_pd(1.0), x), tiny);
    const int others = ~_mm256_movemask_pd(_mm256_or_pd(main_path, tiny)) & 15;
    if (__builtin_expect(others != 0, 0)) return library_exp_of_lanes(x, result, others);
    return result;
}

// log1p(x - 1) for x near 1, by the polynomial of its own there.
inline __m256d library_log_near_one(__m256d x) {
    const auto b = [](int i) { return _mm256_set1_pd(log_data.b[i]); };
    const __m256d r = _mm256_sub_pd(x, _mm256_set1_pd(1.0));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r3 = _mm256_mul_pd(r, r2);
    // y = r^3 (b1 + r b2 + r^2 b3 + r^3 (b4 + r b5 + r^2 b6 + r^3 (b7 + r b8 + r^2 b9 + r^3 b10))).
    const __m256d p1 = _mm256_fmadd_pd(r2, b(3), _mm256_fmadd_pd(r, b(2), b(1)));
    const __m256d p4 = _mm256_fmadd_pd(r2, b(6), _mm256_fmadd_pd(r, b(5), b(4)));
    const __m256d p7 =
        _mm256_fmadd_pd(r3, b(10), _mm256_fmadd_pd(r2, b(9), _mm256_fmadd_pd(r, b(8), b(7))));
    const __m256d inner = _mm256_fmadd_pd(_mm256_fmadd_pd(p7, r3, p4), r3, p1);
    // r = rhi + rlo with rhi of 26 bits, so that rhi^2 is exact.
    const __m256d split = _mm256_set1_pd(0x1p27);
    const __m256d rhi = _mm256_fnmadd_pd(split, r, _mm256_fmadd_pd(r, split, r));
    const __m256d rlo = _mm256_sub_pd(r, rhi);
    // hi + lo = r + b0 r^2, with b0 = -1/2.
    const __m256d rhi2 = _mm256_mul_pd(rhi, rhi);
    const __m256d hi = _mm256_fmadd_pd(rhi2, b(0), r);
    __m256d lo = _mm256_fmadd_pd(rhi2, b(0), _mm256_sub_pd(r, hi));
    lo = _mm256_fmadd_pd(_mm256_mul_pd(b(0), rlo), _mm256_add_pd(r, rhi), lo);
    return _mm256_add_pd(hi, _mm256_fmadd_pd(inner, r3, lo));
}

// log_of of each lane of x, to the bit.
[[gnu::always_inline]] inline __m256d library_log(__m256d x) {
    const LogData& d = log_data;
    // The main path takes the positive normal finite x, the path near 1 those
    // in [1 - 2^-4, 1 + 0x1.09p-4); NaNs fail every test.
    const __m256d near_one =
        _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(1.0 - 0x1p-4), _CMP_GE_OQ),
                      _mm256_cmp_pd(x, _mm256_set1_pd(1.0 + 0x1.09p-4), _CMP_LT_OQ));
    const __m256d main_path =
        _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(0x1p-1022), _CMP_GE_OQ),
                      _mm256_cmp_pd(x, _mm256_set1_pd(0x1.fffffffffffffp+1023), _CMP_LE_OQ));
    // x = 2^k z, z in [OFF, 2 OFF), i the subinterval of z.
    const __m256i ix = _mm256_castpd_si256(x);
    const __m256i tmp = _mm256_sub_epi64(ix, _mm256_set1_epi64x(0x3fe6000000000000));
    const __m256i index =
        _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(tmp, 45), _mm256_set1_epi64x(127)), 1);
    // k = tmp >> 52 (arithmetic): the high 32 bits of each lane shifted by 20.
    const __m256i k32 = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(tmp, 20),
                                                    _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7));
    const __m256d kd = _mm256_cvtepi32_pd(_mm256_castsi256_si128(k32));
    const __m256d z = _mm256_castsi256_pd(
        _mm256_sub_epi64(ix, _mm256_and_si256(tmp, _mm256_set1_epi64x(static_cast<long long>(0xfff0000000000000ULL)))));
    const __m256d invc = _mm256_i64gather_pd(d.table, index, 8);
    const __m256d logc = _mm256_i64gather_pd(d.table + 1, index, 8);
    // r = z/c - 1 (one rounding), w = k ln2 + log c.
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d w = _mm256_fmadd_pd(kd, _mm256_set1_pd(d.ln2_high), logc);
    // hi + lo = r + log c + k ln2.
    const __m256d hi = _mm256_add_pd(r, w);
    const __m256d lo = _mm256_fmadd_pd(kd, _mm256_set1_pd(d.ln2_low),
                                       _mm256_add_pd(_mm256_sub_pd(w, hi), r));
    // log(x) = lo + r^2 a0 + r^3 (a1 + r a2 + r^2 (a3 + r a4)) + hi.
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r3 = _mm256_mul_pd(r, r2);
    const __m256d p = _mm256_fmadd_pd(
        _mm256_fmadd_pd(r, _mm256_set1_pd(d.a[4]), _mm256_set1_pd(d.a[3])), r2,
        _mm256_fmadd_pd(r, _mm256_set1_pd(d.a[2]), _mm256_set1_pd(d.a[1])));
    __m256d result = _mm256_add_pd(
        _mm256_fmadd_pd(r3, p, _mm256_fmadd_pd(r2, _mm256_set1_pd(d.a[0]), lo)), hi);
    const int near = _mm256_movemask_pd(near_one);
    if (__builtin_expect(near != 0, 0))
        result = _mm256_blendv_pd(result, library_log_near_one(x), near_one);
    const int others = ~_mm256_movemask_pd(_mm256_or_pd(main_path, near_one)) & 15;
    if (__builtin_expect(others != 0, 0)) return library_log_of_lanes(x, result, others);
    return result;
}
#endif
