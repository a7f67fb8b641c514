// The AVX-512 intrinsics of the sixteen-lane kernels on a processor without
// AVX-512: SIMDe's emulation, in AVX2 and FMA, under the intrinsics' own names,
// and lane by lane those the kernels use that SIMDe 0.7.4 lacks. Included by
// src/net/fast/avx512_intrinsics.h in the build configured with
// -DSYMPROP_EMULATED_AVX512=ON only, so that the set is tested on any machine.
#pragma once

// The processor's own vector types and AVX2 and FMA intrinsics first: SIMDe then
// names the 512-bit vectors by the compiler's types and builds on those.
#include <immintrin.h>

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

// Masked loads read only the lanes of the mask (the others may lie past the
// end of an array) and give zero elsewhere; masked stores write only those.
template <typename Lane, int lanes>
struct EmulatedLanes {
    Lane lane[lanes];
};

template <typename Lane, int lanes>
inline EmulatedLanes<Lane, lanes> emulated_masked_load(unsigned mask, const void* from) {
    EmulatedLanes<Lane, lanes> out{};
    const char* bytes = static_cast<const char*>(from);
    for (int t = 0; t < lanes; ++t)
        if ((mask >> t) & 1U) std::memcpy(&out.lane[t], bytes + t * sizeof(Lane), sizeof(Lane));
    return out;
}

template <typename Lane, int lanes>
inline void emulated_masked_store(unsigned mask, void* to, const EmulatedLanes<Lane, lanes>& in) {
    char* bytes = static_cast<char*>(to);
    for (int t = 0; t < lanes; ++t)
        if ((mask >> t) & 1U) std::memcpy(bytes + t * sizeof(Lane), &in.lane[t], sizeof(Lane));
}

// The lanes of a vector as an array and back.
template <typename Lane, int lanes, typename Vector>
inline EmulatedLanes<Lane, lanes> emulated_lanes_of(Vector v) {
    static_assert(sizeof(Vector) == sizeof(EmulatedLanes<Lane, lanes>));
    EmulatedLanes<Lane, lanes> out;
    std::memcpy(&out, &v, sizeof v);
    return out;
}

template <typename Vector, typename Lane, int lanes>
inline Vector emulated_vector_of(const EmulatedLanes<Lane, lanes>& in) {
    static_assert(sizeof(Vector) == sizeof in);
    Vector v;
    std::memcpy(&v, &in, sizeof v);
    return v;
}

inline __m128 emulated_mm_maskz_loadu_ps(__mmask8 k, const void* p) {
    return emulated_vector_of<__m128>(emulated_masked_load<float, 4>(k, p));
}
inline __m256 emulated_mm256_maskz_loadu_ps(__mmask8 k, const void* p) {
    return emulated_vector_of<__m256>(emulated_masked_load<float, 8>(k, p));
}
inline __m512 emulated_mm512_maskz_loadu_ps(__mmask16 k, const void* p) {
    return emulated_vector_of<__m512>(emulated_masked_load<float, 16>(k, p));
}
inline __m512d emulated_mm512_maskz_loadu_pd(__mmask8 k, const void* p) {
    return emulated_vector_of<__m512d>(emulated_masked_load<double, 8>(k, p));
}
// The lanes outside the mask from `src`.
inline __m512d emulated_mm512_mask_loadu_pd(__m512d src, __mmask8 k, const void* p) {
    auto out = emulated_lanes_of<double, 8>(src);
    const auto loaded = emulated_masked_load<double, 8>(k, p);
    for (int t = 0; t < 8; ++t)
        if ((k >> t) & 1U) out.lane[t] = loaded.lane[t];
    return emulated_vector_of<__m512d>(out);
}
inline void emulated_mm256_mask_storeu_ps(void* p, __mmask8 k, __m256 a) {
    emulated_masked_store(k, p, emulated_lanes_of<float, 8>(a));
}
inline void emulated_mm512_mask_storeu_ps(void* p, __mmask16 k, __m512 a) {
    emulated_masked_store(k, p, emulated_lanes_of<float, 16>(a));
}
inline void emulated_mm512_mask_storeu_pd(void* p, __mmask8 k, __m512d a) {
    emulated_masked_store(k, p, emulated_lanes_of<double, 8>(a));
}

// Conversions, each lane rounded as the instruction rounds (to nearest, even).
inline __m512d emulated_mm512_cvtps_pd(__m256 a) {
    const auto in = emulated_lanes_of<float, 8>(a);
    EmulatedLanes<double, 8> out;
    for (int t = 0; t < 8; ++t)
        out.lane[t] = static_cast<double>(in.lane[t]);
    return emulated_vector_of<__m512d>(out);
}
inline __m256 emulated_mm512_cvtpd_ps(__m512d a) {
    const auto in = emulated_lanes_of<double, 8>(a);
    EmulatedLanes<float, 8> out;
    for (int t = 0; t < 8; ++t)
        out.lane[t] = static_cast<float>(in.lane[t]);
    return emulated_vector_of<__m256>(out);
}
inline __m512d emulated_mm512_cvtepi64_pd(__m512i a) {
    const auto in = emulated_lanes_of<std::int64_t, 8>(a);
    EmulatedLanes<double, 8> out;
    for (int t = 0; t < 8; ++t)
        out.lane[t] = static_cast<double>(in.lane[t]);
    return emulated_vector_of<__m512d>(out);
}

