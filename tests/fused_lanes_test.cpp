// Each kernel set's multiply-adds round once in every lane: the proofs rest
// on it, and a target (or an emulator) whose multiply and add rounded twice
// would give other bits only near midpoints, where few tests look.
#include "support/fused_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/kernel_sets.h"

namespace {

class FusedLaneSets : public KernelSetTest {};

INSTANTIATE_TEST_SUITE_P(, FusedLaneSets, ::testing::ValuesIn(family_sets), kernel_set_test_name);

// (1 + u)^2 = 1 + 2u + u^2 (u the last place of 1), whose u^2 a separate
// multiply rounds away; lane t is scaled by 2^t, so that each lane shows its
// own result. Two vectors and a partial third, so that every lane of a
// whole vector and of a partial one is looked at.
TEST_P(FusedLaneSets, EveryMultiplyAddRoundsOnceInEveryLane) {
    const FusedLanes& fused = *fused_lanes(GetParam());
    const long floats = 2 * table().float_lanes() + table().float_lanes() / 2 + 1;
    std::vector<float> af(floats), bf(floats), cf(floats), minus_cf(floats), sums_f(floats),
        negated_f(floats);
    for (long t = 0; t < floats; ++t) {
        af[t] = std::ldexp(1.0f + 0x1p-23f, static_cast<int>(t % 64));
        bf[t] = 1.0f + 0x1p-23f;
        cf[t] = std::ldexp(-(1.0f + 0x1p-22f), static_cast<int>(t % 64));
        minus_cf[t] = -cf[t];
    }
    fused.mul_add_floats(af.data(), bf.data(), cf.data(), sums_f.data(), floats);
    fused.neg_mul_add_floats(af.data(), bf.data(), minus_cf.data(), negated_f.data(), floats);
    for (long t = 0; t < floats; ++t) {
        // A multiply rounded first gives 0 (-ffp-contract=off keeps these two).
        ASSERT_EQ(0.0f, af[t] * bf[t] + cf[t]) << "the operands do not tell one rounding from two";
        EXPECT_EQ(std::ldexp(1.0f, static_cast<int>(t % 64) - 46), sums_f[t]) << "MulAdd, lane " << t;
        EXPECT_EQ(-std::ldexp(1.0f, static_cast<int>(t % 64) - 46), negated_f[t])
            << "NegMulAdd, lane " << t;
    }
    const long doubles = 2 * table().double_lanes() + table().double_lanes() / 2 + 1;
    std::vector<double> ad(doubles), bd(doubles), cd(doubles), minus_cd(doubles), sums_d(doubles),
        negated_d(doubles);
    for (long t = 0; t < doubles; ++t) {
        ad[t] = std::ldexp(1.0 + 0x1p-52, static_cast<int>(t));
        bd[t] = 1.0 + 0x1p-52;
        cd[t] = std::ldexp(-(1.0 + 0x1p-51), static_cast<int>(t));
        minus_cd[t] = -cd[t];
    }
    fused.mul_add_doubles(ad.data(), bd.data(), cd.data(), sums_d.data(), doubles);
    fused.neg_mul_add_doubles(ad.data(), bd.data(), minus_cd.data(), negated_d.data(), doubles);
    for (long t = 0; t < doubles; ++t) {
        ASSERT_EQ(0.0, ad[t] * bd[t] + cd[t]) << "the operands do not tell one rounding from two";
        EXPECT_EQ(std::ldexp(1.0, static_cast<int>(t) - 104), sums_d[t]) << "MulAdd, lane " << t;
        EXPECT_EQ(-std::ldexp(1.0, static_cast<int>(t) - 104), negated_d[t])
            << "NegMulAdd, lane " << t;
    }
}

}  // namespace
