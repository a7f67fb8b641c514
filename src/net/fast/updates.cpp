// The weight updates in single-precision lanes, eight columns of a row at a
// time, each weight on its own.
//
// Lemma. An update w + d eta a (w = W[r][c], d = upper_delta[c], a = lower[r])
// runs as follows. s = d eta is exact in double and split into two floats,
// s = high + low (exact, checked per column: only below the normal float
// range can the two miss a bit). stored = fma(high, a, w) is the candidate F;
// it is proved to be the float nearest the extended result E by bounding the
// distance of the exact value v = w + s a from F:
// - With F within a factor of two of w and of the same sign (`near`), moved =
//   w - F is exact, and error = fma(low, a, fma(high, a, moved)) is v - F up
//   to 2^-47 |F| (the inner rounding, on a value below F's step) and
//   2^-24 |error|.
// - E lies within (|s a| + |v|) 2^-64 of v; as |s a| <= |v| + |w|, nearly
//   3 |F| at most, that is less than 2^-61.9 |F|.
// - Every float midpoint lies at least half a step from F, the step being
//   that of the float below |F| (the finer one for a power of two), at least
//   2^-26 |F|.
// So |error| below that half step less 2^-19 of it (`inside`) puts E strictly
// nearer F than any midpoint: E rounds to F. The half step must be a normal
// float (|F| from about 2^-101 on); smaller weights, and every weight whose
// lanes fail, are redone in extended precision.
//
// With an activation of 1 and a change that is one float (low = 0), the
// update is a single float addition w + high, which the extended computation
// rounds alike (64 bits are more than twice 24 + 1), a tie included.
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lane_kernels.h"
#include "net/fast/lanes.h"
#include "net/kernels.h"

namespace {

// The margin below the half step (margin_steps) and the test of w - F
// (apart_shift): lanes.h.

// Eight updated weights of a row from column c on (with `mask`, only its
// lanes), not yet stored. `unit_activation`: the row's activation is 1.
template <bool unit_activation>
struct UpdatedWeights {
    __m256 before = _mm256_setzero_ps();  // the weights before the update
    __m256 stored = _mm256_setzero_ps();  // the weights after it
    __m256 proved = _mm256_setzero_ps();  // lanes proved equal to the extended result

    UpdatedWeights() = default;
    UpdatedWeights(const float* row, long c, __m256 a, const Split& split,
                   const __m256i* mask = nullptr) {
        __m256 s, s_low;
        if (mask == nullptr) {
            before = _mm256_loadu_ps(row + c);
            s = _mm256_loadu_ps(split.high + c);
            s_low = _mm256_loadu_ps(split.low + c);
        } else {
            before = _mm256_maskload_ps(row + c, *mask);
            s = _mm256_maskload_ps(split.high + c, *mask);
            s_low = _mm256_maskload_ps(split.low + c, *mask);
        }
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(float_magnitude_bits));
        stored = _mm256_fmadd_ps(s, a, before);
        // The rounding error of `stored` against w + (high + low) a.
        const __m256 moved = _mm256_sub_ps(before, stored);
        const __m256 error = _mm256_fmadd_ps(s_low, a, _mm256_fmadd_ps(s, a, moved));
        // Half the step of the float below |F|, shortened by 2^-19 of it;
        // zero or negative, so failing, when that is not a normal float.
        const __m256 bound = _mm256_castsi256_ps(
            _mm256_sub_epi32(half_step_below(stored), _mm256_set1_epi32(margin_steps)));
        const __m256 inside = _mm256_cmp_ps(_mm256_and_ps(error, magnitude), bound, _CMP_LT_OQ);
        // w - F is exact when F lies within a factor of two of w, with the
        // same sign (see apart_shift). A normal bound above keeps both
        // normal, where doubling adds exactly one binade to the bits.
        const __m256i apart = _mm256_add_epi32(
            _mm256_sub_epi32(_mm256_castps_si256(stored), _mm256_castps_si256(before)),
            _mm256_set1_epi32(float_binade));
        const __m256 near = _mm256_castsi256_ps(
            _mm256_cmpeq_epi32(_mm256_srli_epi32(apart, apart_shift), _mm256_setzero_si256()));
        proved = _mm256_and_ps(inside, near);
        // An activation of 1 and a change of one float: the lemma's last case.
        if (unit_activation)
            proved = _mm256_or_ps(proved, _mm256_cmp_ps(s_low, _mm256_setzero_ps(), _CMP_EQ_OQ));
        if (mask != nullptr)
            proved = _mm256_or_ps(
                proved, _mm256_castsi256_ps(_mm256_xor_si256(*mask, _mm256_set1_epi32(-1))));
    }

