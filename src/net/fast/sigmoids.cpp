// The sigmoids 1 / (1 + exp(negated)) of a layer's negated sums, in
// double-precision lanes, one vector of doubles at a time, for every target
// the kernels are built for.
//
// Lemma. With E the double that exp_of returns, 1 + E and the quotient round
// once each in double, so the result y lies within 2^-52 (1 + 2^-52) y of the
// exact value 1 / (1 + E), the extended result within 2^-63 (1 + 2^-63) y:
// the two are less than 2.01 double steps of y apart. When y is more than
// three steps from every float midpoint, both round to the same float.
// Results below 2^-120 (E beyond 2^120 or infinite) and NaN go the plain way.
// E comes from the exp in lanes where they may be used (the same bits,
// net/fast/library_lanes-inl.h), from exp_of otherwise. Nothing of this
// depends on the lane count: each lane does the same two roundings and the
// same two tests. What does is the shape: the target's lane count of units
// at a time, the last group, when partial, loaded and stored under a mask
// (its filler lanes hold 0, on the exp's path for tiny arguments, and are
// neither stored nor redone).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/sigmoids.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>

#include "base/exp_log.h"
#include "net/fast/lanes-inl.h"
#include "net/fast/library_lanes-inl.h"
#include "net/kernels.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// The two results lie less than 2.01 double steps apart: a window of three
// steps either side of a midpoint holds every doubtful one.
constexpr int midpoint_window_steps = 3;
// The smallest result taken in lanes, well inside the normal floats (from
// 2^-126 on), where the midpoint test holds for the window around it.
constexpr double smallest_fast_sigmoid = 0x1p-120;

// The first `lanes` negated sums at `from`. On AVX-512 under a mask even in a
// whole group: the window sums have just stored them, sixteen to a vector,
// and a plain load of half such a store made the program slower on Zen 4
// (the medium benchmark corpus by 1 to 2%).
template <class DF>
HWY_INLINE hn::Vec<DF> load_sums(DF df, long lanes, const float* from) {
#if HWY_TARGET == HWY_AVX3
    return hn::MaskedLoad(hn::FirstN(df, static_cast<std::size_t>(lanes)), df, from);
#else
    return load_first(df, lanes, from);
#endif
}

}  // namespace

void sigmoids(const float* negated, float* upper, long first, long last, double* exps,
              bool library_lanes, long& redone) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const long width = static_cast<long>(hn::Lanes(dd));
    const auto one = hn::Set(dd, 1.0);
    if (!library_lanes)
        for (long c = first; c <= last; ++c)
            exps[c] = exp_of(negated[c]);
    for (long c = first; c <= last; c += width) {
        const long lanes = std::min(width, last - c + 1);
        const auto E = library_lanes
                           ? library_exp(dd, hn::PromoteTo(dd, load_sums(df, lanes, negated + c)))
                           : load_first(dd, lanes, exps + c);
        const auto y = hn::Div(one, hn::Add(one, E));
        // Not at least the smallest: below it, or NaN.
        const auto doubtful = hn::Or(near_float_midpoint<midpoint_window_steps>(dd, y),
                                     hn::Not(hn::Ge(y, hn::Set(dd, smallest_fast_sigmoid))));
        store_first(df, hn::DemoteTo(df, y), lanes, upper + c);
        const auto taken = hn::FirstN(dd, static_cast<std::size_t>(lanes));
        for_each_lane(dd, hn::And(doubtful, taken), [&](long t) {
            ++redone;
            upper[c + t] = sigmoid_of_negated(negated[c + t]);
        });
    }
}
#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
