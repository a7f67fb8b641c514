// symprop's exp and log (base/exp_log.h) in the lanes of doubles of every
// target the kernels are built for, equal to the bit to exp_of and log_of on
// each lane: the same table-driven algorithms, operation for operation, with
// every lane outside their main paths handed to exp_of and log_of themselves.
// Included by each kernel's source once per target, like lanes-inl.h.
//
// Why each lane gives exp_of's and log_of's bits, whatever the lane count:
// on its main path a lane runs exactly the operations of exp_steps and
// log_of_normal (or log_near_one), in their order, on the same constants and
// table entries; each hn::MulAdd or hn::NegMulAdd stands where they call
// std::fma and rounds once (every target here has a fused multiply-add),
// every other operation is one IEEE double operation rounded to nearest, and
// the integer steps are exact. No operation mixes lanes. The lane count
// decides only how many arguments go through at once, which lanes an array's
// last, partial vector leaves unused (filled with an argument on the main
// path, never stored) and how many lanes a call hands over; nothing in the
// arithmetic.

// The guard flips with each target Highway compiles for.
#if defined(SYMPROP_NET_FAST_LIBRARY_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SYMPROP_NET_FAST_LIBRARY_LANES_INL_H_
#undef SYMPROP_NET_FAST_LIBRARY_LANES_INL_H_
#else
#define SYMPROP_NET_FAST_LIBRARY_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "base/exp_log.h"
#include "net/fast/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if FAST_LANES_TARGET

#if HWY_TARGET == HWY_AVX3
// table[index] in each of eight lanes, as hn::GatherIndex, but under a mask
// made afresh from the index (every lane: the indexes are never negative).
// GatherIndex's own all-lanes mask is made with kxnor of a mask register with
// itself, which on AMD's Zen 4 waits for that register's last value: where
// the compiler has reused it for a test late in the previous group (the
// sigmoids' tests after their quotient), every group waits for the one before
// and the sigmoids in eight lanes took almost twice as long.
template <class D>
HWY_INLINE hn::Vec<D> gather_every_lane(D d, const hn::TFromD<D>* table,
                                        hn::Vec<hn::RebindToSigned<D>> index) {
    static_assert(sizeof(hn::TFromD<D>) == 8, "eight lanes of 64 bits");
    const hn::RebindToSigned<D> di;
    const __mmask8 every = _mm512_cmpge_epi64_mask(index.raw, _mm512_setzero_si512());
    const hn::Vec<decltype(di)> bits{
        _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), every, index.raw, table, 8)};
    return hn::BitCast(d, bits);
}
#endif

// The entries table[2 i + half] of a table of pairs, for the index 2 i in
// each lane: with half 0 the first of each pair, with 1 the second. NEON has
// no gather: there each lane's pair is one load of two entries, and the two
// pairs are shuffled into the firsts or the seconds (the compiler merges the
// loads of the two calls).
template <int half, class D>
HWY_INLINE hn::Vec<D> pair_entries(D d, const hn::TFromD<D>* table,
                                   hn::Vec<hn::RebindToSigned<D>> index) {
#if HWY_TARGET == HWY_NEON
    const auto first = hn::LoadU(d, table + hn::GetLane(index));
    const auto second = hn::LoadU(d, table + hn::ExtractLane(index, 1));
    if constexpr (half == 0) return hn::InterleaveLower(d, first, second);
    return hn::InterleaveUpper(d, first, second);
#elif HWY_TARGET == HWY_AVX3
    return gather_every_lane(d, table + half, index);
#else
    return hn::GatherIndex(d, table + half, index);
#endif
}

// scalar(x) (exp_of or log_of) in the lanes of x set in `lanes`, written
// into those lanes of `result`. Out of line: the lanes are rare.
template <class D>
HWY_NOINLINE hn::Vec<D> library_scalar_lanes(D d, double (*scalar)(double), hn::Vec<D> x,
                                             hn::Vec<D> result, hn::Mask<D> lanes) {
    HWY_ALIGN double in[HWY_MAX_BYTES / sizeof(double)];
    HWY_ALIGN double out[HWY_MAX_BYTES / sizeof(double)];
    hn::Store(x, d, in);
    hn::Store(result, d, out);
    for_each_lane(d, lanes, [&](long t) { out[t] = scalar(in[t]); });
    return hn::Load(d, out);
}

