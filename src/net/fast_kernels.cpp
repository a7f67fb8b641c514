// The fast kernels: the sums and updates of kernels.h in AVX2 double-precision
// lanes, four units at a time, with results equal to the plain kernels' to
// the bit. This file is compiled for AVX2 and FMA; it runs only where
// fast_kernels_available() says so.
//
// Why the double results are the extended ones:
//
// A sum step acc - w * x (or sum + w * d) takes float operands, so w * x is
// exact in double (24 + 24 bits), and the double result D and the extended
// result E are the exact value e rounded once, to 53 and 64 bits. Rounding D
// or E on to float gives the float nearest e unless D (or E) is exactly a
// midpoint between two floats; E can only be a midpoint when D is one. So
// the two agree whenever D is not a float midpoint, which two integer
// operations per lane detect (the low 29 bits of D's mantissa are 1 << 28).
// Outside the normal float range (below 2^-126 or from 2^127 on, where the
// float grid changes) a lane is doubtful too; zero is exact.
//
// An update w + d * eta * a rounds twice in each precision: d * eta is exact
// in double, its product with a and the sum are rounded. Each result lies
// within (|p| + |r|) 2^-53 (double) or 2^-64 (extended) of the exact value,
// p being the product and r the result. When r is farther than twice that
// from the nearest float midpoint, both round to the same float. A product
// much larger than the result (cancellation) makes the bound large and the
// lane doubtful.
//
// A doubtful sum makes the whole kernel run again plainly (the inputs of a
// sum are not changed by it); a doubtful update redoes just that weight. The
// few columns of an update past the last whole chunk of four are done plainly.
#include <immintrin.h>

#include <cstdint>

#include "net/kernels.h"

namespace {

// ---------------------------------------------------------------------------
// Lanes

// A mask of the first `count` of four lanes (count 1..4), for 32-bit elements.
__m128i lane_mask32(long count) {
    return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(count)), _mm_setr_epi32(0, 1, 2, 3));
}

// The same for 64-bit elements.
__m256i lane_mask64(long count) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
}

bool any(__m256i lanes) {
    return !_mm256_testz_si256(lanes, lanes);
}

// Rounds four doubles to float and widens them again: the stored value.
__m256d as_stored(__m256d d) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(d));
}

// Watches the steps of a sum for lanes whose rounding to float could differ
// from the extended result's: exact float midpoints, and values outside the
// normal float range (zero excepted). Cheap per step; judged once at the end.
struct SumWatch {
    __m256i midpoints = _mm256_setzero_si256();
    // The smallest nonzero magnitude seen, kept as the bits of |d| minus one
    // read as a double: zero turns into a NaN pattern, which min passes over.
    __m256d smallest = _mm256_set1_pd(1.0);
    __m256d largest = _mm256_setzero_pd();

