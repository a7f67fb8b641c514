// The full proof of each step of the sums in single-precision lanes, one
// group of sums at a time: what the window sums (window_sums.cpp) replay a
// block of steps with when their quick test cannot prove it.
//
// Lemma. A step takes `before` (the float accumulator) and float operands w
// and x and computes after = fma(-/+w, x, before): the exact value
// e = before -/+ w x rounded once, to float. The extended computation rounds
// e to 64 bits first, E, and then to float. The two agree unless E differs
// from e and is a float midpoint (a midpoint has 25 bits, so none lies
// strictly between e and E). Let held = |before| and term = |w x| as the
// float product gives it, u and v the binary exponents of held and of w x.
//
// 1. E = e when e fits in 64 bits. before is a multiple of 2^(u-23), w x of
//    2^(v-47) (two 24-bit significands), and |e| < 2^(max(u, v) + 2); so e
//    has at most 64 bits when -39 <= u - v <= 15. held <= 2^14 term
//    (`term_not_small`) gives u <= v + 15, exactly the limit, and
//    term <= 2^35 held (`term_not_large`) gives v <= u + 36, three binades
//    inside it (the float product standing for w x, its rounding absorbed).
//    A step is proved by this when both hold.
// 2. Otherwise term < 2^-14 held, and `after` lies within a factor of two of
//    `before` and is not 0, so moved = before - after is exact and
//    residual = fma(-/+w, x, moved) is e - after rounded to float. Were E a
//    float midpoint beside `after`, e would lie within 2^-40 (relative) of
//    half a float step from `after`, and residual, rounded to float, would be
//    that half step itself: half of after's step, or a quarter of it on the
//    side below a power of two. So |residual| below half the step of the float
//    below |after| (half_step_below) proves the step, while that half step is
//    a normal float (|after| from about 2^-102 on): `proved_by_residual`.
//
// Every step tries both, in every lane alike: nothing here depends on the
// lane count, which is the target's (hn::Lanes), nor on which lanes a
// caller's sums occupy. When a step cannot be proved, the window sums give
// up and the double sums compute the sums again from their inputs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/proved_steps.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "net/fast/lanes-inl.h"
#include "net/fast/proved_steps-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

// The bounds of the lemma's first proof: held <= 2^14 term (u <= v + 15) and
// term <= 2^35 held (v <= u + 36).
constexpr float held_over_term_bound = 0x1p14f;
constexpr float term_over_held_bound = 0x1p35f;

// One step of a group of sums, before -/+ w x, rounded once to float.
// `proved` keeps the lanes where that is the extended result rounded to
// float.
template <bool negated, class D>
HWY_INLINE hn::Vec<D> single_step(D d, hn::Vec<D> before, hn::Vec<D> w, hn::Vec<D> x,
                                  hn::Mask<D>& proved) {
    const auto after = negated ? hn::NegMulAdd(w, x, before) : hn::MulAdd(w, x, before);
    const auto term = hn::Abs(hn::Mul(w, x));
    const auto held = hn::Abs(before);
    // Proof 1: e fits in 64 bits.
    const auto term_not_small = hn::Le(held, hn::Mul(term, hn::Set(d, held_over_term_bound)));
    const auto term_not_large = hn::Le(term, hn::Mul(held, hn::Set(d, term_over_held_bound)));
    // Proof 2: the rounding error of `after` is short of half a float step.
    const auto moved = hn::Sub(before, after);
    const auto residual = negated ? hn::NegMulAdd(w, x, moved) : hn::MulAdd(w, x, moved);
    const auto half_step = hn::BitCast(d, half_step_below(d, after));
    const auto proved_by_residual = hn::Lt(hn::Abs(residual), half_step);
    proved = hn::And(proved, hn::And(hn::Or(term_not_small, proved_by_residual), term_not_large));
    return after;
}

template <bool negated>
bool steps_of(float* sums, const float* w, long stride, long lanes, const float* x, long steps) {
    const hn::ScalableTag<float> d;
    auto sum = hn::LoadU(d, sums);
    auto proved = hn::FirstN(d, hn::Lanes(d));
    for (long i = 0; i < steps; ++i) {
        const float* at = w + i * stride;
        sum = single_step<negated>(d, sum, load_first(d, lanes, at), hn::Set(d, x[i]), proved);
    }
    hn::StoreU(sum, d, sums);
    return hn::AllTrue(d, proved);
}

}  // namespace

bool proved_steps(bool negated, float* sums, const float* w, long stride, long lanes,
                  const float* x, long steps) {
    return negated ? steps_of<true>(sums, w, stride, lanes, x, steps)
                   : steps_of<false>(sums, w, stride, lanes, x, steps);
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
