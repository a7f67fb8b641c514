// The moved logits of the input units, -(t + delta eta) with t = -log of the
// logit argument rounded to float, in double-precision lanes, one vector of
// doubles at a time, for every target the kernels are built for.
//
// Lemma. t is a float and delta eta is exact in double (24 + 24 bits), so
// moved = fma(delta, eta, t) is the exact value rounded once, to double; the
// extended computation rounds it once to 64 bits. As for a step of the double
// sums, both then round to the same float unless `moved` is a float midpoint
// or lies outside the normal float range (zero is exact). The logit arguments
// come from logit_arguments, their logarithms from log_of, the same
// function the plain computation calls, or where they may be used from the
// library's log in lanes, which gives the same bits
// (net/fast/library_lanes-inl.h). Nothing of this depends on the lane count:
// each lane does the same rounding and the same tests. What does is the
// shape: the target's lane count of input units at a time, the last group,
// when partial, loaded and stored under a mask (its filler lanes become 2,
// on the log's main path, and are neither stored nor redone).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/moved_logits.cpp"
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

// logit_arguments.cpp, of the same target.
void logit_arguments(const float* input, double* arguments, long first, long last, long& redone);

void moved_logits(const float* input, const float* delta, float eta, float* negated,
                  double* logarithms, long first, long last, bool library_lanes, long& redone) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const long width = static_cast<long>(hn::Lanes(dd));
    logit_arguments(input, logarithms, first, last, redone);
    if (library_lanes) {
        for (long c = first; c <= last; c += width) {
            const long lanes = std::min(width, last - c + 1);
            // Filler lanes become 2, on the log's main path, so that they
            // never leave the lanes.
            const auto argument =
                hn::IfThenElse(hn::FirstN(dd, static_cast<std::size_t>(lanes)),
                               load_first(dd, lanes, logarithms + c), hn::Set(dd, 2.0));
            store_first(dd, library_log(dd, argument), lanes, logarithms + c);
        }
    } else {
        for (long c = first; c <= last; ++c)
            logarithms[c] = log_of(logarithms[c]);
    }
    for (long c = first; c <= last; c += width) {
        const long lanes = std::min(width, last - c + 1);
        const auto t =
            hn::PromoteTo(dd, hn::DemoteTo(df, hn::Neg(load_first(dd, lanes, logarithms + c))));
        const auto moved =
            hn::MulAdd(hn::PromoteTo(dd, load_first(df, lanes, delta + c)), hn::Set(dd, eta), t);
        const auto magnitude = hn::Abs(moved);
        const auto normal = hn::Or(hn::Eq(moved, hn::Zero(dd)),
                                   hn::And(hn::Ge(magnitude, hn::Set(dd, smallest_normal_float)),
                                           hn::Lt(magnitude, hn::Set(dd, float_range_end))));
        const auto proved = hn::AndNot(near_float_midpoint<0>(dd, moved), normal);
        store_first(df, hn::DemoteTo(df, hn::Neg(moved)), lanes, negated + c);
        const auto taken = hn::FirstN(dd, static_cast<std::size_t>(lanes));
        for_each_lane(dd, hn::AndNot(proved, taken), [&](long u) {
            ++redone;
            negated[c + u] = -moved_logit(logarithms[c + u], delta[c + u], eta);
        });
    }
}
#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
