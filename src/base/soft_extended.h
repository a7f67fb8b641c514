// Extended precision in software: the x87's double-extended numbers (a sign,
// a 15-bit exponent, a 64-bit significand with its integer bit) and the
// operations symprop's formulas use, each rounded to nearest even at 64 bits
// exactly as the x87 rounds it (its precision control at 64 bits). It is what
// `extended` is wherever long double is not the x87 format (base/extended.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

struct SoftExtended {
    std::uint64_t significand = 0;    // the integer bit is bit 63
    std::uint16_t sign_exponent = 0;  // the sign is bit 15; the exponent biased by 16383

    // Implicit, as a float, a double or an integer widens to long double in
    // a mixed expression; exact, as every one of them fits. A NaN keeps its
    // sign and payload and becomes quiet, as the x87 loads it.
    SoftExtended() = default;
    SoftExtended(float x);
    SoftExtended(double x);
    template <class Integer, std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
    SoftExtended(Integer n) : SoftExtended(from_integer(n)) {}

  private:
    template <class Integer>
    static SoftExtended from_integer(Integer n) {
        if constexpr (std::is_signed_v<Integer>) {
            if (n < 0) return from_magnitude(true, 0 - static_cast<std::uint64_t>(n));
        }
        return from_magnitude(false, static_cast<std::uint64_t>(n));
    }
    // The number (-1)^negative x magnitude.
    static SoftExtended from_magnitude(bool negative, std::uint64_t magnitude);
};

SoftExtended operator/(SoftExtended a, SoftExtended b);

// ---------------------------------------------------------------------------
// What the training's inner loops do most, inline: normal numbers (and
// zeros) converted, added and multiplied, normal results rounded to float
// and double. Everything else goes to the general functions of
// soft_extended.cpp, which give the same answers for every operand.

namespace soft_extended {

__extension__ typedef unsigned __int128 Wide;  // NOLINT(modernize-use-using): GCC's and clang's 128-bit integer

constexpr std::uint16_t sign_bit = 0x8000;
constexpr int bias = 16383;
constexpr std::uint64_t integer_bit = 0x8000000000000000u;

SoftExtended general_sum(SoftExtended a, SoftExtended b, bool subtract);
SoftExtended general_product(SoftExtended a, SoftExtended b);
SoftExtended general_of_float(float x);
SoftExtended general_of_double(double x);
float general_to_float(SoftExtended x);
double general_to_double(SoftExtended x);

inline SoftExtended made(std::uint16_t sign, int biased, std::uint64_t significand) {
    SoftExtended x;
    x.sign_exponent = static_cast<std::uint16_t>(sign | biased);
    x.significand = significand;
    return x;
}
// A normal number: its exponent neither 0 nor all ones (and its integer bit
// set, as every number made here has it).
inline bool normal(SoftExtended x) {
    const unsigned biased = x.sign_exponent & 0x7FFFu;
    return biased - 1 < 0x7FFEu && (x.significand & integer_bit) != 0;
}
inline int bit_length(Wide x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    if (high != 0) return 128 - __builtin_clzll(high);
    return 64 - __builtin_clzll(static_cast<std::uint64_t>(x));
}
// m x 2^exponent (m > 0, with at least two bits below the 64 it keeps, or
// exact) rounded to nearest even into `result`; false when the result is
// not a normal number, which the general rounding then gives. m is shifted
// up to fill 128 bits: the high 64 are the significand, the low 64 what
// rounding looks at.
inline bool rounded_normal(std::uint16_t sign, Wide m, int exponent, SoftExtended& result) {
    const int length = bit_length(m);
    int biased = exponent + length - 1 + bias;
    if (biased < 1 || biased > 0x7FFE) return false;
    const Wide filled = m << (128 - length);
    auto significand = static_cast<std::uint64_t>(filled >> 64);
    const auto rest = static_cast<std::uint64_t>(filled);
    if (rest > integer_bit || (rest == integer_bit && (significand & 1) != 0)) {
        if (++significand == 0) {  // rounded up to the next power of two
            significand = integer_bit;
            if (++biased > 0x7FFE) return false;
        }
    }
    result = made(sign, biased, significand);
    return true;
}

inline SoftExtended sum(SoftExtended a, SoftExtended b, bool subtract) {
    if (!normal(a) || !normal(b)) return general_sum(a, b, subtract);
    const auto sign_a = static_cast<std::uint16_t>(a.sign_exponent & sign_bit);
    const auto sign_b = static_cast<std::uint16_t>((b.sign_exponent & sign_bit) ^ (subtract ? sign_bit : 0));
    const int biased_a = a.sign_exponent & 0x7FFF, biased_b = b.sign_exponent & 0x7FFF;
    // The larger magnitude first, its significand at bits 62..125: room for
    // a carry, and 62 bits below the 64 kept.
    const bool a_larger = biased_a > biased_b || (biased_a == biased_b && a.significand >= b.significand);
    const std::uint64_t large = a_larger ? a.significand : b.significand;
    const std::uint64_t small = a_larger ? b.significand : a.significand;
    const int large_biased = a_larger ? biased_a : biased_b;
    const int distance = a_larger ? biased_a - biased_b : biased_b - biased_a;
    const Wide high = Wide{large} << 62;
    Wide low = 1;  // all below the lowest bit kept: only its being nonzero counts
    if (distance < 126) {
        const Wide shifted = Wide{small} << 62;
        low = shifted >> distance;
        if (low << distance != shifted) low |= 1;
    }
    const Wide m = sign_a == sign_b ? high + low : high - low;
    if (m == 0) return made(0, 0, 0);  // x - x is +0 when rounding to nearest
    SoftExtended result;
    if (rounded_normal(a_larger ? sign_a : sign_b, m, large_biased - bias - 63 - 62, result)) return result;
    return general_sum(a, b, subtract);
}


// x rounded to the IEEE type Float (its bits a Bits; `precision` bits of
// significand, normal exponents from 1 - greatest to greatest) where the
// result is normal: the top `precision` bits, rounded by those below them;
// `general` otherwise.
template <class Float, class Bits, int precision, int greatest>
inline Float rounded_ieee(SoftExtended x, Float (*general)(SoftExtended)) {
    constexpr int dropped = 64 - precision;
    constexpr int fraction_bits = precision - 1;
    constexpr int width = 8 * sizeof(Bits);
    constexpr Bits exponent_field = ((Bits{1} << (width - 1)) - 1) & ~((Bits{1} << fraction_bits) - 1);
    const int leading = (x.sign_exponent & 0x7FFF) - bias;
    if (normal(x) && leading >= 1 - greatest && leading <= greatest) {
        std::uint64_t q = x.significand >> dropped;
        const std::uint64_t rest = x.significand << (64 - dropped);
        if (rest > integer_bit || (rest == integer_bit && (q & 1) != 0)) ++q;
        // q's leading bit, and a carry above it, add to the exponent field.
        const auto bits = static_cast<Bits>(
            (static_cast<std::uint64_t>(x.sign_exponent & sign_bit) << (width - 16)) +
            (static_cast<std::uint64_t>(leading + greatest - 1) << fraction_bits) + q);
        if ((bits & exponent_field) != exponent_field) {
            Float result = 0;
            std::memcpy(&result, &bits, sizeof result);
            return result;
        }
    }
    return general(x);
}

}  // namespace soft_extended

