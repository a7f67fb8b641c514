// The software extended numbers: every operation works on the exact value
// of its operands as an integer times a power of two, wide enough (128 bits)
// that the one rounding at its end, to 64, 53 or 24 bits, is the correct one.
// Special values follow the x87: a NaN operand is passed on (made quiet),
// an invalid operation gives the x87's default NaN, negative and quiet.
#include "base/soft_extended.h"

#include <cstring>

namespace {

using soft_extended::bit_length;
using soft_extended::Wide;

constexpr std::uint16_t sign_bit = 0x8000;
constexpr int exponent_bias = 16383;
constexpr std::uint16_t top_exponent = 0x7FFF;  // infinities and NaNs
constexpr std::uint64_t integer_bit = 0x8000000000000000u;
constexpr std::uint64_t quiet_bit = 0x4000000000000000u;

enum class Kind { zero, finite, infinity, nan };

// A number taken apart: (-1)^negative x significand x 2^exponent, the
// significand with its bit 63 set when finite (a denormal is normalised).
struct Parts {
    Kind kind;
    bool negative;
    int exponent;
    std::uint64_t significand;
};

int leading_zeros(std::uint64_t x) {
    return __builtin_clzll(x);
}

Parts parts_of(SoftExtended x) {
    const bool negative = (x.sign_exponent & sign_bit) != 0;
    const int biased = x.sign_exponent & top_exponent;
    if (biased == top_exponent) {
        return {x.significand == integer_bit ? Kind::infinity : Kind::nan, negative, 0,
                x.significand};
    }
    if (biased == 0) {
        if (x.significand == 0) return {Kind::zero, negative, 0, 0};
        const int shift = leading_zeros(x.significand);
        return {Kind::finite, negative, 1 - exponent_bias - 63 - shift, x.significand << shift};
    }
    return {Kind::finite, negative, biased - exponent_bias - 63, x.significand};
}

SoftExtended made(bool negative, std::uint16_t biased, std::uint64_t significand) {
    SoftExtended x;
    x.sign_exponent = static_cast<std::uint16_t>((negative ? sign_bit : 0) | biased);
    x.significand = significand;
    return x;
}
SoftExtended zero(bool negative) {
    return made(negative, 0, 0);
}
SoftExtended infinity(bool negative) {
    return made(negative, top_exponent, integer_bit);
}
// What an invalid operation (inf - inf, 0 x inf, 0 / 0, inf / inf) gives.
SoftExtended default_nan() {
    return made(true, top_exponent, integer_bit | quiet_bit);
}
// The NaN an operation with NaN operands passes on, made quiet: a quiet one
// before a signalling one, else the one with the larger significand, else
// the positive one.
SoftExtended passed_nan(SoftExtended a, SoftExtended b) {
    const bool a_nan = parts_of(a).kind == Kind::nan;
    const bool b_nan = parts_of(b).kind == Kind::nan;
    bool first = a_nan;
    if (a_nan && b_nan) {
        const bool a_quiet = (a.significand & quiet_bit) != 0;
        const bool b_quiet = (b.significand & quiet_bit) != 0;
        if (a_quiet != b_quiet) {
            first = a_quiet;
        } else {
            first = a.significand > b.significand ||
                    (a.significand == b.significand && (a.sign_exponent & sign_bit) == 0);
        }
    }
    SoftExtended chosen = first ? a : b;
    chosen.significand |= quiet_bit;
    return chosen;
}

// A format numbers are rounded to: its significand's bits (the leading one
// included) and the exponents of the leading bit of its least and greatest
// normal numbers.
struct Format {
    int precision;
    int least_exponent;
    int greatest_exponent;
};
constexpr Format extended_format{64, 1 - exponent_bias, exponent_bias};
constexpr Format double_format{53, -1022, 1023};
constexpr Format float_format{24, -126, 127};

// m x 2^exponent (m > 0; a nonzero remainder below m's lowest bit may be
// folded into that bit, as long as m holds two bits more than the format's
// precision) rounded to nearest even in `format`: the significand q and the
// exponent of q's leading bit, or `infinite`. A subnormal result has
// `normal` false and q counts units of the least subnormal (q may round up
// to 2^(precision - 1), the least normal); a result below half of that is 0.
struct Rounded {
    bool infinite;
    bool normal;
    int leading_exponent;
    std::uint64_t significand;
};

Rounded rounded(Wide m, int exponent, const Format& format) {
    const int length = bit_length(m);
    int leading = exponent + length - 1;
    const bool normal = leading >= format.least_exponent;
    const int kept = normal ? format.precision : format.precision - (format.least_exponent - leading);
    if (kept < 0) return {false, false, 0, 0};
    const int shift = length - kept;
    Wide q = 0;
    if (shift <= 0) {
        q = m << -shift;
    } else {
        q = shift >= 128 ? 0 : m >> shift;
        const Wide remainder = m - (shift >= 128 ? 0 : q << shift);
        const Wide half = Wide{1} << (shift - 1);
        if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
    }
    if (!normal) return {false, false, 0, static_cast<std::uint64_t>(q)};
    if (q >> format.precision != 0) {  // rounded up to the next power of two
        q >>= 1;
        ++leading;
    }
    if (leading > format.greatest_exponent) return {true, true, 0, 0};
    return {false, true, leading, static_cast<std::uint64_t>(q)};
}

// (-1)^negative x m x 2^exponent as the nearest extended number.
SoftExtended extended_of(bool negative, Wide m, int exponent) {
    SoftExtended normal;
    if (soft_extended::rounded_normal(negative ? sign_bit : 0, m, exponent, normal)) return normal;
    const Rounded r = rounded(m, exponent, extended_format);
    if (r.infinite) return infinity(negative);
    if (!r.normal) {
        // A denormal, or the least normal number where it rounded up to it.
        return made(negative, (r.significand & integer_bit) != 0 ? 1 : 0, r.significand);
    }
    return made(negative, static_cast<std::uint16_t>(r.leading_exponent + exponent_bias),
                r.significand);
}

// A number of at most 64 significant bits, (-1)^negative x m x 2^exponent
// (m > 0), as the extended number it is exactly.
SoftExtended exactly(bool negative, std::uint64_t m, int exponent) {
    const int shift = leading_zeros(m);
    return made(negative, static_cast<std::uint16_t>(exponent + 63 - shift + exponent_bias),
                m << shift);
}

// The bits of a finite nonzero number, significand x 2^exponent with bit 63
// of the significand set, rounded to an IEEE format whose significand field
// has precision - 1 bits and whose exponent field follows it (the sign left
// out). In the normal range the 64 - precision bits below the kept ones
// decide the rounding.
std::uint64_t ieee_bits(std::uint64_t significand, int exponent, const Format& format) {
    const int fraction_bits = format.precision - 1;
    const int dropped = 64 - format.precision;
    const int all_ones_field = 2 * format.greatest_exponent + 1;
    const auto all_ones = static_cast<std::uint64_t>(all_ones_field);
    int leading = exponent + 63;
    if (leading >= format.least_exponent && leading <= format.greatest_exponent) {
        std::uint64_t q = significand >> dropped;
        const std::uint64_t rest = significand << (64 - dropped);
        if (rest > integer_bit || (rest == integer_bit && (q & 1) != 0)) {
            if (++q >> format.precision != 0) {
                q >>= 1;
                ++leading;
            }
        }
        if (leading > format.greatest_exponent) return all_ones << fraction_bits;
        const int biased_field = leading - format.least_exponent + 1;
        const auto biased = static_cast<std::uint64_t>(biased_field);
        return (biased << fraction_bits) | (q & ((std::uint64_t{1} << fraction_bits) - 1));
    }
    const Rounded r = rounded(significand, exponent, format);
    if (r.infinite) return all_ones << fraction_bits;
    if (!r.normal) return r.significand;  // the least normal's exponent field comes with it
    const int biased_field = r.leading_exponent - format.least_exponent + 1;
    const auto biased = static_cast<std::uint64_t>(biased_field);
    return (biased << fraction_bits) | (r.significand & ((std::uint64_t{1} << fraction_bits) - 1));
}

// An IEEE number's fields as an extended number, exactly.
SoftExtended from_ieee(bool negative, int biased, std::uint64_t fraction, int fraction_bits,
                       int all_ones) {
    if (biased == all_ones) {
        if (fraction == 0) return infinity(negative);
        return made(negative, top_exponent,
                    integer_bit | quiet_bit | (fraction << (63 - fraction_bits)));
    }
    const int bias = all_ones / 2;
    if (biased == 0) {
        if (fraction == 0) return zero(negative);
        return exactly(negative, fraction, 1 - bias - fraction_bits);
    }
    return made(negative, static_cast<std::uint16_t>(biased - bias + exponent_bias),
                integer_bit | (fraction << (63 - fraction_bits)));
}

}  // namespace

