// The forward and backward sums in double-precision lanes, four units at a
// time: the tier for the sums whose steps the single-precision lanes could
// not prove.
//
// Lemma. A step takes the accumulator and float operands w and x and computes
// d = fma(-/+w, x, accumulator) in double. w x is exact in double (24 + 24
// bits), so d and the extended result E are the exact value e rounded once,
// to 53 and to 64 bits. Rounding d or E on to float gives the float nearest e
// unless d (or E) is exactly a float midpoint; and since a midpoint has 25
// bits, E can only be one when d is one. So the two agree whenever d is not a
// float midpoint, which near_float_midpoint<0> detects with two integer
// operations. The midpoint test holds within the normal float range: a sum
// that leaves it (below 2^-126 but not zero, or from 2^127 on, where the float
// grid changes) is doubtful too; zero is exact.
//
// A sum kernel runs a quick pass that only notes midpoints; when it noted any
// (exact steps on short numbers such as 0.5 land on midpoints often), a
// careful pass runs the kernel again and redoes each such lane in extended
// precision. A sum that leaves the normal float range makes the whole kernel
// fail, to be run again plainly; the inputs of a sum are not changed here, so
// either pass can start over.
#include <immintrin.h>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/kernels.h"

namespace {

// Rounds four doubles to float and widens them again: the stored value.
__m256d as_stored(__m256d d) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(d));
}

// Veltkamp's splitting factor 2^s + 1 for keeping 53 - s = 24 significant
// bits of a double: s is the 29 bits below a float's last place.
constexpr double veltkamp_factor = 0x1p29 + 1;
static_assert(veltkamp_factor == (1LL << bits_below_float) + 1);

// Rounds four doubles to 24 significant bits by Veltkamp's splitting: the
// nearest such number, in double arithmetic only (quicker than converting to
// float and back). It equals the stored float for every value in the normal
// float range that is not a float midpoint, the only values the kernels keep;
// the others are redone or rejected.
__m256d to_float_precision(__m256d d) {
    const __m256d scaled = _mm256_mul_pd(d, _mm256_set1_pd(veltkamp_factor));
    return _mm256_sub_pd(scaled, _mm256_sub_pd(scaled, d));
}

// Watches the steps of a sum for values outside the normal float range
// (below 2^-126 but not zero, or from 2^127 on), where the float grid changes
// and the midpoint test does not hold. Cheap per step; judged once at
// the end, when a doubtful kernel is run again plainly.
struct SumWatch {
    // The smallest nonzero magnitude seen, kept as the bits of |d| minus one
    // read as a double: zero turns into a NaN pattern, which min passes over.
    __m256d smallest = _mm256_set1_pd(1.0);
    __m256d largest = _mm256_setzero_pd();
    __m256i midpoints = _mm256_setzero_si256();  // lanes that met a midpoint (quick pass)
    long redone = 0;                             // midpoint lanes redone (careful pass)

    void step(__m256d d) {
        const __m256i magnitude =
            _mm256_and_si256(_mm256_castpd_si256(d), _mm256_set1_epi64x(double_magnitude_bits));
        const __m256d below =
            _mm256_castsi256_pd(_mm256_sub_epi64(magnitude, _mm256_set1_epi64x(1)));
        smallest = _mm256_min_pd(below, smallest);
        largest = _mm256_max_pd(_mm256_castsi256_pd(magnitude), largest);
    }

    // True when every value stayed within the normal float range.
    bool in_range() const {
        const __m256d tiny =
            _mm256_cmp_pd(smallest, _mm256_set1_pd(smallest_normal_float), _CMP_LT_OQ);
        const __m256d huge = _mm256_cmp_pd(largest, _mm256_set1_pd(float_range_end), _CMP_GE_OQ);
        const __m256d doubtful = _mm256_or_pd(tiny, huge);
        return _mm256_testz_pd(doubtful, doubtful);
    }
};