    bool all_proved() const {
        return _mm256_testc_ps(proved, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    }
};

// The eight lanes of a chunk.
constexpr int all_lanes = first_lanes(8);

// The weights of a chunk not proved are redone in extended precision from
// their values before the update, and counted when among `counted`. Rare,
// and kept out of line.
[[gnu::noinline, gnu::cold]] void redo_updates(float* weights, __m256 before, __m256 proved,
                                               const float* upper_delta, float eta,
                                               float activation, int counted, long& redone) {
    alignas(32) float lane_before[8];
    _mm256_store_ps(lane_before, before);
    redo_lanes(~_mm256_movemask_ps(proved) & all_lanes, counted, redone, [&](int t) {
        weights[t] = updated_weight(lane_before[t], upper_delta[t], eta, activation);
    });
}

// Updates one row: its whole chunks, then the tail. With eight used columns
// or more, the tail is the row's last eight columns, computed from the
// weights before any is stored and stored last; the columns it shares with
// the chunk before come out alike, and are counted once.
template <bool unit_activation>
[[gnu::always_inline]] inline void update_row(float* row, long columns, float activation,
                                              const Split& split, const float* upper_delta,
                                              float eta, long& redone) {
    using Chunk = UpdatedWeights<unit_activation>;
    const __m256 a = _mm256_set1_ps(activation);
    const long whole_end = 1 + (columns - 1) / 8 * 8;
    const bool tail_chunk = whole_end < columns && columns > 8;
    const long last = columns - 8;
    const Chunk tail = tail_chunk ? Chunk(row, last, a, split) : Chunk();
    for (long c = 1; c < whole_end; c += 8) {
        const Chunk chunk(row, c, a, split);
        _mm256_storeu_ps(row + c, chunk.stored);
        if (__builtin_expect(!chunk.all_proved(), 0))
            redo_updates(row + c, chunk.before, chunk.proved, upper_delta + c, eta, activation,
                         all_lanes, redone);
    }
    if (tail_chunk) {
        _mm256_storeu_ps(row + last, tail.stored);
        if (__builtin_expect(!tail.all_proved(), 0))
            redo_updates(row + last, tail.before, tail.proved, upper_delta + last, eta, activation,
                         all_lanes & ~first_lanes(whole_end - last), redone);
    } else if (whole_end < columns) {
        const __m256i mask = lane_mask8(columns - whole_end);
        const Chunk chunk(row, whole_end, a, split, &mask);
        _mm256_maskstore_ps(row + whole_end, mask, chunk.stored);
        if (__builtin_expect(!chunk.all_proved(), 0))
            redo_updates(row + whole_end, chunk.before, chunk.proved, upper_delta + whole_end, eta,
                         activation, all_lanes, redone);
    }
}

}  // namespace

bool update_lanes(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                  float* scaled, long& redone) {
    // Locals, so that the counters cannot alias the sizes for the compiler.
    const long rows = W.rows, columns = W.columns;
    const Split split{scaled, scaled + columns};
    if (!split_changes(upper_delta, eta, columns, split)) return false;
    long count = 0;
    for (long r = 0; r < rows; ++r) {
        if (lower[r] == 1.0f) {
            update_row<true>(W[r], columns, lower[r], split, upper_delta, eta, count);
        } else {
            update_row<false>(W[r], columns, lower[r], split, upper_delta, eta, count);
        }
    }
    redone += count;
    return true;
}

bool split_changes(const float* upper_delta, float eta, long columns, const Split& split) {
    // delta x eta, exact in double, as the sum of two floats. Lanes past the
    // last column read a delta of 0, which splits exactly.
    __m256d exact = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (long c = 1; c < columns; c += 4) {
        const long lanes = std::min(4L, columns - c);
        const __m256d s =
            _mm256_mul_pd(_mm256_cvtps_pd(_mm_maskload_ps(upper_delta + c, lane_mask32(lanes))),
                          _mm256_set1_pd(eta));
        const __m128 high = _mm256_cvtpd_ps(s);
        const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtps_pd(high)));
        store_first(split.high + c, lanes, high);
        store_first(split.low + c, lanes, low);
        // Only below the normal float range can the two miss a bit.
        exact = _mm256_and_pd(
            exact, _mm256_cmp_pd(_mm256_add_pd(_mm256_cvtps_pd(high), _mm256_cvtps_pd(low)), s,
                                 _CMP_EQ_OQ));
    }
    if (_mm256_movemask_pd(exact) != first_lanes(4)) return false;
    return true;
}
