// The weight updates in single-precision lanes, a vector of columns of a row
// at a time, each weight on its own; one source for every target the fast
// kernels are compiled for.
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
//
// The lane count. Each lane is one weight, and nothing above depends on how
// many lanes a vector has (the target's N, known on SVE only at run time).
// N shapes only a row: with N used columns or more, its whole chunks of N
// columns from column 1, then a chunk of its last N columns, computed from
// the weights before any chunk is stored and stored last (the columns it
// shares with the chunk before come out alike, and are counted once); with
// fewer, one chunk of them alone (load_first, store_first), whose other
// lanes are neither loaded nor stored nor redone. The split runs in double
// lanes, N / 2 of them, its last group partial in the same way.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/updates.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "base/table.h"
#include "net/fast/lanes-inl.h"
#include "net/fast/updated_chunks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// The change delta x eta of each column as two floats, high[c] + low[c].
struct Split {
    float* high;
    float* low;
};

// Splits every change of columns 1..columns-1; true when each split is exact.
bool split_changes(const float* upper_delta, float eta, long columns, const Split& split) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const long width = static_cast<long>(hn::Lanes(dd));
    const auto e = hn::Set(dd, eta);
    // delta x eta, exact in double, as the sum of two floats. Lanes past the
    // last column read a delta of 0, which splits exactly.
    auto exact = hn::FirstN(dd, width);
    for (long c = 1; c < columns; c += width) {
        const long lanes = std::min(width, columns - c);
        const auto s = hn::Mul(hn::PromoteTo(dd, load_first(df, lanes, upper_delta + c)), e);
        const auto high = hn::DemoteTo(df, s);
        const auto low = hn::DemoteTo(df, hn::Sub(s, hn::PromoteTo(dd, high)));
        store_first(df, high, lanes, split.high + c);
        store_first(df, low, lanes, split.low + c);
        // Only below the normal float range can the two miss a bit.
        exact = hn::And(exact, hn::Eq(hn::Add(hn::PromoteTo(dd, high), hn::PromoteTo(dd, low)), s));
    }
    return hn::AllTrue(dd, exact);
}

// The lanes of a chunk proved equal to the extended result: `before` the
// weights before the update, `stored` after it, fma(high, a, before).
// `unit_activation`: the row's activation is 1.
template <bool unit_activation, class D>
HWY_INLINE hn::Mask<D> proved_lanes(D d, hn::Vec<D> before, hn::Vec<D> stored, hn::Vec<D> high,
                                    hn::Vec<D> low, hn::Vec<D> a) {
    const hn::RebindToSigned<D> di;
    const hn::RebindToUnsigned<D> du;
    // The rounding error of `stored` against w + (high + low) a.
    const auto moved = hn::Sub(before, stored);
    const auto error = hn::MulAdd(low, a, hn::MulAdd(high, a, moved));
    // Half the step of the float below |F|, shortened by 2^-19 of it; zero
    // or negative, so failing, when that is not a normal float.
    const auto bound =
        hn::BitCast(d, hn::Sub(half_step_below(d, stored), hn::Set(di, margin_steps)));
    const auto inside = hn::Lt(hn::Abs(error), bound);
    // w - F is exact when F lies within a factor of two of w, with the same
    // sign (see apart_shift). A normal bound above keeps both normal, where
    // doubling adds exactly one binade to the bits.
    const auto apart = hn::Add(hn::Sub(hn::BitCast(di, stored), hn::BitCast(di, before)),
                               hn::Set(di, float_binade));
    const auto near = hn::Eq(hn::ShiftRight<apart_shift>(hn::BitCast(du, apart)), hn::Zero(du));
    auto proved = hn::And(inside, hn::RebindMask(d, near));
    // An activation of 1 and a change of one float: the lemma's last case.
    if constexpr (unit_activation) proved = hn::Or(proved, hn::Eq(low, hn::Zero(d)));
    return proved;
}

// Updates one row of N used columns or more: its whole chunks, then the
// tail (the lemma's shapes).
template <bool unit_activation>
HWY_INLINE void update_row(float* row, long columns, float activation, const Split& split,
                           const float* upper_delta, float eta, long& redone) {
    const hn::ScalableTag<float> d;
    const long width = static_cast<long>(hn::Lanes(d));
    const auto a = hn::Set(d, activation);
    const long whole_end = 1 + (columns - 1) / width * width;
    const long last = columns - width;
    const auto tail_before = hn::LoadU(d, row + last);
    const auto tail_high = hn::LoadU(d, split.high + last);
    const auto tail_stored = hn::MulAdd(tail_high, a, tail_before);
    for (long c = 1; c < whole_end; c += width) {
        const auto before = hn::LoadU(d, row + c);
        const auto high = hn::LoadU(d, split.high + c);
        const auto stored = hn::MulAdd(high, a, before);
        hn::StoreU(stored, d, row + c);
        const auto proved =
            proved_lanes<unit_activation>(d, before, stored, high, hn::LoadU(d, split.low + c), a);
        finish(d, row + c, before, proved, upper_delta + c, eta, activation, 0, redone);
    }
    if (whole_end < columns) {
        hn::StoreU(tail_stored, d, row + last);
        const auto proved = proved_lanes<unit_activation>(d, tail_before, tail_stored, tail_high,
                                                          hn::LoadU(d, split.low + last), a);
        finish(d, row + last, tail_before, proved, upper_delta + last, eta, activation,
               whole_end - last, redone);
    }
}

// Updates every row of a table of fewer used columns than N, each one chunk
// of the same columns alone, with the same split changes.
void update_short_rows(float* cells, long rows, long columns, const float* lower,
                       const Split& split, const float* upper_delta, float eta, long& redone) {
    const hn::ScalableTag<float> d;
    const long used = columns - 1;
    if (used == 0) return;
    const auto lanes = hn::FirstN(d, static_cast<std::size_t>(used));
    const auto high = load_first(d, used, split.high + 1);
    const auto low = load_first(d, used, split.low + 1);
    for (long r = 0; r < rows; ++r) {
        float* row = cells + r * columns + 1;
        const auto before = load_first(d, used, row);
        const auto a = hn::Set(d, lower[r]);
        const auto stored = hn::MulAdd(high, a, before);
        store_first(d, stored, used, row);
        // The lanes past the row's end count as proved.
        const auto proved =
            hn::Or(lower[r] == 1.0f ? proved_lanes<true>(d, before, stored, high, low, a)
                                    : proved_lanes<false>(d, before, stored, high, low, a),
                   hn::Not(lanes));
        finish(d, row, before, proved, upper_delta + 1, eta, lower[r], 0, redone);
    }
}

}  // namespace

bool update_lanes(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                  float* scaled, long& redone) {
    // Locals, so that the stores cannot alias the sizes for the compiler.
    const long rows = W.rows, columns = W.columns;
    const Split split{scaled, scaled + columns};
    if (!split_changes(upper_delta, eta, columns, split)) return false;
    float* const cells = W.cells.data();
    long count = 0;
    if (columns - 1 < static_cast<long>(hn::Lanes(hn::ScalableTag<float>()))) {
        update_short_rows(cells, rows, columns, lower, split, upper_delta, eta, count);
    } else {
        for (long r = 0; r < rows; ++r) {
            float* row = cells + r * columns;
            if (lower[r] == 1.0f) {
                update_row<true>(row, columns, lower[r], split, upper_delta, eta, count);
            } else {
                update_row<false>(row, columns, lower[r], split, upper_delta, eta, count);
            }
        }
    }
    redone += count;
    return true;
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
