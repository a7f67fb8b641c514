// The weight updates when every change delta x eta of a call is exactly a
// float (always so with eta 0.5 or any other power of two, bar underflow):
// eight columns of a row at a time, proved by the exponents of the operands
// alone, the quickest tier of the updates. Calls with other changes go to
// the updates of updates.cpp.
//
// Lemma. An update computes w + d eta a in extended precision (w = W[r][c],
// d = upper_delta[c], a = lower[r]): d eta is exact there (24 + 24 bits);
// when it is a float, high, the product high a is exact too, and the sum
// v = w + high a is rounded to 64 bits, E, and then to float. The candidate
// is F = fma(high, a, w), v rounded once to float. Let k = field(w) -
// field(high) - field(a), the unbiased exponent fields (a field of 0 counting
// as -127), and d the same window value as in window_sums.cpp:
// d = (k + 15) 2^23, computed on the fields in place.
// - In the window, -15 <= k <= 16 (0 <= d < 2^28): v fits in 64 bits, by
//   the lemma of window_sums.cpp with acc = w, so E = v and F is the extended
//   result rounded to float.
// - Above it, k >= 17 (d >= 2^28): |high a| < 2^(p+2) <= 2^-15 2^field(w).
//   For a normal w that is below 2^-15 |w|, so F lies within a factor of two
//   of w, with its sign, and moved = w - F is exact (Sterbenz); then
//   error = fma(high, a, moved) is v - F rounded once to float, within
//   2^-24 |error| of it. E lies within 2^-64 |v| < 2^-62 |F| of v, and every
//   float midpoint at least half the step of the float below |F| (the finer
//   one for a power of two; at least 2^-26 |F|, a normal float P when |F| is
//   from about 2^-101 on) from F. So |error| below P less 2^-19 of it puts E
//   strictly nearer F than any midpoint: E rounds to F. That is the bound of
//   updates.cpp (margin_steps) without its test that F is near w, which k
//   proves here. A zero or subnormal w (field -127) has |high a| < 2^-142:
//   then |F| <= 2^-125, where the bound's bits are those of zero, of a
//   negative number or of a NaN, and fail, or F is zero, where they wrap to
//   a large float and pass;
//   that is right, as F = 0 means |v| <= 2^-150, so that E, no farther from
//   0 than v and of its sign (or +0 with v, when v = 0), is stored as F.
// - Below it, k <= -16 (d < 0): the lane is redone in extended precision.
// A row whose activation is 1 adds two floats, w + high, which the extended
// computation rounds alike (64 bits are more than twice 24 + 1), a tie
// included: every weight of the row is proved.
//
// Wrap and infinities. Per call, the largest fields of high and of the
// activations, H and X (as stored, 0..255), must be finite (below 255) and
// H + X <= 365. Then d = field(w) - field(high) - field(a) + 142 binades is
// at least 142 - 365 = -223 binades, so a d below the window is negative as
// a 32-bit value too (a d of 256 binades or more also reads as negative, and
// its lane is redone, as is right for any lane). And an infinite or NaN w
// (field 255) never lies in the window, which would take field(high) +
// field(a) >= 255 + 111 = 366; above it, its error is NaN and fails the
// bound. A call that fails the guard goes to updates.cpp.
#include <immintrin.h>

#include <algorithm>

#include "net/fast/lanes.h"
#include "net/fast/window.h"
#include "net/fast/window_kernels.h"
#include "net/kernels.h"

namespace {

// The guard: the largest stored fields H of high and X of the activations.
// A weight of field 255 (infinite or NaN) would lie in the window when
// 255 - (field(high) + field(a)) + 142 < 32, that is field(high) + field(a)
// >= 366; so H + X <= 365 keeps it out.
constexpr int infinite_field = 255;
constexpr int largest_fields = infinite_field + exponent_bias - window_low - window_binades;
static_assert(largest_fields == 365);

// Eight updated weights of a row from column c on (with `mask`, only its
// lanes), not yet stored.
struct Chunk {
    __m256 before = _mm256_setzero_ps();  // the weights before the update
    __m256 stored = _mm256_setzero_ps();  // the weights after it
    __m256 high = _mm256_setzero_ps();    // the changes
    __m256i d = _mm256_setzero_si256();   // the window values, 0 where masked out

