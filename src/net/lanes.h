// Lane masks for the fast kernels, which are compiled for AVX2 (include this
// only from them).
#pragma once

#include <immintrin.h>

// A mask of the first `count` of four lanes (count 1..4), for 32-bit elements.
inline __m128i lane_mask32(long count) {
    return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(count)), _mm_setr_epi32(0, 1, 2, 3));
}

// The same for four 64-bit elements.
inline __m256i lane_mask64(long count) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
}

// A mask of the first `count` of eight lanes (count 1..8), for 32-bit elements.
inline __m256i lane_mask8(long count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count)),
                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