SoftExtended soft_extended::general_sum(SoftExtended a, SoftExtended b, bool subtract) {
    const Parts x = parts_of(a);
    Parts y = parts_of(b);
    if (x.kind == Kind::nan || y.kind == Kind::nan) return passed_nan(a, b);
    if (subtract) y.negative = !y.negative;
    if (x.kind == Kind::infinity) {
        return y.kind == Kind::infinity && x.negative != y.negative ? default_nan()
                                                                     : infinity(x.negative);
    }
    if (y.kind == Kind::infinity) return infinity(y.negative);
    if (x.kind == Kind::zero && y.kind == Kind::zero) return zero(x.negative && y.negative);
    if (y.kind == Kind::zero) return extended_of(x.negative, x.significand, x.exponent);
    if (x.kind == Kind::zero) return extended_of(y.negative, y.significand, y.exponent);
    // The larger magnitude first; its significand at bits 62..125, so that
    // the sum has room for a carry and 62 bits below the 64 it keeps.
    const Parts& large = x.exponent > y.exponent || (x.exponent == y.exponent &&
                                                     x.significand >= y.significand) ? x : y;
    const Parts& small = &large == &x ? y : x;
    const int distance = large.exponent - small.exponent;
    const Wide high = Wide{large.significand} << 62;
    Wide low = 1;  // all below the lowest bit kept: only its being nonzero counts
    if (distance < 126) {
        const Wide shifted = Wide{small.significand} << 62;
        low = shifted >> distance;
        if (low << distance != shifted) low |= 1;
    }
    const Wide m = large.negative == small.negative ? high + low : high - low;
    if (m == 0) return zero(false);  // x - x is +0 when rounding to nearest
    return extended_of(large.negative, m, large.exponent - 62);
}

