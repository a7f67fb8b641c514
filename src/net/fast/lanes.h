// What the fast kernels share: the bits of floats and doubles they test, lane
// masks, stores of the first lanes, the midpoint test, the redo of doubtful
// lanes and the one way every kernel runs over its lanes. Compiled for AVX2
// and FMA: include this only from the files of this folder.
#pragma once

#include <immintrin.h>

#include <cstdint>

// ---------------------------------------------------------------------------
// The number formats

// A float keeps 23 bits of its significand, a double 52.
constexpr int float_fraction_bits = 23;
constexpr int double_fraction_bits = 52;
// The bits of a float but its sign: a float's magnitude.
constexpr std::int32_t float_magnitude_bits = 0x7FFFFFFF;
// A float's exponent field, bits 23..30.
constexpr std::int32_t float_exponent_bits = 0x7F800000;
// One step of a float's exponent field: its bit pattern doubles a normal float.
constexpr std::int32_t float_binade = 1 << float_fraction_bits;
// The bits of a double but its sign.
constexpr long long double_magnitude_bits = 0x7FFFFFFFFFFFFFFF;
// A double's exponent field, bits 52..62, and its bias.
constexpr long long double_exponent_bits = 0x7FF0000000000000;
constexpr long long double_exponent_bias = 1023;
// The normal floats: from 2^-126 on, below 2^128. Sums are kept below 2^127,
// so that no value near the top of the last binade rounds to infinity.
constexpr double smallest_normal_float = 0x1p-126;
constexpr double float_range_end = 0x1p127;

// The bits of a double's significand below a float's last place: 52 - 23.
constexpr int bits_below_float = double_fraction_bits - float_fraction_bits;
constexpr long long below_float_mask = (1LL << bits_below_float) - 1;  // 0x1FFFFFFF
// A float midpoint, in the binade of a double in the normal float range, has
// those 29 bits equal to a one followed by 28 zeros: half a float step.
constexpr long long float_midpoint_bits = 1LL << (bits_below_float - 1);  // 0x10000000

// Half the step of the float below |F| (F's own step, or for a power of two
// the finer one below it), as float bits: the exponent field of the float
// below |F| less 24 binades (23 fraction bits, and one for the half). Zero or
// negative, so failing every test |r| < half step, when that half step is not
// a normal float, that is for |F| below about 2^-102.
constexpr std::int32_t half_step_binades = (float_fraction_bits + 1) * float_binade;  // 24 << 23
inline __m256i half_step_below(__m256 F) {
    const __m256i below = _mm256_sub_epi32(_mm256_castps_si256(F), _mm256_set1_epi32(1));
    return _mm256_sub_epi32(_mm256_and_si256(below, _mm256_set1_epi32(float_exponent_bits)),
                            _mm256_set1_epi32(half_step_binades));
}

// The margin the updates keep below the half step h (updates.cpp, and the
// exact-change updates above their window): the lemma's errors add up to
// (2^-47 + 2^-61.9) |F| + 2^-24 |error|, and as h >= 2^-26 |F| and
// |error| < h that is below 2^-20.7 h; 2^-19 h leaves room. h is a power of
// two, and the floats just below it lie 2^-24 h apart, so the margin is 32
// of them off h's bits.
constexpr int margin_binades = 19;
constexpr std::int32_t margin_steps = 32;
static_assert(margin_steps == 1 << (float_fraction_bits + 1 - margin_binades));
// w - F is exact when F lies within a factor of two of w, with the same sign:
// then their bit patterns differ by less than one binade, a difference that
// adding a binade shifts into [0, 2 binades), which has no bit from
// apart_shift on (updates.cpp).
constexpr int apart_shift = float_fraction_bits + 1;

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
