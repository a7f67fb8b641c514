// What the two weight updates in lanes (updates.cpp, exact_change_updates.cpp)
// do with a chunk once it is stored: test that every lane was proved, and redo
// in extended precision the weights that were not. Included once per target
// the kernels are compiled for.

// The guard flips with each target Highway compiles for.
#if defined(SYMPROP_NET_FAST_UPDATED_CHUNKS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SYMPROP_NET_FAST_UPDATED_CHUNKS_INL_H_
#undef SYMPROP_NET_FAST_UPDATED_CHUNKS_INL_H_
#else
#define SYMPROP_NET_FAST_UPDATED_CHUNKS_INL_H_
#endif

#include <hwy/highway.h>

#include "net/fast/lanes-inl.h"
#include "net/kernels.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET

// Whether every lane of a chunk of floats was proved. On AVX-512 the mask's
// bits are compared in a general register: Zen 4 runs the updates up to a
// sixth quicker so than with the mask register's own test (kortest).
template <class D>
HWY_INLINE bool all_proved(D d, hn::Mask<D> proved) {
#if HWY_TARGET == HWY_AVX3
    static_assert(sizeof(hn::TFromD<D>) == 4 && hn::MaxLanes(D()) == 16);
    (void)d;
    return _cvtmask16_u32(proved.raw) == 0xFFFF;
#else
    return hn::AllTrue(d, proved);
#endif
}

// The weights of a chunk not proved are redone in extended precision from
// their values before the update, and counted from lane `first_counted` on.
// Rare, and kept out of line.
template <class D>
[[gnu::noinline, gnu::cold]] void redo_updates(D d, float* weights, hn::Vec<D> before,
                                               hn::Mask<D> proved, const float* upper_delta,
                                               float eta, float activation, long first_counted,
                                               long& redone) {
    float lane_before[HWY_MAX_BYTES / sizeof(float)];
    hn::StoreU(before, d, lane_before);
    for_each_lane(d, hn::Not(proved), [&](long t) {
        if (t >= first_counted) ++redone;
        weights[t] = updated_weight(lane_before[t], upper_delta[t], eta, activation);
    });
}

// A chunk of `weights` stored, their values `before` the update given: the
// lanes it could not prove are redone.
template <class D>
HWY_INLINE void finish(D d, float* weights, hn::Vec<D> before, hn::Mask<D> proved,
                       const float* upper_delta, float eta, float activation, long first_counted,
                       long& redone) {
    if (HWY_UNLIKELY(!all_proved(d, proved)))
        redo_updates(d, weights, before, proved, upper_delta, eta, activation, first_counted,
                     redone);
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // the guard
