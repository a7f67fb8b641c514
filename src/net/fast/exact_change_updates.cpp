// The weight updates when every change delta x eta of a call is exactly a
// float (always so with eta 0.5 or any other power of two, bar underflow):
// a vector of columns of a row at a time, proved by the exponents of the
// operands alone, the quickest tier of the updates; one source for every
// target the fast kernels are compiled for. Calls with other changes go to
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
//
// The lane count. Each lane is one weight, and nothing above depends on how
// many lanes a vector has (the target's N, known on SVE only at run time).
// N shapes only a row, as in updates.cpp: with N used columns or more, its
// whole chunks of N columns from column 1, then a chunk of its last N
// columns, computed from the weights before any chunk is stored and stored
// last (the columns it shares with the chunk before come out alike, and are
// counted once), a row whose activation is 1 in whole chunks and a partial
// one; with fewer, one chunk of them alone (load_first, store_first), whose
// other lanes are neither loaded nor stored nor redone. The changes are made
// in double lanes, N / 2 of them, the last group partial in the same way.
// On AVX-512 alone the tests of the
// window and of the bound are written in its own instructions (see
// proved_lanes): the same tests, on the same values.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/exact_change_updates.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "base/table.h"
#include "net/fast/lanes-inl.h"
#include "net/fast/updated_chunks-inl.h"
#include "net/fast/window-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// The guard: the largest stored fields H of high and X of the activations.
// A weight of field 255 (infinite or NaN) would lie in the window when
// 255 - (field(high) + field(a)) + 142 < 32, that is field(high) + field(a)
// >= 366; so H + X <= 365 keeps it out.
constexpr int infinite_field = 255;
constexpr int largest_fields = infinite_field + exponent_bias - window_low - window_binades;
static_assert(largest_fields == 365);

// changes[c] = upper_delta[c] x eta for c = 1..columns-1, true when each is
// exactly a float and the largest fields of the changes and of
// lower[0..rows-1] pass the guard.
bool window_changes(const float* upper_delta, float eta, const float* lower, long rows,
                    long columns, float* changes) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const hn::RebindToSigned<decltype(df)> di;
    const long width = static_cast<long>(hn::Lanes(dd));
    const auto e = hn::Set(dd, eta);
    // delta x eta, exact in double: one float each, or the call is not ours.
    auto largest_change = hn::Zero(di);
    for (long c = 1; c < columns; c += width) {
        const long lanes = std::min(width, columns - c);
        const auto s = hn::Mul(hn::PromoteTo(dd, load_first(df, lanes, upper_delta + c)), e);
        const auto high = hn::DemoteTo(df, s);
        store_first(df, high, lanes, changes + c);
        if (!hn::AllTrue(dd, hn::Eq(hn::PromoteTo(dd, high), s))) return false;
        largest_change = hn::Max(largest_change,
                                 hn::And(hn::BitCast(di, high), hn::Set(di, float_exponent_bits)));
    }
    const int H = hn::GetLane(hn::MaxOfLanes(di, largest_change)) >> float_fraction_bits;
    int X = 0;
    for (long r = 0; r < rows; ++r)
        X = std::max(X, field_of(lower[r]) >> float_fraction_bits);
    return H < infinite_field && X < infinite_field && H + X <= largest_fields;
}

// The lanes of a chunk proved: those in the window, and those above it whose
// residual is inside the bound. Both are computed for every chunk: the
// weights' k cluster at the window's top (14..18 in training), so that a
// test of the window alone, before the residual, would be taken or not at
// random.
template <class D>
HWY_INLINE hn::Mask<D> proved_lanes(D d, hn::Vec<D> before, hn::Vec<D> stored, hn::Vec<D> high,
                                    hn::Vec<D> a, hn::Vec<hn::RebindToSigned<D>> a_term) {
    const hn::RebindToSigned<D> di;
    const auto value = window_d(before, high, a_term);
    const auto above = hn::Gt(value, hn::Set(di, -1));
    const auto moved = hn::Sub(before, stored);
    const auto error = hn::Abs(hn::MulAdd(high, a, moved));
    const auto bound =
        hn::BitCast(d, hn::Sub(half_step_below(d, stored), hn::Set(di, margin_steps)));
#if HWY_TARGET == HWY_AVX3
    // AVX-512 alone: the window tested in one instruction, the bound
    // compared only in the lanes above the window, the two masks joined in a
    // general register; Zen 4 runs the updates a tenth quicker so.
    const __mmask16 window = _mm512_testn_epi32_mask(value.raw, _mm512_set1_epi32(window_outside));
    const __mmask16 inside = _mm512_mask_cmp_ps_mask(above.raw, error.raw, bound.raw, _CMP_LT_OQ);
    return hn::Mask<D>{static_cast<__mmask16>(_cvtmask16_u32(window) | _cvtmask16_u32(inside))};
#else
    const auto window = hn::Eq(hn::And(value, hn::Set(di, window_outside)), hn::Zero(di));
    const auto inside = hn::Lt(error, bound);
    return hn::Or(hn::RebindMask(d, window), hn::And(hn::RebindMask(d, above), inside));
#endif
}

