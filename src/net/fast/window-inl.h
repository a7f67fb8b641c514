// The exponent window of window_sums.cpp and exact_change_updates.cpp: a step
// acc + w x (w x exact) whose k = field(acc) - field(w) - field(x), of the
// unbiased exponent fields, lies in -15..16 is exact in 64 bits (the lemma of
// window_sums.cpp). Here the window value d of such steps in lanes, for
// every target the kernels are compiled for (included once per target).

// The guard flips with each target Highway compiles for.
#if defined(SYMPROP_NET_FAST_WINDOW_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SYMPROP_NET_FAST_WINDOW_INL_H_
#undef SYMPROP_NET_FAST_WINDOW_INL_H_
#else
#define SYMPROP_NET_FAST_WINDOW_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

#include "net/fast/float_bits.h"
#include "net/fast/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET

// The exponent field of a float, in place (its bits & float_exponent_bits).
HWY_INLINE std::int32_t field_of(float x) {
    std::int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits & float_exponent_bits;
}

// The same for floats in lanes, as 32-bit integers.
template <class V>
HWY_INLINE hn::Vec<hn::RebindToSigned<hn::DFromV<V>>> field_of(V v) {
    const hn::RebindToSigned<hn::DFromV<V>> di;
    return hn::And(hn::BitCast(di, v), hn::Set(di, float_exponent_bits));
}

// field(x) - window_offset for a scalar x, broadcast: the part of d that an
// operand shared by all lanes gives.
HWY_INLINE hn::Vec<hn::RebindToSigned<hn::ScalableTag<float>>> operand_term(float x) {
    return hn::Set(hn::RebindToSigned<hn::ScalableTag<float>>(), field_of(x) - window_offset);
}

// The d of one step acc + w x, x's part given by operand_term.
template <class V, class VI>
HWY_INLINE VI window_d(V acc, V w, VI x_term) {
    return hn::Sub(hn::Sub(field_of(acc), field_of(w)), x_term);
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // the guard
