// The software extended numbers: cases whose results are known (the x87's),
// which hold on every machine, and a few million operations compared bit for
// bit with the x87 where there is one (`ctest --preset slow` compares more).
#include "base/soft_extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "base/extended.h"
#include "net/kernels.h"
#include "support/extended_cases.h"

namespace {

std::uint32_t bits_of(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float float_of(std::uint32_t b) {
    float f = 0;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
bool same(SoftExtended a, SoftExtended b) {
    return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}
SoftExtended made(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended x;
    x.sign_exponent = sign_exponent;
    x.significand = significand;
    return x;
}

}  // namespace

TEST(SoftExtended, RoundsToNearestEvenAtSixtyFourBits) {
    const SoftExtended one(1);
    const SoftExtended half_unit = SoftExtended(0x1p-64);  // half a unit in the last place of 1
    // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63: to the even one, 1.
    EXPECT_TRUE(same(one, one + half_unit));
    // 1 + 3 x 2^-64 lies halfway between 1 + 2^-63 and 1 + 2^-62: up.
    EXPECT_TRUE(same(made(0x3FFF, 0x8000000000000002u), one + SoftExtended(0x3p-64)));
    // Just above the midpoint goes up, just below it down.
    EXPECT_TRUE(same(made(0x3FFF, 0x8000000000000001u), one + SoftExtended(0x1.0000000000001p-64)));
    EXPECT_TRUE(same(one, one + SoftExtended(0x1.fffffffffffffp-65)));
    // A third: 0xAAAA...AB, rounded up at its last bit.
    EXPECT_TRUE(same(made(0x3FFD, 0xAAAAAAAAAAAAAAABu), one / 3));
    EXPECT_EQ(0x1.5555555555555p-2, to_double(one / 3));
    EXPECT_EQ(0x1.555556p-2f, to_float(one / 3));
    // Two floats multiply exactly.
    EXPECT_TRUE(same(made(0x3FFF, 0x8000020000020000u),
                     SoftExtended(0x1.000002p0f) * SoftExtended(0x1.000002p0f)));
    // The greatest subnormal float squared: (2^-126 - 2^-149)^2, negated.
    EXPECT_TRUE(same(made(0xBF02, 0xFFFFFC0000040000u),
                     SoftExtended(0x1.fffffcp-127f) * SoftExtended(-0x1.fffffcp-127f)));
    // A product of two 33-bit significands exactly on a midpoint of 64 bits.
    const SoftExtended p = SoftExtended(0x1.00000001p0) * SoftExtended(0x1.80000001p0);
    EXPECT_TRUE(same(made(0x3FFF, 0xC000000140000000u), p));  // 1.5 + 2^-31 + ..., the 2^-64 tie to even
}

// The case the fast kernels' tests are built on: an exact value 2^-64 below
// a float midpoint, which 64 bits round onto the midpoint and then, to even,
// up; rounded once it would go down. Only 64 bits give the x87's answer.
TEST(SoftExtended, RoundsTwiceAsTheX87DoesInTheFormulas) {
    const float odd = 1.0f + 0x1p-23f;
    const float nearer = 0x1p-24f * (1.0f + 0x1p-20f);
    const float nearer_factor = 1.0f - 0x1p-20f;
    EXPECT_EQ(0x1.000004p+0f, to_float(SoftExtended(odd) + SoftExtended(nearer) * nearer_factor));
    // And in this build's extended, whichever it is.
    EXPECT_EQ(0x1.000004p+0f, sum_plus(odd, nearer, nearer_factor));
}

TEST(SoftExtended, SpecialValuesAsTheX87GivesThem) {
    const SoftExtended infinity(std::numeric_limits<double>::infinity());
    const SoftExtended zero(0.0f), negative_zero(-0.0f);
    const SoftExtended default_nan = made(0xFFFF, 0xC000000000000000u);
    EXPECT_TRUE(same(default_nan, infinity - infinity));
    EXPECT_TRUE(same(default_nan, zero * infinity));
    EXPECT_TRUE(same(default_nan, zero / negative_zero));
    EXPECT_TRUE(same(default_nan, infinity / infinity));
    EXPECT_TRUE(same(made(0x8000, 0), negative_zero + negative_zero));
    EXPECT_TRUE(same(made(0, 0), zero + negative_zero));
    EXPECT_TRUE(same(made(0, 0), SoftExtended(0.75) - SoftExtended(0.75f)));
    EXPECT_TRUE(same(made(0xFFFF, 0x8000000000000000u), SoftExtended(-1) / zero));
    EXPECT_TRUE(same(made(0x8000, 0), SoftExtended(-1) / infinity));
    // A NaN goes through with its sign and payload, made quiet.
    const SoftExtended signalling(float_of(0x7F800001u));
    EXPECT_TRUE(same(made(0x7FFF, 0xC000010000000000u), signalling));
    EXPECT_TRUE(same(signalling, SoftExtended(2) * signalling));
    EXPECT_TRUE(same(signalling, signalling - SoftExtended(2)));
    EXPECT_EQ(0x7FC00001u, bits_of(to_float(signalling)));
    // A NaN is unordered; the zeros are equal.
    EXPECT_FALSE(signalling == signalling);
    EXPECT_FALSE(signalling < zero || signalling <= zero || signalling > zero || signalling >= zero);
    EXPECT_TRUE(zero == negative_zero && zero <= negative_zero && !(zero < negative_zero));
    EXPECT_TRUE(SoftExtended(-2) < SoftExtended(-1) && SoftExtended(-1) < zero);
    EXPECT_TRUE(SoftExtended(0x1p-1000) * SoftExtended(0x1p-1000) > zero);  // far below double
}

TEST(SoftExtended, RoundsToFloatAndDoubleOnceAmongTheSubnormalsAndAtTheTop) {
    // 2^-150 is halfway between 0 and the least subnormal: to even, 0; a
    // hair above, the least subnormal.
    const SoftExtended least_half = SoftExtended(0x1p-150);
    EXPECT_EQ(0u, bits_of(to_float(least_half)));
    EXPECT_EQ(1u, bits_of(to_float(least_half + SoftExtended(0x1p-200))));
    EXPECT_EQ(0x80000002u, bits_of(to_float(SoftExtended(-0x3p-150))));  // 1.5 units: to even, 2
    // The greatest subnormal rounds up into the least normal.
    EXPECT_EQ(0x00800000u,
              bits_of(to_float(SoftExtended(0x1p-126) - SoftExtended(0x1p-151))));
    // Half a unit above the greatest float: to even, infinity; less, the float.
    const SoftExtended top = SoftExtended(0x1.fffffep127f);
    EXPECT_EQ(0x7F800000u, bits_of(to_float(top + SoftExtended(0x1p103))));
    EXPECT_EQ(0x7F7FFFFFu, bits_of(to_float(top + SoftExtended(0x1p103) - SoftExtended(0x1p70))));
    EXPECT_EQ(0x1p-1074, to_double(SoftExtended(0x1p-1074) * SoftExtended(1.25)));
    EXPECT_EQ(0.0, to_double(SoftExtended(0x1p-1074) / 2));  // a tie, to even
    EXPECT_EQ(std::numeric_limits<double>::infinity(), to_double(SoftExtended(0x1p1023) * 2));
    // Integers of up to 64 bits are exact.
    EXPECT_TRUE(same(made(0xC03E, 0x8000000000000000u), SoftExtended(std::numeric_limits<long long>::min())));
    EXPECT_TRUE(same(made(0x403D, 0xFFFFFFFFFFFFFFFCu), SoftExtended(std::numeric_limits<long long>::max() - 1)));
}

TEST(SoftExtended, EveryOperationAgreesWithTheX87) {
    if (!x87_here()) GTEST_SKIP() << "long double is not the x87's format here: no reference";
    const ExtendedCheck check = check_against_x87(26, 100000);
    EXPECT_GT(check.operations, 5000000);
    EXPECT_EQ(0, check.mismatches);
    for (const std::string& mismatch : check.described) ADD_FAILURE() << mismatch;
}
