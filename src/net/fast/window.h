// The exponent window of window_sums.cpp and exact_change_updates.cpp: a step
// acc + w x (w x exact) whose k = field(acc) - field(w) - field(x), of the
// unbiased exponent fields, lies in -15..16 is exact in 64 bits (the lemma of
// window_sums.cpp). Compiled for AVX2: include this only from this folder.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "net/fast/float_bits.h"
#include "net/fast/lanes.h"

// The exponent fields of eight floats, in place.
inline __m256i field_of(__m256 v) {
    return _mm256_and_si256(_mm256_castps_si256(v), _mm256_set1_epi32(float_exponent_bits));
}

inline std::int32_t bits_of(float x) {
    std::int32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

// field(x) - window_offset for a scalar x, broadcast: the part of d that an
// operand shared by all lanes gives.
inline __m256i operand_term(float x) {
    return _mm256_set1_epi32((bits_of(x) & float_exponent_bits) - window_offset);
}

// The d of one step acc + w x, x's part given by operand_term.
inline __m256i window_d(__m256 acc, __m256 w, __m256i x_term) {
    return _mm256_sub_epi32(_mm256_sub_epi32(field_of(acc), field_of(w)), x_term);
}

#ifdef SYMPROP_SIXTEEN_LANES
// The same for sixteen lanes (the *_avx512.cpp files only).
inline __m512i field_of(__m512 v) {
    return _mm512_and_si512(_mm512_castps_si512(v), _mm512_set1_epi32(float_exponent_bits));
}
inline __m512i operand_term16(float x) {
    return _mm512_set1_epi32((bits_of(x) & float_exponent_bits) - window_offset);
}
inline __m512i window_d(__m512 acc, __m512 w, __m512i x_term) {
    return _mm512_sub_epi32(_mm512_sub_epi32(field_of(acc), field_of(w)), x_term);
}
#endif