SoftExtended soft_extended::general_of_float(float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return from_ieee((bits >> 31) != 0, static_cast<int>((bits >> 23) & 0xFF), bits & 0x7FFFFF, 23,
                      0xFF);
}

SoftExtended soft_extended::general_of_double(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return from_ieee((bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7FF),
                      bits & 0xFFFFFFFFFFFFFu, 52, 0x7FF);
}

SoftExtended soft_extended::general_product(SoftExtended a, SoftExtended b) {
    const Parts x = parts_of(a);
    const Parts y = parts_of(b);
    if (x.kind == Kind::nan || y.kind == Kind::nan) return passed_nan(a, b);
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
        return x.kind == Kind::zero || y.kind == Kind::zero ? default_nan() : infinity(negative);
    }
    if (x.kind == Kind::zero || y.kind == Kind::zero) return zero(negative);
    return extended_of(negative, Wide{x.significand} * y.significand, x.exponent + y.exponent);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const Parts x = parts_of(a);
    const Parts y = parts_of(b);
    if (x.kind == Kind::nan || y.kind == Kind::nan) return passed_nan(a, b);
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::infinity) return y.kind == Kind::infinity ? default_nan() : infinity(negative);
    if (y.kind == Kind::infinity) return zero(negative);
    if (y.kind == Kind::zero) return x.kind == Kind::zero ? default_nan() : infinity(negative);
    if (x.kind == Kind::zero) return zero(negative);
    // 2^64 x/y has 64 or 65 bits; two more from the remainder, and a last
    // one that says whether anything is left, make the rounding exact.
    const Wide numerator = Wide{x.significand} << 64;
    Wide q = numerator / y.significand;
    Wide remainder = numerator % y.significand;
    for (int extra = 0; extra < 2; ++extra) {
        remainder <<= 1;
        q <<= 1;
        if (remainder >= y.significand) {
            remainder -= y.significand;
            q |= 1;
        }
    }
    q <<= 1;
    if (remainder != 0) q |= 1;
    return extended_of(negative, q, x.exponent - y.exponent - 64 - 3);
}