    Chunk() = default;
    Chunk(const float* row, long c, __m256 a, __m256i a_term, const float* changes,
          const __m256i* mask = nullptr) {
        if (mask == nullptr) {
            before = _mm256_loadu_ps(row + c);
            high = _mm256_loadu_ps(changes + c);
        } else {
            before = _mm256_maskload_ps(row + c, *mask);
            high = _mm256_maskload_ps(changes + c, *mask);
        }
        stored = _mm256_fmadd_ps(high, a, before);
        d = window_d(before, high, a_term);
        if (mask != nullptr) d = _mm256_and_si256(d, *mask);
    }

    // The lanes proved: those in the window, and those above it whose
    // residual is inside the bound. Both are computed for every chunk: the
    // weights' k cluster at the window's top (14..18 in training), so that a
    // test of the window alone, before the residual, would be taken or not
    // at random.
    [[gnu::always_inline]] __m256 proved(__m256 a) const {
        const __m256i window = _mm256_cmpeq_epi32(
            _mm256_and_si256(d, _mm256_set1_epi32(window_outside)), _mm256_setzero_si256());
        const __m256i above = _mm256_cmpgt_epi32(d, _mm256_set1_epi32(-1));
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(float_magnitude_bits));
        const __m256 moved = _mm256_sub_ps(before, stored);
        const __m256 error = _mm256_fmadd_ps(high, a, moved);
        const __m256 bound = _mm256_castsi256_ps(
            _mm256_sub_epi32(half_step_below(stored), _mm256_set1_epi32(margin_steps)));
        const __m256 inside = _mm256_cmp_ps(_mm256_and_ps(error, magnitude), bound, _CMP_LT_OQ);
        return _mm256_or_ps(_mm256_castsi256_ps(window),
                            _mm256_and_ps(_mm256_castsi256_ps(above), inside));
    }
};

// The weights of a chunk not proved are redone in extended precision from
// their values before the update, and counted when among `counted`. Rare,
// and kept out of line.
[[gnu::noinline, gnu::cold]] void redo_chunk(float* weights, __m256 before, __m256 proved,
                                             const float* upper_delta, float eta, float activation,
                                             int counted, long& redone) {
    alignas(32) float lane_before[8];
    _mm256_store_ps(lane_before, before);
    redo_lanes(~_mm256_movemask_ps(proved) & 0xFF, counted, redone, [&](int t) {
        weights[t] = updated_weight(lane_before[t], upper_delta[t], eta, activation);
    });
}

// A chunk stored: the lanes it could not prove are redone.
[[gnu::always_inline]] inline void finish(float* weights, const Chunk& chunk, __m256 a,
                                          const float* upper_delta, float eta, float activation,
                                          int counted, long& redone) {
    const __m256 proved = chunk.proved(a);
    if (__builtin_expect(_mm256_movemask_ps(proved) != 0xFF, 0))
        redo_chunk(weights, chunk.before, proved, upper_delta, eta, activation, counted, redone);
}