    void step(__m256d d) {
        const __m256i bits = _mm256_castpd_si256(d);
        const __m256i low = _mm256_and_si256(bits, _mm256_set1_epi64x(0x1FFFFFFF));
        midpoints =
            _mm256_or_si256(midpoints, _mm256_cmpeq_epi64(low, _mm256_set1_epi64x(0x10000000)));
        const __m256i magnitude = _mm256_and_si256(bits, _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const __m256d below =
            _mm256_castsi256_pd(_mm256_sub_epi64(magnitude, _mm256_set1_epi64x(1)));
        smallest = _mm256_min_pd(below, smallest);
        largest = _mm256_max_pd(_mm256_castsi256_pd(magnitude), largest);
    }

    // True when no step may round differently from the extended one.
    bool proved() const {
        const __m256d tiny = _mm256_cmp_pd(smallest, _mm256_set1_pd(0x1p-126), _CMP_LT_OQ);
        const __m256d huge = _mm256_cmp_pd(largest, _mm256_set1_pd(0x1p127), _CMP_GE_OQ);
        const __m256i doubtful =
            _mm256_or_si256(midpoints, _mm256_castpd_si256(_mm256_or_pd(tiny, huge)));
        return _mm256_testz_si256(doubtful, doubtful);
    }
};

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c (the upper units), terms rows r in order.

// The negated sums of `chunks` x 4 columns from c0 on, into sums[c0...]; with
// `partial`, the last chunk has only `last_lanes` columns.
template <int chunks, bool partial>
void forward_chunks(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, SumWatch& watch) {
    const __m128i last_mask = lane_mask32(partial ? last_lanes : 4);
    __m256d accumulator[chunks];
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        accumulator[g] = _mm256_setzero_pd();
    if (partial) {
        // Unused lanes start at 1 and stay there (their weights read as 0), so
        // they never look doubtful.
        accumulator[chunks - 1] = _mm256_blendv_pd(_mm256_set1_pd(1.0), _mm256_setzero_pd(),
                                                   _mm256_castsi256_pd(lane_mask64(last_lanes)));
    }
    for (long r = 0; r < W.rows; ++r) {
        const float* row = W[r] + c0;
        const __m256d x = _mm256_set1_pd(lower[r]);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            const __m128 w = partial && g == chunks - 1 ? _mm_maskload_ps(row + 4 * g, last_mask)
                                                        : _mm_loadu_ps(row + 4 * g);
            const __m256d d = _mm256_fnmadd_pd(_mm256_cvtps_pd(w), x, accumulator[g]);
            watch.step(d);
            accumulator[g] = as_stored(d);
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g) {
        const __m128 stored = _mm256_cvtpd_ps(accumulator[g]);
        if (partial && g == chunks - 1) {
            _mm_maskstore_ps(sums + c0 + 4 * g, last_mask, stored);
        } else {
            _mm_storeu_ps(sums + c0 + 4 * g, stored);
        }
    }
}

constexpr int widest_group = 6;  // chunks of four lanes in flight, to hide each step's latency

// Runs `Kernel` over lanes first..last: whole groups of widest_group chunks,
// then what remains. True when every step was proved exact.
template <template <int, bool> class Kernel, class... Arguments>
bool over_lanes(long first, long last, Arguments&... arguments) {
    SumWatch watch;
    long start = first;
    for (; last - start + 1 >= 4 * widest_group; start += 4 * widest_group) {
        Kernel<widest_group, false>::run(start, 4, watch, arguments...);
    }
    const long rest = last - start + 1;
    const long last_lanes = rest % 4 == 0 ? 4 : rest % 4;
    const bool partial = rest % 4 != 0;
    switch ((rest + 3) / 4) {
#define SYMPROP_REST(n)                                                    \
    case n:                                                                \
        if (partial) {                                                     \
            Kernel<n, true>::run(start, last_lanes, watch, arguments...);  \
        } else {                                                           \
            Kernel<n, false>::run(start, last_lanes, watch, arguments...); \
        }                                                                  \
        break;
        SYMPROP_REST(1)
        SYMPROP_REST(2)
        SYMPROP_REST(3)
        SYMPROP_REST(4)
        SYMPROP_REST(5)
        SYMPROP_REST(6)
#undef SYMPROP_REST
        default:
            break;
    }
    return watch.proved();
}

template <int chunks, bool partial>
struct Forward {
    static void run(long start, long last_lanes, SumWatch& watch, const Table<float>& W,
                    const float* const& lower, float* const& sums) {
        forward_chunks<chunks, partial>(W, lower, start, last_lanes, sums, watch);
    }
};

// ---------------------------------------------------------------------------
// Backward sums: lanes are rows r (the lower units), terms columns c in order.
// Four rows by four columns are loaded at a time and transposed, so that each
// step has one column's weights for four rows in one register.

template <int chunks, bool partial>
void backward_chunks(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, SumWatch& watch) {
    const long count = 4 * (chunks - 1) + (partial ? last_lanes : 4);
    const float* rows[chunks][4];
    __m256d sum[chunks];
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g) {
        for (int q = 0; q < 4; ++q) {
            // Rows past the last repeat it: computed alike, never stored.
            const long r = 4 * g + q < count ? r0 + 4 * g + q : r0 + count - 1;
            rows[g][q] = W[r];
        }
        sum[g] = _mm256_setzero_pd();
    }
    const long whole_end = 1 + (W.columns - 1) / 4 * 4;
    for (long c = 1; c < W.columns; c += 4) {
        const bool whole = c < whole_end;
        const long terms = whole ? 4 : W.columns - c;
        const __m128i mask = lane_mask32(terms);
        __m256d delta[4];
        for (long t = 0; t < terms; ++t)
            delta[t] = _mm256_set1_pd(upper_delta[c + t]);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            __m128 column0 =
                whole ? _mm_loadu_ps(rows[g][0] + c) : _mm_maskload_ps(rows[g][0] + c, mask);
            __m128 column1 =
                whole ? _mm_loadu_ps(rows[g][1] + c) : _mm_maskload_ps(rows[g][1] + c, mask);
            __m128 column2 =
                whole ? _mm_loadu_ps(rows[g][2] + c) : _mm_maskload_ps(rows[g][2] + c, mask);
            __m128 column3 =
                whole ? _mm_loadu_ps(rows[g][3] + c) : _mm_maskload_ps(rows[g][3] + c, mask);
            _MM_TRANSPOSE4_PS(column0, column1, column2, column3);
            const __m128 columns[4] = {column0, column1, column2, column3};
            for (long t = 0; t < terms; ++t) {
                const __m256d d = _mm256_fmadd_pd(_mm256_cvtps_pd(columns[t]), delta[t], sum[g]);
                watch.step(d);
                sum[g] = as_stored(d);
            }
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g) {
        const __m128 stored = _mm256_cvtpd_ps(sum[g]);
        if (partial && g == chunks - 1) {
            _mm_maskstore_ps(sums + r0 + 4 * g, lane_mask32(last_lanes), stored);
        } else {
            _mm_storeu_ps(sums + r0 + 4 * g, stored);
        }
    }
}