// Arithmetic shift of each 64-bit lane; counts above 63 leave the sign.
inline __m512i emulated_mm512_srai_epi64(__m512i a, unsigned count) {
    auto lanes = emulated_lanes_of<std::int64_t, 8>(a);
    for (auto& lane : lanes.lane)
        lane >>= count > 63 ? 63 : count;
    return emulated_vector_of<__m512i>(lanes);
}

// Gathers: lane t from base + index[t] x scale bytes.
template <typename Lane>
inline EmulatedLanes<Lane, 8> emulated_gather(__m512i index, const void* base, int scale) {
    const auto offsets = emulated_lanes_of<std::int64_t, 8>(index);
    EmulatedLanes<Lane, 8> out;
    for (int t = 0; t < 8; ++t)
        std::memcpy(&out.lane[t], static_cast<const char*>(base) + offsets.lane[t] * scale,
                    sizeof(Lane));
    return out;
}
inline __m512d emulated_mm512_i64gather_pd(__m512i index, const void* base, int scale) {
    return emulated_vector_of<__m512d>(emulated_gather<double>(index, base, scale));
}
inline __m512i emulated_mm512_i64gather_epi64(__m512i index, const void* base, int scale) {
    return emulated_vector_of<__m512i>(emulated_gather<std::int64_t>(index, base, scale));
}

// Masks: lanes whose a AND b is zero; a compare within a mask.
inline __mmask16 emulated_mm512_testn_epi32_mask(__m512i a, __m512i b) {
    return simde_mm512_cmpeq_epi32_mask(simde_mm512_and_si512(a, b), simde_mm512_setzero_si512());
}
inline __mmask8 emulated_mm512_cmplt_epi64_mask(__m512i a, __m512i b) {
    const auto left = emulated_lanes_of<std::int64_t, 8>(a);
    const auto right = emulated_lanes_of<std::int64_t, 8>(b);
    unsigned mask = 0;
    for (int t = 0; t < 8; ++t)
        mask |= static_cast<unsigned>(left.lane[t] < right.lane[t]) << t;
    return static_cast<__mmask8>(mask);
}
#define emulated_mm512_mask_cmp_ps_mask(k, a, b, predicate) \
    static_cast<__mmask16>((k)&simde_mm512_cmp_ps_mask((a), (b), (predicate)))

// The kernels' names for them. NOLINTBEGIN(bugprone-reserved-identifier)
#undef _mm_maskz_loadu_ps
#define _mm_maskz_loadu_ps emulated_mm_maskz_loadu_ps
#undef _mm256_maskz_loadu_ps
#define _mm256_maskz_loadu_ps emulated_mm256_maskz_loadu_ps
#undef _mm512_maskz_loadu_ps
#define _mm512_maskz_loadu_ps emulated_mm512_maskz_loadu_ps
#undef _mm512_maskz_loadu_pd
#define _mm512_maskz_loadu_pd emulated_mm512_maskz_loadu_pd
#undef _mm512_mask_loadu_pd
#define _mm512_mask_loadu_pd emulated_mm512_mask_loadu_pd
#undef _mm256_mask_storeu_ps
#define _mm256_mask_storeu_ps emulated_mm256_mask_storeu_ps
#undef _mm512_mask_storeu_ps
#define _mm512_mask_storeu_ps emulated_mm512_mask_storeu_ps
#undef _mm512_mask_storeu_pd
#define _mm512_mask_storeu_pd emulated_mm512_mask_storeu_pd
#undef _mm512_cvtps_pd
#define _mm512_cvtps_pd emulated_mm512_cvtps_pd
#undef _mm512_cvtpd_ps
#define _mm512_cvtpd_ps emulated_mm512_cvtpd_ps
#undef _mm512_cvtepi64_pd
#define _mm512_cvtepi64_pd emulated_mm512_cvtepi64_pd
#undef _mm512_srai_epi64
#define _mm512_srai_epi64 emulated_mm512_srai_epi64
#undef _mm512_i64gather_pd
#define _mm512_i64gather_pd emulated_mm512_i64gather_pd
#undef _mm512_i64gather_epi64
#define _mm512_i64gather_epi64 emulated_mm512_i64gather_epi64
#undef _mm512_testn_epi32_mask
#define _mm512_testn_epi32_mask emulated_mm512_testn_epi32_mask
#undef _mm512_cmplt_epi64_mask
#define _mm512_cmplt_epi64_mask emulated_mm512_cmplt_epi64_mask
#undef _mm512_mask_cmp_ps_mask
#define _mm512_mask_cmp_ps_mask emulated_mm512_mask_cmp_ps_mask
// NOLINTEND(bugprone-reserved-identifier)
