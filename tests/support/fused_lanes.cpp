// The multiply-adds over arrays of fused_lanes.h, compiled by Highway for
// each target the kernels are, with the kernels' own lane helpers.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each target, so the code below is
// compiled into one namespace per target.
#define HWY_TARGET_INCLUDE "support/fused_lanes.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include <algorithm>

#include "net/fast/lanes-inl.h"
#include "support/fused_lanes.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET
namespace {

template <bool negated, class T>
void multiply_adds(const T* a, const T* b, const T* c, T* out, long count) {
    const hn::ScalableTag<T> d;
    // Asked at run time, because the vector length of SVE is known only to the processor.
    const long width = static_cast<long>(hn::Lanes(d));
    for (long r = 0; r < count; r += width) {
        // With 8 lanes and a count of 11 the second pass starts at r = 8 and takes min(8, 3) = 3
        // lanes, so nothing past the arrays' ends is asked for.
        const long lanes = std::min(width, count - r);
        const auto x = load_first(d, lanes, a + r);
        const auto y = load_first(d, lanes, b + r);
        const auto z = load_first(d, lanes, c + r);
        store_first(d, negated ? hn::NegMulAdd(x, y, z) : hn::MulAdd(x, y, z), lanes, out + r);
    }
}

}  // namespace

// A const at namespace scope has internal linkage unless it is first declared extern.
extern const FusedLanes fused;
const FusedLanes fused = {
    .mul_add_floats = &multiply_adds<false, float>,
    .neg_mul_add_floats = &multiply_adds<true, float>,
    .mul_add_doubles = &multiply_adds<false, double>,
    .neg_mul_add_doubles = &multiply_adds<true, double>,
};

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
// Compiled in one pass only, or each target's pass would define the function again.
const FusedLanes* fused_lanes(KernelSet set) {
    switch (set) {
#if HWY_ARCH_X86_64
        case KernelSet::avx2: return &fast_lanes::N_AVX2::fused;
        // AVX3 is Highway's name for its AVX-512 target.
        case KernelSet::avx512: return &fast_lanes::N_AVX3::fused;
#elif HWY_ARCH_ARM_A64
        case KernelSet::neon: return &fast_lanes::N_NEON::fused;
        case KernelSet::sve: return &fast_lanes::N_SVE::fused;
        case KernelSet::sve2: return &fast_lanes::N_SVE2::fused;
#endif
        default: return nullptr;
    }
}
#endif  // HWY_ONCE