// exp_of of each lane of x, to the bit.
template <class D>
HWY_INLINE hn::Vec<D> library_exp(D d, hn::Vec<D> x) {
    static_assert(sizeof(hn::TFromD<D>) == sizeof(double), "the lanes are doubles");
    const ExpData& e = exp_data;
    const hn::RebindToUnsigned<D> du;
    const hn::RebindToSigned<D> di;
    const auto magnitude = hn::Abs(x);
    // The main path takes 2^-54 <= |x| < 512, below it the result is 1 + x;
    // `either` is the two together, and NaNs fail both tests.
    const auto tiny = hn::Lt(magnitude, hn::Set(d, 0x1p-54));
    const auto either = hn::Lt(magnitude, hn::Set(d, 512.0));
    // shifted = round(x N/ln2) + shift, whose low bits are k.
    const auto shifted = hn::MulAdd(x, hn::Set(d, e.inverse_ln2_n), hn::Set(d, e.shift));
    const auto k = hn::BitCast(du, shifted);
    const auto kd = hn::Sub(shifted, hn::Set(d, e.shift));
    // r = x - k ln2/N.
    const auto r = hn::MulAdd(kd, hn::Set(d, e.negated_ln2_low_n),
                              hn::MulAdd(kd, hn::Set(d, e.negated_ln2_high_n), x));
    // 2^(k/N) ~ scale (1 + tail).
    const auto index = hn::BitCast(di, hn::ShiftLeft<1>(hn::And(k, hn::Set(du, 127))));
    const auto tail = hn::BitCast(d, pair_entries<0>(du, e.table, index));
    const auto scale = hn::BitCast(
        d, hn::Add(pair_entries<1>(du, e.table, index), hn::ShiftLeft<45>(k)));
    // tmp = tail + r + r^2 (c2 + r c3) + r^4 (c4 + r c5).
    const auto r2 = hn::Mul(r, r);
    const auto low = hn::MulAdd(r, hn::Set(d, e.c[1]), hn::Set(d, e.c[0]));
    const auto high = hn::MulAdd(r, hn::Set(d, e.c[3]), hn::Set(d, e.c[2]));
    const auto tmp = hn::MulAdd(hn::Mul(r2, r2), high, hn::MulAdd(low, r2, hn::Add(r, tail)));
    // exp(x) = scale + scale tmp.
    auto result = hn::MulAdd(scale, tmp, scale);
    result = hn::IfThenElse(tiny, hn::Add(hn::Set(d, 1.0), x), result);
    if (HWY_UNLIKELY(!hn::AllTrue(d, either)))
        return library_scalar_lanes(d, exp_of, x, result, hn::Not(either));
    return result;
}

// log1p(x - 1) for x near 1, by the polynomial of its own there.
template <class D>
HWY_INLINE hn::Vec<D> library_log_near_one(D d, hn::Vec<D> x) {
    const auto b = [d](int i) { return hn::Set(d, log_data.b[i]); };
    const auto r = hn::Sub(x, hn::Set(d, 1.0));
    const auto r2 = hn::Mul(r, r);
    const auto r3 = hn::Mul(r, r2);
    // y = r^3 (b1 + r b2 + r^2 b3 + r^3 (b4 + r b5 + r^2 b6 + r^3 (b7 + r b8 + r^2 b9 + r^3 b10))).
    const auto p1 = hn::MulAdd(r2, b(3), hn::MulAdd(r, b(2), b(1)));
    const auto p4 = hn::MulAdd(r2, b(6), hn::MulAdd(r, b(5), b(4)));
    const auto p7 = hn::MulAdd(r3, b(10), hn::MulAdd(r2, b(9), hn::MulAdd(r, b(8), b(7))));
    const auto inner = hn::MulAdd(hn::MulAdd(p7, r3, p4), r3, p1);
    // r = rhi + rlo with rhi of 26 bits, so that rhi^2 is exact.
    const auto split = hn::Set(d, 0x1p27);
    const auto rhi = hn::NegMulAdd(split, r, hn::MulAdd(r, split, r));
    const auto rlo = hn::Sub(r, rhi);
    // hi + lo = r + b0 r^2, with b0 = -1/2.
    const auto rhi2 = hn::Mul(rhi, rhi);
    const auto hi = hn::MulAdd(rhi2, b(0), r);
    auto lo = hn::MulAdd(rhi2, b(0), hn::Sub(r, hi));
    lo = hn::MulAdd(hn::Mul(b(0), rlo), hn::Add(r, rhi), lo);
    return hn::Add(hi, hn::MulAdd(inner, r3, lo));
}