// The lanes of a sum step on a float midpoint, redone in extended precision
// and counted in `redone` when they are among `real_lanes`. Rare, and kept
// out of line so that the loops around it stay in registers.
template <bool negated>
[[gnu::noinline, gnu::cold]] __m256d redo_midpoints(__m256d d, __m256i midpoints,
                                                    __m256d accumulator, __m256d w, __m256d x,
                                                    int real_lanes, long& redone) {
    alignas(32) double lanes[4], before[4], ws[4], xs[4];
    _mm256_store_pd(lanes, as_stored(d));
    _mm256_store_pd(before, accumulator);
    _mm256_store_pd(ws, w);
    _mm256_store_pd(xs, x);
    redo_lanes(_mm256_movemask_pd(_mm256_castsi256_pd(midpoints)), real_lanes, redone, [&](int t) {
        const float a = static_cast<float>(before[t]);
        const float wt = static_cast<float>(ws[t]);
        const float xt = static_cast<float>(xs[t]);
        lanes[t] = negated ? sum_less(a, wt, xt) : sum_plus(a, wt, xt);
    });
    return _mm256_load_pd(lanes);
}

// One step of four sums, accumulator -/+ w * x, rounded to float. The quick
// pass only notes lanes that land on a float midpoint; the careful pass, run
// when the quick one noted any, redoes such lanes in extended precision,
// counting those among `real_lanes` (the others are filler).
template <bool negated, bool careful>
inline __m256d sum_step(__m256d accumulator, __m256d w, __m256d x, int real_lanes,
                        SumWatch& watch) {
    const __m256d d =
        negated ? _mm256_fnmadd_pd(w, x, accumulator) : _mm256_fmadd_pd(w, x, accumulator);
    watch.step(d);
    const __m256i midpoints = near_float_midpoint<0>(d);
    if (!careful) {
        watch.midpoints = _mm256_or_si256(watch.midpoints, midpoints);
        return to_float_precision(d);
    }
    if (_mm256_testz_si256(midpoints, midpoints)) return to_float_precision(d);
    return redo_midpoints<negated>(d, midpoints, accumulator, w, x, real_lanes, watch.redone);
}

// ---------------------------------------------------------------------------
// Forward sums: lanes are columns c (the upper units), terms rows r in order.

// The negated sums of `chunks` x 4 columns from c0 on, into sums[c0...]; with
// `partial`, the last chunk has only `last_lanes` columns.
template <int chunks, bool partial, bool careful>
void forward_chunks(const Table<float>& W, const float* lower, long c0, long last_lanes,
                    float* sums, SumWatch& watch) {
    const __m128i last_mask = lane_mask32(partial ? last_lanes : 4);
    const int last_real = partial ? first_lanes(last_lanes) : first_lanes(4);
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
            accumulator[g] =
                sum_step<true, careful>(accumulator[g], _mm256_cvtps_pd(w), x,
                                        g == chunks - 1 ? last_real : first_lanes(4), watch);
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        store_first(sums + c0 + 4 * g, partial && g == chunks - 1 ? last_lanes : 4,
                    _mm256_cvtpd_ps(accumulator[g]));
}

template <bool careful>
struct ForwardChunks {
    const Table<float>& W;
    const float* lower;
    float* sums;
    SumWatch& watch;

    template <int chunks, bool partial>
    void run(long start, long last_lanes) {
        forward_chunks<chunks, partial, careful>(W, lower, start, last_lanes, sums, watch);
    }
};

// ---------------------------------------------------------------------------
// Backward sums: lanes are rows r (the lower units), terms columns c in order.
// Four rows by four columns are loaded at a time and transposed, so that each
// step has one column's weights for four rows in one register.

