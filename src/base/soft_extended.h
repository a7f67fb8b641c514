// Extended precision in software: the x87's double-extended numbers (a sign,
// a 15-bit exponent, a 64-bit significand with its integer bit) and the
// operations symprop's formulas use, each rounded to nearest even at 64 bits
// exactly as the x87 rounds it (its precision control at 64 bits). It is what
// `extended` is wherever long double is not the x87 format (base/extended.h).
#pragma once

#include <cstdint>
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

SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);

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
float to_float(SoftExtended x);
double to_double(SoftExtended x);
