// What the fast kernels share in lanes, for every target they are compiled
// for (Highway's per-target pattern: this header is included once per target
// by each kernel's source): which targets those are, half steps below
// floats, the midpoint test, the redo of doubtful lanes and the one way every
// kernel runs over its lanes. The lane count is the target's, known only at
// run time on SVE; nothing here assumes one.

// The guard flips with each target Highway compiles for.
#if defined(SYMPROP_NET_FAST_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SYMPROP_NET_FAST_LANES_INL_H_
#undef SYMPROP_NET_FAST_LANES_INL_H_
#else
#define SYMPROP_NET_FAST_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/fast/float_bits.h"

// The targets the kernels are built for: those whose multiply-add is fused
// and whose operations the lemmas rest on (x86-64: AVX2, AVX-512; aarch64:
// NEON, SVE, SVE2). Highway also compiles its static fallback; the kernels'
// sources leave it empty.
#undef FAST_LANES_TARGET
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_NEON || \
    HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2
#define FAST_LANES_TARGET 1
#else
#define FAST_LANES_TARGET 0
#endif

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if FAST_LANES_TARGET
// Every step the lemmas call one fused multiply-add rounds once.
static_assert(HWY_NATIVE_FMA, "the kernels need a fused multiply-add");

// half_step_below of floats: the exponent field of the float below |F| less
// half_step_binades, as float bits (float_bits.h).
template <class D>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> half_step_below(D /* d */, hn::Vec<D> F) {
    const hn::RebindToSigned<D> di;
    const auto below = hn::Sub(hn::BitCast(di, F), hn::Set(di, 1));
    return hn::Sub(hn::And(below, hn::Set(di, float_exponent_bits)),
                   hn::Set(di, half_step_binades));
}

// The first `lanes` (1 to the vector's) values at `from`: a whole vector
// loaded plainly, a partial one under a mask, whose other lanes hold 0 and
// read nothing (masked loads and stores cost more than plain ones on some
// processors, AMD's among them). On NEON Highway's masked load (1.0.3)
// loads the whole vector, and its blended store loads and stores it, which
// may reach past the end of a row or an array: there a partial vector goes
// through a buffer.
template <class D>
HWY_INLINE hn::Vec<D> load_first(D d, long lanes, const hn::TFromD<D>* from) {
    if (lanes == static_cast<long>(hn::Lanes(d))) return hn::LoadU(d, from);
#if HWY_TARGET == HWY_NEON
    hn::TFromD<D> buffer[hn::MaxLanes(d)] = {};
    std::memcpy(buffer, from, static_cast<std::size_t>(lanes) * sizeof buffer[0]);
    return hn::LoadU(d, buffer);
#else
    return hn::MaskedLoad(hn::FirstN(d, static_cast<std::size_t>(lanes)), d, from);
#endif
}

// Stores the first `lanes` (1 to the vector's) lanes of `v` at `to`, and
// nothing past them.
template <class D>
HWY_INLINE void store_first(D d, hn::Vec<D> v, long lanes, hn::TFromD<D>* to) {
    if (lanes == static_cast<long>(hn::Lanes(d))) {
        hn::StoreU(v, d, to);
        return;
    }
#if HWY_TARGET == HWY_NEON
    hn::TFromD<D> buffer[hn::MaxLanes(d)];
    hn::StoreU(v, d, buffer);
    std::memcpy(to, buffer, static_cast<std::size_t>(lanes) * sizeof buffer[0]);
#else
    hn::BlendedStore(v, hn::FirstN(d, static_cast<std::size_t>(lanes)), d, to);
#endif
}

