// The deltas after the backward sums, delta_of(activation, sum) =
// a (1 - a) s, in double-precision lanes: as many units at a time as the
// target holds doubles in a vector (two on NEON, four on AVX2, eight on
// AVX-512, two to thirty-two on SVE).
//
// Lemma. For an activation a in [2^-29, 1], 1 - a is a multiple of 2^-52
// below 1 and so exact in double as in extended precision (t). The lanes
// compute p = a t and q = p s, each rounded once to double; the extended
// computation P = a t and Q = P s, each rounded once to 64 bits; both then
// round to float. No double or extended value here leaves its normal range
// (a t >= 2^-30 (1 - 2^-29) and s >= 2^-149 in magnitude, or a product is
// zero), so q lies within x (2^-52 + 2^-106) of the exact x = a t s and Q
// within x (2^-63 + 2^-128): with q in [2^k, 2^(k+1)), whose double step is
// 2^(k-52), q and Q are less than 2.01 double steps apart, and Q lies less
// than 0.01 steps from x. When q is a normal float in magnitude (from 2^-126,
// below 2^127) and more than three double steps from every float midpoint,
// x and Q lie on the side of every midpoint that q lies on, Q on none: both
// round to the float nearest q. A zero q (s zero or a = 1) is exact in both,
// its sign given by the same rules. Every other lane (an activation outside
// [2^-29, 1] or NaN, a sum infinite or NaN, a result near a midpoint, below
// the normal floats or too large) is redone in extended precision. (The
// bound a <= 1 is the range of activations, not of the lemma: 1 - a is exact
// up to 2^53 too. And a finite sum gives |q| < 2^126: the ceiling keeps out
// the infinite ones.)
//
// What depends on the lane count is only the shape: a group of units per
// vector, the last group's loads and stores under a mask (its filler lanes
// hold a = 0, outside the activations taken, never stored or redone). Each
// lane's arithmetic, and so the lemma, is the same on every target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/deltas.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "net/fast/lanes-inl.h"
#include "net/kernels.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// q and Q lie less than 2.01 double steps apart: a window of three steps
// either side of a midpoint holds every doubtful result.
constexpr int midpoint_window_steps = 3;
// The smallest activation whose 1 - a is exact in double.
constexpr double smallest_fast_activation = 0x1p-29;
// The activations taken, [2^-29, 1], and the normal floats in magnitude,
// [2^-126, 2^127), as spans of double bits above their lower ends: each a
// test of one unsigned compare.
constexpr std::uint64_t smallest_activation_bits = std::bit_cast<std::uint64_t>(smallest_fast_activation);
constexpr std::uint64_t activation_span =
    std::bit_cast<std::uint64_t>(1.0) - smallest_activation_bits + 1;
constexpr std::uint64_t smallest_normal_bits = std::bit_cast<std::uint64_t>(smallest_normal_float);
constexpr std::uint64_t normal_span =
    std::bit_cast<std::uint64_t>(float_range_end) - smallest_normal_bits;

}  // namespace

void deltas(const float* activation, const float* sums, float* deltas, long first, long last,
            long& redone) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const long width = static_cast<long>(hn::Lanes(dd));
    const auto one = hn::Set(dd, 1.0);
    for (long r = first; r <= last; r += width) {
        const long lanes = std::min(width, last - r + 1);
        const auto a = hn::PromoteTo(dd, load_first(df, lanes, activation + r));
        const auto s = hn::PromoteTo(dd, load_first(df, lanes, sums + r));
        const auto q = hn::Mul(hn::Mul(a, hn::Sub(one, a)), s);
#if HWY_TARGET == HWY_AVX2
        // AVX2 has no unsigned 64-bit compare, and its masks are vectors,
        // whose ANDs cost little: each range test is two compares.
        const auto activation_taken =
            hn::And(hn::Ge(a, hn::Set(dd, smallest_fast_activation)), hn::Le(a, one));
        const auto magnitude = hn::Abs(q);
        const auto in_range = hn::And(hn::Ge(magnitude, hn::Set(dd, smallest_normal_float)),
                                      hn::Lt(magnitude, hn::Set(dd, float_range_end)));
#else
        // Each range test is one unsigned compare on the bits, NaNs and
        // negative values lying above every bound there: mask registers
        // (AVX-512's, SVE's) are slow to combine.
        const hn::RebindToUnsigned<decltype(dd)> du;
        const auto activation_taken = hn::RebindMask(
            dd, hn::Lt(hn::Sub(hn::BitCast(du, a), hn::Set(du, smallest_activation_bits)),
                       hn::Set(du, activation_span)));
        const auto in_range = hn::RebindMask(
            dd, hn::Lt(hn::Sub(hn::BitCast(du, hn::Abs(q)), hn::Set(du, smallest_normal_bits)),
                       hn::Set(du, normal_span)));
#endif
        const auto normal = hn::Or(
            hn::Eq(q, hn::Zero(dd)),
            hn::AndNot(near_float_midpoint<midpoint_window_steps>(dd, q), in_range));
        const auto proved = hn::And(activation_taken, normal);
        store_first(df, hn::DemoteTo(df, q), lanes, deltas + r);
        const auto doubtful =
            hn::AndNot(proved, hn::FirstN(dd, static_cast<std::size_t>(lanes)));
        for_each_lane(dd, doubtful, [&](long t) {
            ++redone;
            deltas[r + t] = delta_of(activation[r + t], sums[r + t]);
        });
    }
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