template <int chunks, bool partial, bool careful>
void backward_chunks(const Table<float>& W, const float* upper_delta, long r0, long last_lanes,
                     float* sums, SumWatch& watch) {
    const long count = 4 * (chunks - 1) + (partial ? last_lanes : 4);
    const float* const first_row = W[r0];
    const long stride = W.columns;
    // Row q of chunk g; rows past the last repeat it: computed alike, never
    // stored, and not counted when redone.
    const int last_real = partial ? first_lanes(last_lanes) : first_lanes(4);
    const auto real = [&](int g) { return g == chunks - 1 ? last_real : first_lanes(4); };
    const auto row = [&](int g, int q) {
        const long r = 4 * g + q;
        return first_row + (!partial || r < count ? r : count - 1) * stride;
    };
    __m256d sum[chunks];
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        sum[g] = _mm256_setzero_pd();
    // Whole groups of four columns.
    const long whole_end = 1 + (W.columns - 1) / 4 * 4;
    for (long c = 1; c < whole_end; c += 4) {
        __m256d delta[4];
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t)
            delta[t] = _mm256_set1_pd(upper_delta[c + t]);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            __m128 column0 = _mm_loadu_ps(row(g, 0) + c);
            __m128 column1 = _mm_loadu_ps(row(g, 1) + c);
            __m128 column2 = _mm_loadu_ps(row(g, 2) + c);
            __m128 column3 = _mm_loadu_ps(row(g, 3) + c);
            _MM_TRANSPOSE4_PS(column0, column1, column2, column3);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column0), delta[0], real(g),
                                              watch);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column1), delta[1], real(g),
                                              watch);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column2), delta[2], real(g),
                                              watch);
            sum[g] = sum_step<false, careful>(sum[g], _mm256_cvtps_pd(column3), delta[3], real(g),
                                              watch);
        }
    }
    // The last one to three columns.
    if (whole_end < W.columns) {
        const long c = whole_end;
        const long terms = W.columns - c;
        const __m128i mask = lane_mask32(terms);
#pragma GCC unroll 8
        for (int g = 0; g < chunks; ++g) {
            __m128 column0 = _mm_maskload_ps(row(g, 0) + c, mask);
            __m128 column1 = _mm_maskload_ps(row(g, 1) + c, mask);
            __m128 column2 = _mm_maskload_ps(row(g, 2) + c, mask);
            __m128 column3 = _mm_maskload_ps(row(g, 3) + c, mask);
            _MM_TRANSPOSE4_PS(column0, column1, column2, column3);
            const __m128 columns[3] = {column0, column1, column2};
            for (long t = 0; t < terms; ++t) {
                sum[g] =
                    sum_step<false, careful>(sum[g], _mm256_cvtps_pd(columns[t]),
                                             _mm256_set1_pd(upper_delta[c + t]), real(g), watch);
            }
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < chunks; ++g)
        store_first(sums + r0 + 4 * g, partial && g == chunks - 1 ? last_lanes : 4,
                    _mm256_cvtpd_ps(sum[g]));
}

template <bool careful>
struct BackwardChunks {
    const Table<float>& W;
    const float* upper_delta;
    float* sums;
    SumWatch& watch;

    template <int chunks, bool partial>
    void run(long start, long last_lanes) {
        backward_chunks<chunks, partial, careful>(W, upper_delta, start, last_lanes, sums, watch);
    }
};

// ---------------------------------------------------------------------------
// The two passes

// Four lanes to a chunk; as many chunks at a time as keep the registers from
// spilling while hiding each step's latency.
constexpr int chunk_lanes = 4;
constexpr int widest_forward = 6;
constexpr int widest_backward = 4;

// A sum kernel over lanes 1..last: the quick pass, then the careful one when
// a lane met a midpoint. False when a value left the normal float range.
template <int widest, template <bool> class Chunks, class... Arguments>
bool two_passes(long last, long& redone, const Arguments&... arguments) {
    SumWatch quick;
    Chunks<false> quick_pass{arguments..., quick};
    over_lanes<chunk_lanes, widest>(1, last, quick_pass);
    if (!quick.in_range()) return false;
    if (_mm256_testz_si256(quick.midpoints, quick.midpoints)) return true;
    SumWatch careful;
    Chunks<true> careful_pass{arguments..., careful};
    over_lanes<chunk_lanes, widest>(1, last, careful_pass);
    redone += careful.redone;
    return true;
}

}  // namespace

bool forward_sums_double(const Table<float>& W, const float* lower, float* sums, long& redone) {
    return two_passes<widest_forward, ForwardChunks>(W.columns - 1, redone, W, lower, sums);
}

bool backward_sums_double(const Table<float>& W, const float* upper_delta, float* sums,
                          long& redone) {
    return two_passes<widest_backward, BackwardChunks>(W.rows - 1, redone, W, upper_delta, sums);
}