namespace {

// -1, 0 or 1 as a is below, equal to or above b; 2 when they are unordered.
int ordering(SoftExtended a, SoftExtended b) {
    const Parts x = parts_of(a);
    const Parts y = parts_of(b);
    if (x.kind == Kind::nan || y.kind == Kind::nan) return 2;
    if (x.kind == Kind::zero && y.kind == Kind::zero) return 0;
    // Magnitudes order as their exponent field and significand do.
    const Wide size_a = (static_cast<Wide>(a.sign_exponent & top_exponent) << 64) | a.significand;
    const Wide size_b = (static_cast<Wide>(b.sign_exponent & top_exponent) << 64) | b.significand;
    if (x.kind == Kind::zero) return y.negative ? 1 : -1;
    if (y.kind == Kind::zero) return x.negative ? -1 : 1;
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    const int by_size = size_a < size_b ? -1 : size_a > size_b ? 1 : 0;
    return x.negative ? -by_size : by_size;
}

}  // namespace

bool operator==(SoftExtended a, SoftExtended b) {
    return ordering(a, b) == 0;
}
bool operator<(SoftExtended a, SoftExtended b) {
    return ordering(a, b) == -1;
}
bool operator<=(SoftExtended a, SoftExtended b) {
    const int order = ordering(a, b);
    return order == -1 || order == 0;
}
bool operator>(SoftExtended a, SoftExtended b) {
    return ordering(a, b) == 1;
}
bool operator>=(SoftExtended a, SoftExtended b) {
    const int order = ordering(a, b);
    return order == 1 || order == 0;
}

namespace {

// The bits of x rounded to the IEEE format of `width` bits whose
// significand has format.precision bits.
std::uint64_t ieee_of(SoftExtended x, const Format& format, int width) {
    const int fraction_bits = format.precision - 1;
    const std::uint64_t fraction = (std::uint64_t{1} << fraction_bits) - 1;
    const std::uint64_t exponent_field = ((std::uint64_t{1} << (width - 1)) - 1) & ~fraction;
    const Parts p = parts_of(x);
    std::uint64_t bits = p.negative ? std::uint64_t{1} << (width - 1) : 0;
    switch (p.kind) {
        case Kind::zero: break;
        case Kind::infinity: bits |= exponent_field; break;
        case Kind::nan: bits |= exponent_field | ((p.significand >> (64 - format.precision)) & fraction); break;
        case Kind::finite: bits |= ieee_bits(p.significand, p.exponent, format); break;
    }
    return bits;
}

}  // namespace

float soft_extended::general_to_float(SoftExtended x) {
    const auto bits = static_cast<std::uint32_t>(ieee_of(x, float_format, 32));
    float result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

double soft_extended::general_to_double(SoftExtended x) {
    const std::uint64_t bits = ieee_of(x, double_format, 64);
    double result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}