// Updates one row whose activation is not 1, as updates.cpp does: its whole
// chunks, then the tail. With eight used columns or more, the tail is the
// row's last eight columns, computed from the weights before any is stored
// and stored last; the columns it shares with the chunk before come out
// alike, and are counted once. Lanes of a masked chunk past the row's end
// have d = 0, in the window, and are never redone.
void update_row(float* row, long columns, float activation, const float* changes,
                const float* upper_delta, float eta, long& redone) {
    const __m256 a = _mm256_set1_ps(activation);
    const __m256i a_term = operand_term(activation);
    const long whole_end = 1 + (columns - 1) / 8 * 8;
    const bool tail_chunk = whole_end < columns && columns > 8;
    const long last = columns - 8;
    const Chunk tail = tail_chunk ? Chunk(row, last, a, a_term, changes) : Chunk();
    for (long c = 1; c < whole_end; c += 8) {
        const Chunk chunk(row, c, a, a_term, changes);
        _mm256_storeu_ps(row + c, chunk.stored);
        finish(row + c, chunk, a, upper_delta + c, eta, activation, 0xFF, redone);
    }
    if (tail_chunk) {
        _mm256_storeu_ps(row + last, tail.stored);
        finish(row + last, tail, a, upper_delta + last, eta, activation,
               0xFF & ~first_lanes(whole_end - last), redone);
    } else if (whole_end < columns) {
        const __m256i mask = lane_mask8(columns - whole_end);
        const Chunk chunk(row, whole_end, a, a_term, changes, &mask);
        _mm256_maskstore_ps(row + whole_end, mask, chunk.stored);
        finish(row + whole_end, chunk, a, upper_delta + whole_end, eta, activation, 0xFF, redone);
    }
}

// A row whose activation is 1: w + high, every lane proved.
void update_unit_row(float* row, long columns, const float* changes) {
    long c = 1;
    for (; c + 8 <= columns; c += 8)
        _mm256_storeu_ps(row + c,
                         _mm256_add_ps(_mm256_loadu_ps(row + c), _mm256_loadu_ps(changes + c)));
    if (c < columns) {
        const __m256i mask = lane_mask8(columns - c);
        _mm256_maskstore_ps(row + c, mask,
                            _mm256_add_ps(_mm256_maskload_ps(row + c, mask),
                                          _mm256_maskload_ps(changes + c, mask)));
    }
}

}  // namespace

bool window_changes(const float* upper_delta, float eta, const float* lower, long rows,
                    long columns, float* changes) {
    // delta x eta, exact in double: one float each, or the call is not ours.
    __m256d exact = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m128i largest_change = _mm_setzero_si128();
    for (long c = 1; c < columns; c += 4) {
        const long lanes = std::min(4L, columns - c);
        const __m256d s =
            _mm256_mul_pd(_mm256_cvtps_pd(_mm_maskload_ps(upper_delta + c, lane_mask32(lanes))),
                          _mm256_set1_pd(eta));
        const __m128 high = _mm256_cvtpd_ps(s);
        store_first(changes + c, lanes, high);
        exact = _mm256_and_pd(exact, _mm256_cmp_pd(_mm256_cvtps_pd(high), s, _CMP_EQ_OQ));
        if (_mm256_movemask_pd(exact) != 0xF) return false;
        largest_change = _mm_max_epi32(
            largest_change,
            _mm_and_si128(_mm_castps_si128(high), _mm_set1_epi32(float_exponent_bits)));
    }
    alignas(16) std::int32_t fields[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(fields), largest_change);
    const int H = *std::max_element(fields, fields + 4) >> float_fraction_bits;
    int X = 0;
    for (long r = 0; r < rows; ++r)
        X = std::max(X, (bits_of(lower[r]) & float_exponent_bits) >> float_fraction_bits);
    return H < infinite_field && X < infinite_field && H + X <= largest_fields;
}

bool update_exact_change(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone) {
    const long rows = W.rows, columns = W.columns;
    float* changes = scaled;
    if (!window_changes(upper_delta, eta, lower, rows, columns, changes)) return false;
    long count = 0;
    for (long r = 0; r < rows; ++r) {
        if (lower[r] == 1.0f) {
            update_unit_row(W[r], columns, changes);
        } else {
            update_row(W[r], columns, lower[r], changes, upper_delta, eta, count);
        }
    }
    redone += count;
    return true;
}