inline SoftExtended::SoftExtended(float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    if (biased - 1 < 254) {
        *this = soft_extended::made(sign, static_cast<int>(biased) - 127 + soft_extended::bias,
                                    soft_extended::integer_bit | static_cast<std::uint64_t>(bits & 0x7FFFFF) << 40);
    } else if ((bits << 1) == 0) {
        *this = soft_extended::made(sign, 0, 0);
    } else {
        *this = soft_extended::general_of_float(x);
    }
}

inline SoftExtended::SoftExtended(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const auto biased = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    if (biased - 1 < 2046) {
        *this = soft_extended::made(sign, static_cast<int>(biased) - 1023 + soft_extended::bias,
                                    soft_extended::integer_bit | (bits & 0xFFFFFFFFFFFFFu) << 11);
    } else if ((bits << 1) == 0) {
        *this = soft_extended::made(sign, 0, 0);
    } else {
        *this = soft_extended::general_of_double(x);
    }
}

inline SoftExtended SoftExtended::from_magnitude(bool negative, std::uint64_t magnitude) {
    const auto sign = static_cast<std::uint16_t>(negative ? soft_extended::sign_bit : 0);
    if (magnitude == 0) return soft_extended::made(0, 0, 0);
    const int shift = __builtin_clzll(magnitude);
    return soft_extended::made(sign, soft_extended::bias + 63 - shift, magnitude << shift);
}

inline SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return soft_extended::sum(a, b, false);
}

inline SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return soft_extended::sum(a, b, true);
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
    using namespace soft_extended;
    if (!normal(a) || !normal(b)) return general_product(a, b);
    const auto sign = static_cast<std::uint16_t>((a.sign_exponent ^ b.sign_exponent) & sign_bit);
    const int biased = (a.sign_exponent & 0x7FFF) + (b.sign_exponent & 0x7FFF) - bias;
    if (((a.significand | b.significand) & 0xFFFFFFFFu) == 0 && biased >= 1 && biased < 0x7FFE) {
        // Two significands of at most 32 bits (two floats, say): their
        // product, of 63 or 64 bits, is exact.
        const std::uint64_t product = (a.significand >> 32) * (b.significand >> 32);
        if ((product & integer_bit) != 0) return made(sign, biased + 1, product);
        return made(sign, biased, product << 1);
    }
    // The product of two significands of 64 bits has 127 or 128.
    const Wide product = Wide{a.significand} * b.significand;
    SoftExtended result;
    if (rounded_normal(sign, product, biased - bias - 126, result)) return result;
    return general_product(a, b);
}

// IEEE comparisons: a NaN is unordered (every one of them false), and the
// two zeros are equal.
bool operator==(SoftExtended a, SoftExtended b);
bool operator<(SoftExtended a, SoftExtended b);
bool operator<=(SoftExtended a, SoftExtended b);
bool operator>(SoftExtended a, SoftExtended b);
bool operator>=(SoftExtended a, SoftExtended b);

// Rounded to nearest even, to float and to double, as the x87 stores them:
// subnormal results rounded once, too large ones infinite, a NaN keeping its
// sign and the high bits of its payload.
inline float to_float(SoftExtended x) {
    return soft_extended::rounded_ieee<float, std::uint32_t, 24, 127>(x, soft_extended::general_to_float);
}

inline double to_double(SoftExtended x) {
    return soft_extended::rounded_ieee<double, std::uint64_t, 53, 1023>(x,
                                                                        soft_extended::general_to_double);
}