// Updates one row of N used columns or more whose activation is not 1: its
// whole chunks, then the tail (the lemma's shapes).
void update_row(float* row, long columns, float activation, const float* changes,
                const float* upper_delta, float eta, long& redone) {
    const hn::ScalableTag<float> d;
    const long width = static_cast<long>(hn::Lanes(d));
    const auto a = hn::Set(d, activation);
    const auto a_term = operand_term(activation);
    const long whole_end = 1 + (columns - 1) / width * width;
    const long last = columns - width;
    const auto tail_before = hn::LoadU(d, row + last);
    const auto tail_high = hn::LoadU(d, changes + last);
    const auto tail_stored = hn::MulAdd(tail_high, a, tail_before);
    for (long c = 1; c < whole_end; c += width) {
        const auto before = hn::LoadU(d, row + c);
        const auto high = hn::LoadU(d, changes + c);
        const auto stored = hn::MulAdd(high, a, before);
        hn::StoreU(stored, d, row + c);
        finish(d, row + c, before, proved_lanes(d, before, stored, high, a, a_term),
               upper_delta + c, eta, activation, 0, redone);
    }
    if (whole_end < columns) {
        hn::StoreU(tail_stored, d, row + last);
        finish(d, row + last, tail_before,
               proved_lanes(d, tail_before, tail_stored, tail_high, a, a_term), upper_delta + last,
               eta, activation, whole_end - last, redone);
    }
}

// Updates every row of a table of fewer used columns than N, each one chunk
// of the same columns alone, with the same changes; a row whose activation is 1
// adds them (every lane proved).
void update_short_rows(float* cells, long rows, long columns, const float* lower,
                       const float* changes, const float* upper_delta, float eta, long& redone) {
    const hn::ScalableTag<float> d;
    const long used = columns - 1;
    if (used == 0) return;
    const auto lanes = hn::FirstN(d, static_cast<std::size_t>(used));
    const auto high = load_first(d, used, changes + 1);
    for (long r = 0; r < rows; ++r) {
        float* row = cells + r * columns + 1;
        const auto before = load_first(d, used, row);
        if (lower[r] == 1.0f) {
            store_first(d, hn::Add(before, high), used, row);
            continue;
        }
        const auto a = hn::Set(d, lower[r]);
        const auto a_term = operand_term(lower[r]);
        const auto stored = hn::MulAdd(high, a, before);
        store_first(d, stored, used, row);
        // The lanes past the row's end count as proved.
        const auto proved =
            hn::Or(proved_lanes(d, before, stored, high, a, a_term), hn::Not(lanes));
        finish(d, row, before, proved, upper_delta + 1, eta, lower[r], 0, redone);
    }
}

// A row whose activation is 1: w + high, every lane proved.
void update_unit_row(float* row, long columns, const float* changes) {
    const hn::ScalableTag<float> d;
    const long width = static_cast<long>(hn::Lanes(d));
    long c = 1;
    for (; c + width <= columns; c += width)
        hn::StoreU(hn::Add(hn::LoadU(d, row + c), hn::LoadU(d, changes + c)), d, row + c);
    if (c < columns) {
        const long lanes = columns - c;
        store_first(d, hn::Add(load_first(d, lanes, row + c), load_first(d, lanes, changes + c)),
                    lanes, row + c);
    }
}

}  // namespace

bool update_exact_change(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone) {
    const long rows = W.rows, columns = W.columns;
    float* changes = scaled;
    if (!window_changes(upper_delta, eta, lower, rows, columns, changes)) return false;
    // Locals, so that the stores cannot alias the sizes for the compiler.
    float* const cells = W.cells.data();
    long count = 0;
    if (columns - 1 < static_cast<long>(hn::Lanes(hn::ScalableTag<float>()))) {
        update_short_rows(cells, rows, columns, lower, changes, upper_delta, eta, count);
    } else {
        for (long r = 0; r < rows; ++r) {
            float* row = cells + r * columns;
            if (lower[r] == 1.0f) {
                update_unit_row(row, columns, changes);
            } else {
                update_row(row, columns, lower[r], changes, upper_delta, eta, count);
            }
        }
    }
    redone += count;
    return true;
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
