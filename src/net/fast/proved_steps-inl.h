// The full proof of each step of the sums in lanes (proved_steps.cpp), for
// the blocks the window sums (window_sums.cpp) cannot prove by their quick
// test: declared once per target the kernels are compiled for.

// The guard flips with each target Highway compiles for.
#if defined(SYMPROP_NET_FAST_PROVED_STEPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SYMPROP_NET_FAST_PROVED_STEPS_INL_H_
#undef SYMPROP_NET_FAST_PROVED_STEPS_INL_H_
#else
#define SYMPROP_NET_FAST_PROVED_STEPS_INL_H_
#endif

#include "net/fast/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET

// `steps` steps of one group of sums, one to a lane of the target's float
// vector: sums -/+ w x in order (- when `negated`), each rounded once to
// float, where step i takes its w from w + i * stride (the first `lanes`
// lanes; 0 in the others) and its x, shared by all lanes, from x[i]. `sums`
// holds a vector's worth of floats, the sums before and after. False when
// some step in some lane could not be proved to round as the extended
// computation does.
bool proved_steps(bool negated, float* sums, const float* w, long stride, long lanes,
                  const float* x, long steps);

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // the guard