// Four vectors of floats, each of whose blocks of four lanes holds four
// columns of one row (rows a, b, c, d of that block in v0..v3), turned by
// one 4 x 4 transpose within each block into four vectors of those columns,
// the rows of each block in order.
template <class D, class V>
HWY_INLINE void transpose_blocks(D d, V v0, V v1, V v2, V v3, V& column0, V& column1,
                                 V& column2, V& column3) {
    const hn::Repartition<double, D> dd;
    // Within each block: t0 = a0 b0 a1 b1, t1 = a2 b2 a3 b3, and the same of
    // rows c and d; then the pairs of columns.
    const auto t0 = hn::BitCast(dd, hn::InterleaveLower(d, v0, v1));
    const auto t1 = hn::BitCast(dd, hn::InterleaveUpper(d, v0, v1));
    const auto t2 = hn::BitCast(dd, hn::InterleaveLower(d, v2, v3));
    const auto t3 = hn::BitCast(dd, hn::InterleaveUpper(d, v2, v3));
    column0 = hn::BitCast(d, hn::InterleaveLower(dd, t0, t2));
    column1 = hn::BitCast(d, hn::InterleaveUpper(dd, t0, t2));
    column2 = hn::BitCast(d, hn::InterleaveLower(dd, t1, t3));
    column3 = hn::BitCast(d, hn::InterleaveUpper(dd, t1, t3));
}

// The lanes of doubles in the normal float range within `steps` double steps
// of a float midpoint; with no steps, exactly on one.
template <int steps, class D>
HWY_INLINE hn::Mask<D> near_float_midpoint(D d, hn::Vec<D> v) {
    const hn::RebindToSigned<D> di;
    const auto from_window =
        hn::And(hn::Sub(hn::BitCast(di, v), hn::Set(di, float_midpoint_bits - steps)),
                hn::Set(di, below_float_mask));
    // Exactly on one, the bits are 0: one comparison (GCC turns the one with
    // 1 into two).
    if constexpr (steps == 0) return hn::RebindMask(d, hn::Eq(from_window, hn::Zero(di)));
    return hn::RebindMask(d, hn::Lt(from_window, hn::Set(di, 2 * steps + 1)));
}

// Calls fn(t) for every lane t set in `lanes`, in order. Quick when none is,
// the usual case: the lanes are those a kernel could not prove.
template <class D, class Fn>
HWY_INLINE void for_each_lane(D d, hn::Mask<D> lanes, Fn fn) {
    if (hn::AllFalse(d, lanes)) return;
    // One bit per lane, for as many lanes as the widest vector holds.
    std::uint8_t bits[HWY_MAX_BYTES / 8 + 8] = {};
    hn::StoreMaskBits(d, lanes, bits);
    const long count = static_cast<long>(hn::Lanes(d));
    for (long t = 0; t < count; ++t)
        if ((bits[t / 8] >> (t % 8)) & 1) fn(t);
}

// The call for what remains after the whole runs of over_lanes: `rest`
// lanes (0 to width x groups) in as few groups as hold them, the last group
// partial when `rest` is not a whole number of groups.
template <int groups, class Kernel>
HWY_INLINE void rest_of_lanes(long width, long start, long rest, Kernel& kernel) {
    if constexpr (groups > 1) {
        if (rest <= width * (groups - 1)) {
            rest_of_lanes<groups - 1>(width, start, rest, kernel);
            return;
        }
    }
    if (rest <= 0) return;
    const long last_lanes = rest - width * (groups - 1);
    if (last_lanes == width) {
        kernel.template run<groups, false>(start, width);
    } else {
        kernel.template run<groups, true>(start, last_lanes);
    }
}

// Runs kernel.run<groups, partial>(start, last_lanes) over the lanes
// first..last, `width` lanes (the target's) to a group: `widest` groups at a
// time (as many as keep the registers from spilling while hiding each
// step's latency), then one call for the rest, whose last group has only
// `last_lanes` lanes when it is partial.
template <int widest, class Kernel>
HWY_INLINE void over_lanes(long width, long first, long last, Kernel& kernel) {
    long start = first;
    for (; last - start + 1 >= width * widest; start += width * widest)
        kernel.template run<widest, false>(start, width);
    rest_of_lanes<widest>(width, start, last - start + 1, kernel);
}
#endif  // FAST_LANES_TARGET

}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // the guard