// k = tmp >> 52 (arithmetic) as a double, for the tmp of a positive normal
// x, where -2^62 < tmp < 2^62 + 2^52 and so -1022 <= k <= 1024. AVX2 has
// neither the 64-bit arithmetic shift nor the conversion from 64-bit
// integers: there k + 1024 (the logical shift of tmp + 2^62) goes into the
// low bits of 2^52, and 2^52 + 1024 comes off; both steps are exact.
template <class D>
HWY_INLINE hn::Vec<D> exponent_of(D d, hn::Vec<hn::RebindToSigned<D>> tmp) {
#if HWY_TARGET == HWY_AVX2
    const hn::RebindToUnsigned<D> du;
    const auto biased =
        hn::ShiftRight<52>(hn::Add(hn::BitCast(du, tmp), hn::Set(du, std::uint64_t{1} << 62)));
    return hn::Sub(hn::BitCast(d, hn::Or(biased, hn::BitCast(du, hn::Set(d, 0x1p52)))),
                   hn::Set(d, 0x1p52 + 1024));
#else
    return hn::ConvertTo(d, hn::ShiftRight<52>(tmp));
#endif
}

// log_of of each lane of x, to the bit.
template <class D>
HWY_INLINE hn::Vec<D> library_log(D d, hn::Vec<D> x) {
    static_assert(sizeof(hn::TFromD<D>) == sizeof(double), "the lanes are doubles");
    const LogData& l = log_data;
    const hn::RebindToUnsigned<D> du;
    const hn::RebindToSigned<D> di;
    // The main path takes the positive normal finite x, the path near 1 those
    // in [1 - 2^-4, 1 + 0x1.09p-4); NaNs fail every test.
    const auto near_one = hn::And(hn::Ge(x, hn::Set(d, 1.0 - 0x1p-4)),
                                  hn::Lt(x, hn::Set(d, 1.0 + 0x1.09p-4)));
    const auto main_path = hn::And(hn::Ge(x, hn::Set(d, 0x1p-1022)),
                                   hn::Le(x, hn::Set(d, 0x1.fffffffffffffp+1023)));
    // x = 2^k z, z in [OFF, 2 OFF), i the subinterval of z.
    const auto ix = hn::BitCast(du, x);
    const auto tmp = hn::Sub(ix, hn::Set(du, 0x3fe6000000000000ULL));
    const auto index = hn::BitCast(
        di, hn::ShiftLeft<1>(hn::And(hn::ShiftRight<45>(tmp), hn::Set(du, 127))));
    const auto kd = exponent_of(d, hn::BitCast(di, tmp));
    const auto z = hn::BitCast(d, hn::Sub(ix, hn::And(tmp, hn::Set(du, 0xfff0000000000000ULL))));
    const auto invc = pair_entries<0>(d, l.table, index);
    const auto logc = pair_entries<1>(d, l.table, index);
    // r = z/c - 1 (one rounding), w = k ln2 + log c.
    const auto r = hn::MulAdd(z, invc, hn::Set(d, -1.0));
    const auto w = hn::MulAdd(kd, hn::Set(d, l.ln2_high), logc);
    // hi + lo = r + log c + k ln2.
    const auto hi = hn::Add(r, w);
    const auto lo = hn::MulAdd(kd, hn::Set(d, l.ln2_low), hn::Add(hn::Sub(w, hi), r));
    // log(x) = lo + r^2 a0 + r^3 (a1 + r a2 + r^2 (a3 + r a4)) + hi.
    const auto r2 = hn::Mul(r, r);
    const auto r3 = hn::Mul(r, r2);
    const auto p = hn::MulAdd(hn::MulAdd(r, hn::Set(d, l.a[4]), hn::Set(d, l.a[3])), r2,
                              hn::MulAdd(r, hn::Set(d, l.a[2]), hn::Set(d, l.a[1])));
    auto result = hn::Add(hn::MulAdd(r3, p, hn::MulAdd(r2, hn::Set(d, l.a[0]), lo)), hi);
    if (HWY_UNLIKELY(!hn::AllFalse(d, near_one)))
        result = hn::IfThenElse(near_one, library_log_near_one(d, x), result);
    if (HWY_UNLIKELY(!hn::AllTrue(d, main_path)))
        return library_scalar_lanes(d, log_of, x, result, hn::Not(main_path));
    return result;
}

#endif  // FAST_LANES_TARGET

}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // the guard