template <int chunks, bool partial>
struct Backward {
    static void run(long start, long last_lanes, SumWatch& watch, const Table<float>& W,
                    const float* const& upper_delta, float* const& sums) {
        backward_chunks<chunks, partial>(W, upper_delta, start, last_lanes, sums, watch);
    }
};

// ---------------------------------------------------------------------------
// Updates: each weight on its own, four columns of a row at a time.

// Lanes of an update r = w + p whose rounding to float could differ from the
// extended result's (see the top of this file).
__m256i doubtful_update(__m256d r, __m256d p) {
    const __m256d magnitude_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d magnitude = _mm256_and_pd(r, magnitude_mask);
    // Half the float spacing in r's binade, 2^(exponent - 24).
    const __m256d binade =
        _mm256_and_pd(r, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000)));
    const __m256d half_spacing = _mm256_mul_pd(binade, _mm256_set1_pd(0x1p-24));
    const __m256d off_float = _mm256_and_pd(_mm256_sub_pd(r, as_stored(r)), magnitude_mask);
    const __m256d to_midpoint = _mm256_sub_pd(half_spacing, off_float);
    const __m256d bound = _mm256_mul_pd(_mm256_add_pd(_mm256_and_pd(p, magnitude_mask), magnitude),
                                        _mm256_set1_pd(0x1p-52));
    const __m256d near_midpoint = _mm256_cmp_pd(to_midpoint, bound, _CMP_LE_OQ);
    // A bound beyond half of half the spacing could reach the next binade down.
    const __m256d cancellation =
        _mm256_cmp_pd(bound, _mm256_mul_pd(half_spacing, _mm256_set1_pd(0.5)), _CMP_GE_OQ);
    const __m256d outside =
        _mm256_or_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p-126), _CMP_LT_OQ),
                     _mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p127), _CMP_NLT_UQ));
    return _mm256_castpd_si256(_mm256_or_pd(_mm256_or_pd(near_midpoint, cancellation), outside));
}

}  // namespace

void layer_fast(const Table<float>& W, const float* lower, float* upper, float* sums,
                long& fallbacks) {
    if (!over_lanes<Forward>(1, W.columns - 1, W, lower, sums)) {
        ++fallbacks;
        layer_plain(W, lower, upper);
        return;
    }
    for (long c = 1; c < W.columns; ++c)
        upper[c] = sigmoid_of_negated(sums[c]);
}

void back_sums_fast(const Table<float>& W, const float* upper_delta, const float* lower,
                    float* lower_delta, float* sums, long& fallbacks) {
    if (!over_lanes<Backward>(1, W.rows - 1, W, upper_delta, sums)) {
        ++fallbacks;
        back_sums_plain(W, upper_delta, lower, lower_delta);
        return;
    }
    for (long r = 1; r < W.rows; ++r)
        lower_delta[r] = delta_of(lower[r], sums[r]);
}

void update_fast(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                 double* scaled, long& fallbacks) {
    // delta x eta is exact in double.
    for (long c = 1; c < W.columns; ++c)
        scaled[c] = static_cast<double>(upper_delta[c]) * eta;
    const long full_end = 1 + (W.columns - 1) / 4 * 4;  // columns 1..full_end-1 in whole chunks
    for (long r = 0; r < W.rows; ++r) {
        float* row = W[r];
        const __m256d a = _mm256_set1_pd(lower[r]);
        for (long c = 1; c < full_end; c += 4) {
            const __m256d p = _mm256_mul_pd(_mm256_loadu_pd(scaled + c), a);
            const __m256d updated = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(row + c)), p);
            const __m256i doubtful = doubtful_update(updated, p);
            if (!any(doubtful)) {
                _mm_storeu_ps(row + c, _mm256_cvtpd_ps(updated));
                continue;
            }
            alignas(32) std::int64_t lane_doubtful[4];
            alignas(16) float lane_stored[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lane_doubtful), doubtful);
            _mm_store_ps(lane_stored, _mm256_cvtpd_ps(updated));
            for (int t = 0; t < 4; ++t) {
                if (lane_doubtful[t] != 0) {
                    ++fallbacks;
                    row[c + t] = updated_weight(row[c + t], upper_delta[c + t], eta, lower[r]);
                } else {
                    row[c + t] = lane_stored[t];
                }
            }
        }
        // The last few columns, too few for a chunk: plainly.
        for (long c = full_end; c < W.columns; ++c) {
            row[c] = updated_weight(row[c], upper_delta[c], eta, lower[r]);
        }
    }
}
