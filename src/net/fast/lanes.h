// What the fast kernels share: the bits of floats and doubles they test, lane
// masks, stores of the first lanes, the midpoint test, the redo of doubtful
// lanes and the one way every kernel runs over its lanes. Compiled for AVX2
// and FMA: include this only from the files of this folder.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "net/fast/float_bits.h"

// half_step_below of eight floats: the field of the float below |F| less half_step_binades.
inline __m256i half_step_below(__m256 F) {
    const __m256i below = _mm256_sub_epi32(_mm256_castps_si256(F), _mm256_set1_epi32(1));
    return _mm256_sub_epi32(_mm256_and_si256(below, _mm256_set1_epi32(float_exponent_bits)),
                            _mm256_set1_epi32(half_step_binades));
}

// ---------------------------------------------------------------------------
// Lane masks and stores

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

// Stores the first `lanes` of four floats (lanes 1..4).
inline void store_first(float* at, long lanes, __m128 values) {
    if (lanes == 4) {
        _mm_storeu_ps(at, values);
    } else {
        _mm_maskstore_ps(at, lane_mask32(lanes), values);
    }
}

// ---------------------------------------------------------------------------
// Doubtful lanes

// Lanes of four doubles in the normal float range within `steps` double steps
// of a float midpoint; with no steps, exactly on one.
template <int steps>
inline __m256i near_float_midpoint(__m256d d) {
    const __m256i from_window = _mm256_and_si256(
        _mm256_sub_epi64(_mm256_castpd_si256(d), _mm256_set1_epi64x(float_midpoint_bits - steps)),
        _mm256_set1_epi64x(below_float_mask));
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * steps + 1), from_window);
}

// Calls redo(t) for every lane t whose bit is set in `lanes`; counts those
// whose bit is set in `counted` too (the lanes that hold results of their
// own, not filler or lanes another call computes as well).
template <class Redo>
inline void redo_lanes(int lanes, int counted, long& count, Redo redo) {
    for (int t = 0; lanes != 0; ++t, lanes >>= 1, counted >>= 1) {
        if ((lanes & 1) == 0) continue;
        count += counted & 1;
        redo(t);
    }
}

// The lanes 0..lanes-1 of a lane bit set.
constexpr int first_lanes(long lanes) {
    return (1 << lanes) - 1;
}

// ---------------------------------------------------------------------------
// Running over the lanes

// The call for what remains after the whole runs of over_lanes: `rest`
// lanes (0 to width x groups) in as few groups as hold them, the last group
// partial when `rest` is not a whole number of groups.
template <int width, int groups, class Kernel>
inline void rest_of_lanes(long start, long rest, Kernel& kernel) {
    if constexpr (groups > 1) {
        if (rest <= width * (groups - 1)) {
            rest_of_lanes<width, groups - 1>(start, rest, kernel);
            return;
        }
    }
    if (rest <= 0) return;
    const long last_lanes = rest - width * (groups - 1);
    if (last_lanes == width) {
        kernel.template run<groups, false>(start, width);
    } else {
        kernel.template run<groups, true>(start, last_lanes);
    }
}

// Runs kernel.run<groups, partial>(start, last_lanes) over the lanes
// first..last, `width` lanes to a group: `widest` groups at a time (as many
// as keep the registers from spilling while hiding each step's latency),
// then one call for the rest, whose last group has only `last_lanes` lanes
// when it is partial.
template <int width, int widest, class Kernel>
inline void over_lanes(long first, long last, Kernel& kernel) {
    long start = first;
    for (; last - start + 1 >= width * widest; start += width * widest)
        kernel.template run<widest, false>(start, width);
    rest_of_lanes<width, widest>(start, last - start + 1, kernel);
}

// ---------------------------------------------------------------------------
// Sixteen lanes (the *_avx512.cpp files only)

#ifdef SYMPROP_SIXTEEN_LANES
// half_step_below for sixteen floats.
inline __m512i half_step_below(__m512 F) {
    const __m512i below = _mm512_sub_epi32(_mm512_castps_si512(F), _mm512_set1_epi32(1));
    return _mm512_sub_epi32(_mm512_and_si512(below, _mm512_set1_epi32(float_exponent_bits)),
                            _mm512_set1_epi32(half_step_binades));
}

// near_float_midpoint for eight doubles, as a mask.
template <int steps>
inline __mmask8 near_float_midpoint(__m512d d) {
    const __m512i from_window = _mm512_and_si512(
        _mm512_sub_epi64(_mm512_castpd_si512(d), _mm512_set1_epi64(float_midpoint_bits - steps)),
        _mm512_set1_epi64(below_float_mask));
    return _mm512_cmplt_epi64_mask(from_window, _mm512_set1_epi64(2 * steps + 1));
}

// A mask of the first `count` of sixteen lanes (count 0..16).
inline __mmask16 lane_mask16(long count) {
    return static_cast<__mmask16>((1U << count) - 1);
}
#endif
