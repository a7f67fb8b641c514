/*
 * Checks the readers that turn text into numbers, at the edges of their ranges and on text that is
 * no number. The scan functions move the view they are given past what they read, so the tests
 * compare both the result and the text left over. digits_value instead takes the whole text or
 * nothing.
 */
#include "base/numerals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ScanInteger, ReadsSignAndDigitsUpToTheFirstOtherCharacter) {
    const struct {
        const char* text;
        // Without digits the value is 0 and the text stays whole, even a lone "-". A value just
        // outside the range is still given exactly, but a very long one stops at 2^40 and cannot
        // overflow.
        long value;
        // The range is that of 16 bits, -32768 to 32767, both ends included.
        bool in_range;
        const char* rest;
    } cases[] = {
        {"20", 20, true, ""},
        {"  -7x", -7, true, "x"},
        {"+12", 12, true, ""},
        {"0005", 5, true, ""},
        {"2.9", 2, true, ".9"},
        {"abc", 0, true, "abc"},
        {"", 0, true, ""},
        {"-", 0, true, "-"},
        {"32767", 32767, true, ""},
        {"-32768", -32768, true, ""},
        {"32768", 32768, false, ""},
        {"-32769", -32769, false, ""},
        {"99999999999999999999999999", 1L << 40, false, ""},
    };
    for (const auto& c : cases) {
        std::string_view rest = c.text;
        const IntegerNumeral numeral = scan_integer(rest);
        EXPECT_EQ(c.value, numeral.value) << c.text;
        EXPECT_EQ(c.in_range, numeral.in_range) << c.text;
        EXPECT_EQ(c.rest, rest) << c.text;
    }
}

TEST(ScanReal, ReadsDecimalNumeralsStraightToTheNearestFloat) {
    const struct {
        const char* text;
        bool found;
        // False when the nearest float would be infinite: 3.4028236e38 lies past the midpoint
        // between the largest float and 2^128, while 3.4028234e38 rounds to the largest float. Too
        // small a value is no error and becomes a zero with its sign.
        bool finite;
        float value;
        // An exponent without digits is not part of the numeral, so "1e+" leaves "e+"; hexadecimal
        // is not read, so "0x10" is 0 and leaves "x10".
        const char* rest;
    } cases[] = {
        {"0.5", true, true, 0.5f, ""},
        {"  -1.25e2 tail", true, true, -125.0f, " tail"},
        {".5", true, true, 0.5f, ""},
        {"5.", true, true, 5.0f, ""},
        {"+.5e1", true, true, 5.0f, ""},
        {"1e", true, true, 1.0f, "e"},
        {"1e+", true, true, 1.0f, "e+"},
        {"0.1", true, true, 0.1f, ""},
        {"0.30000001192092896", true, true, 0.3f, ""},
        {"1e-40", true, true, 1e-40f, ""},
        {"1e-50", true, true, 0.0f, ""},
        {"-1e-50", true, true, -0.0f, ""},
        {"0.0000000000000000000000000000000000000000000000000000001", true, true, 0.0f, ""},
        {"1e99", true, false, 0.0f, ""},
        {"3.4028236e38", true, false, 0.0f, ""},
        {"3.4028234e38", true, true, std::numeric_limits<float>::max(), ""},
        {"0x10", true, true, 0.0f, "x10"},
        {".", false, false, 0.0f, "."},
        {"e5", false, false, 0.0f, "e5"},
        {"inf", false, false, 0.0f, "inf"},
        {"nan", false, false, 0.0f, "nan"},
        {"-", false, false, 0.0f, "-"},
        {"", false, false, 0.0f, ""},
    };
    for (const auto& c : cases) {
        std::string_view rest = c.text;
        const RealNumeral numeral = scan_real(rest);
        EXPECT_EQ(c.found, numeral.found) << c.text;
        EXPECT_EQ(c.finite, numeral.finite) << c.text;
        if (c.finite) {
            EXPECT_EQ(c.value, numeral.value) << c.text;
            // -0.0f and 0.0f compare equal, so only the sign bit shows that "-1e-50" kept its
            // minus.
            EXPECT_EQ(std::signbit(c.value), std::signbit(numeral.value)) << c.text;
        }
        if (c.found) {
            EXPECT_EQ(c.rest, rest) << c.text;
        }
    }
}

TEST(ScanReal, RoundsOnceNotThroughDouble) {
    // 1 + 2^-24 + 2^-60 lies just above the midpoint between the floats 1 and
    // 1 + 2^-23: the nearest float is 1 + 2^-23, but rounding to double first
    // gives exactly the midpoint, which then rounds to even, to 1.
    std::string_view text = "1.000000059604644776257987";
    // Doubles just above 1 are 2^-52 apart, too coarse to keep the 2^-60 that decides the
    // rounding.
    EXPECT_EQ(1.0f + 0x1p-23f, scan_real(text).value);
}

TEST(ScanUnsigned, ReadsDigitsOfAnyLengthAndNoMinus) {
    const struct {
        const char* text;
        // The result is the digits as text, without plus sign or leading zeros, so its length has
        // no limit.
        const char* numeral;  // nullptr: none
    } cases[] = {
        {" 18 9 12", "18"},
        {"+7", "7"},
        {"007", "7"},
        {"0", "0"},
        {"-3", nullptr},
        {"x", nullptr},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        std::string_view rest = c.text;
        const auto numeral = scan_unsigned(rest);
        if (c.numeral == nullptr) {
            EXPECT_FALSE(numeral) << c.text;
        } else {
            // Stops the test before an empty result is dereferenced.
            ASSERT_TRUE(numeral) << c.text;
            EXPECT_EQ(c.numeral, *numeral);
        }
    }
    EXPECT_TRUE(numeral_equals("18", 18));
    // Thirty digits fit no 64-bit integer; the comparison must still give a plain no.
    EXPECT_FALSE(numeral_equals("123456789012345678901234567890", 18));
}

TEST(Numerals, DigitsValueTakesDigitsOnlyUpToTheLargest) {
    const struct {
        const char* text;
        // The largest value is itself allowed: 4294967295 passes and 4294967296 does not. With
        // UINT64_MAX the next number is 2^64, which would wrap to 0 if the overflow went
        // unnoticed.
        std::uint64_t largest;
        // Leading zeros do not mean octal, "010" is 10. A sign, a blank, an exponent or an empty
        // text gives no value.
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0", 9, 0},
        {"010", 4294967295u, 10},
        {"4294967295", 4294967295u, 4294967295u},
        {"4294967296", 4294967295u, std::nullopt},
        {"99999999999999999999999", 4294967295u, std::nullopt},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, std::nullopt},
        {"", 9, std::nullopt},
        {"+5", 9, std::nullopt},
        {" 5", 9, std::nullopt},
        {"5 ", 9, std::nullopt},
        {"1e3", 9999, std::nullopt},
        {"-z", 9, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, digits_value(c.text, c.largest)) << c.text;
}
