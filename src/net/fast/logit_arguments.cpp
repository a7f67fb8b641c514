// The argument of an input unit's logarithm, 1 / x - 1, in double-precision
// lanes, one vector of doubles at a time, for every target the kernels are
// built for.
//
// Lemma. For x = input[i] a float in [2^-50, 1), the extended computation
// rounds 1 / x to 64 bits, Q, subtracts 1 exactly and rounds to double. Here
// q = 1 / x in double and residual = 1 - q x (exact, with a fused
// multiply-add) give 1 / x = q + residual / x; Q adds to q a whole number
// `steps` of 64-bit steps (`step`, the last place of a 64-bit significand in
// q's binade), the nearest integer to residual / x / step. That ratio is
// k / m away from a half for an odd m below 2^24 (x = m 2^j), so at least
// 2^-25, while the ratio computed as residual q / step is within 2^-41 of it:
// `steps` is right. q - 1 is exact (q is at most 2^50, so its last place is
// at most 2^-2 and 1 a multiple of it), and fma(steps, step, q - 1) rounds Q - 1
// once, to double, as the extended computation does. (q is a power of two
// only when x is, and then everything is exact.) Inputs outside [2^-50, 1),
// the clamped ones among them, go the plain way. Nothing of this depends on
// the lane count: each lane does the same operations with the same bounds.
// What does is the shape: the target's lane count of input units at a time,
// the last group, when partial, loaded and stored under a mask (its filler
// lanes hold x = 0, outside the inputs taken, and are neither stored nor
// redone).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/logit_arguments.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "net/fast/lanes-inl.h"
#include "net/kernels.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// The smallest input taken in lanes: from 2^-50 on, q = 1 / x is at most
// 2^50 and its last place 2^-2 at most, so q - 1 is exact.
constexpr double smallest_fast_input = 0x1p-50;
// The inputs taken, [2^-50, 1), as a span of double bits above the lower
// end: a test of one unsigned compare.
constexpr std::uint64_t smallest_input_bits = std::bit_cast<std::uint64_t>(smallest_fast_input);
constexpr std::uint64_t input_span = std::bit_cast<std::uint64_t>(1.0) - smallest_input_bits;
// A 64-bit significand's last place lies 63 binades below its leading one:
// step = 2^(e - 63) for q in [2^e, 2^(e + 1)), as bits, is q's exponent field
// less this.
constexpr long long step_binades = 63LL << double_fraction_bits;
// 1 / step = 2^(63 - e): its biased exponent is 2 x 1023 + 63 less q's
// biased exponent, as bits this less q's exponent field.
constexpr long long inverse_step_bits = (2 * double_exponent_bias + 63) << double_fraction_bits;
static_assert(inverse_step_bits == static_cast<long long>(2109ULL << 52));

}  // namespace

void logit_arguments(const float* input, double* arguments, long first, long last, long& redone) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const hn::RebindToSigned<decltype(dd)> di;
    const long width = static_cast<long>(hn::Lanes(dd));
    const auto one = hn::Set(dd, 1.0);
    for (long c = first; c <= last; c += width) {
        const long lanes = std::min(width, last - c + 1);
        const auto x = hn::PromoteTo(dd, load_first(df, lanes, input + c));
        const auto q = hn::Div(one, x);
        const auto residual = hn::NegMulAdd(q, x, one);  // exact
        const auto exponent = hn::And(hn::BitCast(di, q), hn::Set(di, double_exponent_bits));
        // The step of 64 bits in q's binade, and its inverse.
        const auto step = hn::BitCast(dd, hn::Sub(exponent, hn::Set(di, step_binades)));
        const auto inverse = hn::BitCast(dd, hn::Sub(hn::Set(di, inverse_step_bits), exponent));
        const auto steps = hn::Round(hn::Mul(hn::Mul(residual, q), inverse));
        store_first(dd, hn::MulAdd(steps, step, hn::Sub(q, one)), lanes, arguments + c);
#if HWY_TARGET == HWY_AVX2
        // AVX2 has no unsigned 64-bit compare, and its masks are vectors,
        // whose ANDs cost little: two compares.
        const auto inside = hn::And(hn::Ge(x, hn::Set(dd, smallest_fast_input)), hn::Lt(x, one));
#else
        // One unsigned compare on the bits, NaNs and negative inputs lying
        // above every bound there: mask registers (AVX-512's, SVE's) are
        // slow to combine.
        const hn::RebindToUnsigned<decltype(dd)> du;
        const auto inside = hn::RebindMask(
            dd, hn::Lt(hn::Sub(hn::BitCast(du, x), hn::Set(du, smallest_input_bits)),
                       hn::Set(du, input_span)));
#endif
        const auto taken = hn::FirstN(dd, static_cast<std::size_t>(lanes));
        for_each_lane(dd, hn::AndNot(inside, taken), [&](long t) {
            ++redone;
            arguments[c + t] = logit_argument(input[c + t]);
        });
    }
}
#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
