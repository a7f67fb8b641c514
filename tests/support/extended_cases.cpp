/*
 * Runs the SoftExtended operations beside the processor's own long double and compares the results
 * bit for bit, where long double has a 64-bit significand. Operands draws the numbers from a
 * seeded generator, check_pair() and check_roundings() compute each result both ways, and Checker
 * counts them and describes mismatches in the ExtendedCheck that check_against_x87() returns. One
 * generator feeds the draws in sequence, so adding or removing one changes the operands that
 * follow. With another long double x87_here() is false and nothing is compared.
 */
#include "support/extended_cases.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "base/soft_extended.h"

#if __LDBL_MANT_DIG__ == 64

namespace {

long double as_x87(SoftExtended x) {
    long double r = 0;
    // An x87 number keeps its significand in bytes 0 to 7 and its sign and exponent in bytes 8 and
    // 9; the rest of a long double is padding.
    std::memcpy(&r, &x.significand, sizeof x.significand);
    std::memcpy(reinterpret_cast<char*>(&r) + 8, &x.sign_exponent, sizeof x.sign_exponent);
    return r;
}
SoftExtended from_x87(long double r) {
    SoftExtended x;
    std::memcpy(&x.significand, &r, sizeof x.significand);
    std::memcpy(&x.sign_exponent, reinterpret_cast<const char*>(&r) + 8, sizeof x.sign_exponent);
    return x;
}
SoftExtended made(bool negative, int biased, std::uint64_t significand) {
    SoftExtended x;
    // `biased` has to lie in 0 to 0x7FFF, or it would spill into the sign at bit 15. -1 is 0xBFFF
    // with significand 0x8000000000000000.
    x.sign_exponent = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased);
    x.significand = significand;
    return x;
}
std::string shown(SoftExtended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.sign_exponent,
                  static_cast<unsigned long long>(x.significand));
    return text;
}

class Operands {
  public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    std::uint64_t bits() { return random_(); }
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    bool coin() { return (random_() & 1) != 0; }

    // A significand with its integer bit, its lowest `zeros` bits clear.
    std::uint64_t significand(int zeros) {
        // Callers pass up to 64, a shift the line below could not make; from 63 on only the
        // integer bit is left.
        if (zeros >= 63) return 0x8000000000000000u;
        return (bits() | 0x8000000000000000u) & ~((std::uint64_t{1} << zeros) - 1);
    }
    // A number of any kind, mostly finite, its exponent near `centre`.
    SoftExtended number(int centre, int spread) {
        switch (below(24)) {
            case 0: return made(coin(), 0, 0);                              // a zero
            case 1: return made(coin(), 0x7FFF, 0x8000000000000000u);       // an infinity
            case 2: return made(coin(), 0x7FFF, 0xC000000000000000u | (coin() ? bits() >> 2 : 0));  // a NaN
            case 3: return SoftExtended(float_of(static_cast<std::uint32_t>(bits())));
            case 4: return SoftExtended(double_of(bits()));
            // Shifting by 1 to 63 clears the integer bit, which a denormal must not have.
            case 5: return made(coin(), 0, bits() >> (1 + below(63)));     // a denormal
            case 6: return SoftExtended(static_cast<long long>(bits()) >> below(64));
            default: break;
        }
        // 16383 is the exponent bias: centre 0 and spread 40 give 16343 to 16423, exponents -40 to
        // 40.
        const int biased = 16383 + centre - spread + below(2 * spread + 1);
        // Kept within 1 to 0x7FFE, since 0 is for zeros and denormals and 0x7FFF for infinities
        // and NaNs.
        return made(coin(), biased < 1 ? 1 : biased > 0x7FFE ? 0x7FFE : biased, significand(below(65)));
    }
    // A number next to `a`: a few binades away at most, its significand
    // sharing high bits with a's or short, so that sums cancel and land on
    // midpoints.
    SoftExtended near(SoftExtended a) {
        const int biased = a.sign_exponent & 0x7FFF;
        if (biased == 0 || biased == 0x7FFF) return number(0, 40);
        // Three times in four at most two binades off; otherwise up to 139, where the smaller
        // operand can lie wholly below the larger one's last bit.
        const int distance = below(4) == 0 ? below(140) : below(3);
        const int moved = biased + (coin() ? distance : -distance);
        std::uint64_t s = a.significand;
        switch (below(4)) {
            // A shift of 50 changes at most the low 14 bits, so at equal exponents a difference
            // cancels the 50 leading ones.
            case 0: s ^= bits() >> below(64); break;
            case 1: s = significand(below(65)); break;
            case 2: s = 0x8000000000000000u | (std::uint64_t{1} << below(63)); break;
            default: s += coin() ? 1 : -1; break;
        }
        // The XOR can clear the integer bit, and adding 1 to all ones wraps to 0; a normal number
        // needs that bit.
        s |= 0x8000000000000000u;
        return made(coin(), moved < 1 ? 1 : moved > 0x7FFE ? 0x7FFE : moved, s);
    }
    // A number whose rounding to `precision` bits is a tie, or one unit of
    // the last place beside one, its leading bit at exponent `exponent`.
    SoftExtended near_midpoint(int precision, int exponent) {
        const int low = 64 - precision;  // bits below the kept ones
        // For precision 24, `low` is 40: bits 0 to 39 are cleared, then bit 39, half a unit of the
        // kept bits, is set, an exact tie.
        std::uint64_t s = significand(low) | (std::uint64_t{1} << (low - 1));
        // A step of one lands just above or just below the tie without reaching the kept bits.
        if (coin()) s += coin() ? 1 : -1;
        return made(coin(), 16383 + exponent, s | 0x8000000000000000u);
    }

    static float float_of(std::uint32_t bits) {
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    static double double_of(std::uint64_t bits) {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

  private:
    std::mt19937_64 random_;
};

std::uint32_t bits_of(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
std::uint64_t bits_of(double d) {
    std::uint64_t b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

class Checker {
  public:
    explicit Checker(ExtendedCheck& check) : check_(check) {}

    void same(const char* what, SoftExtended a, SoftExtended b, SoftExtended soft, long double x87) {
        const SoftExtended hard = from_x87(x87);
        ++check_.operations;
        // Field by field, since == would call the two zeros equal and a NaN different from itself.
        if (soft.sign_exponent == hard.sign_exponent && soft.significand == hard.significand) return;
        note(std::string(what) + " " + shown(a) + " " + shown(b) + ": x87 " + shown(hard) +
             ", soft " + shown(soft));
    }
    void same(const char* what, SoftExtended a, SoftExtended b, bool soft, bool x87) {
        ++check_.operations;
        if (soft == x87) return;
        note(std::string(what) + " " + shown(a) + " " + shown(b) + ": x87 " + (x87 ? "true" : "false"));
    }
    void same_bits(const char* what, SoftExtended a, std::uint64_t soft, std::uint64_t x87) {
        ++check_.operations;
        if (soft == x87) return;
        char text[128];
        std::snprintf(text, sizeof text, "%s %s: x87 %llx, soft %llx", what, shown(a).c_str(),
                      static_cast<unsigned long long>(x87), static_cast<unsigned long long>(soft));
        note(text);
    }

  private:
    void note(const std::string& text) {
        // Every mismatch counts, but only the first ten are described, so that a broken operation
        // does not flood the output.
        if (check_.mismatches++ < 10) check_.described.push_back(text);
    }
    ExtendedCheck& check_;
};

// Every operation on one pair of operands.
void check_pair(Checker& checker, SoftExtended a, SoftExtended b) {
    const long double x = as_x87(a), y = as_x87(b);
    checker.same("+", a, b, a + b, x + y);
    checker.same("-", a, b, a - b, x - y);
    checker.same("*", a, b, a * b, x * y);
    checker.same("/", a, b, a / b, x / y);
    checker.same("==", a, b, a == b, x == y);
    checker.same("<", a, b, a < b, x < y);
    checker.same("<=", a, b, a <= b, x <= y);
    checker.same(">", a, b, a > b, x > y);
    checker.same(">=", a, b, a >= b, x >= y);
}

void check_roundings(Checker& checker, SoftExtended a) {
    const long double x = as_x87(a);
    // The cast goes straight from long double to float; passing through double on the way could
    // round twice.
    checker.same_bits("float", a, bits_of(to_float(a)), bits_of(static_cast<float>(x)));
    checker.same_bits("double", a, bits_of(to_double(a)), bits_of(static_cast<double>(x)));
}

}  // namespace

bool x87_here() {
    return true;
}

// One round makes 65 comparisons: five pairs at 9 each, eight roundings at 2 and four conversions.
// The tests require a least number of operations, so dropping checks here can fail them.
ExtendedCheck check_against_x87(std::uint64_t seed, long rounds) {
    ExtendedCheck check;
    Checker checker(check);
    Operands operands(seed);
    for (long round = 0; round < rounds; ++round) {
        // Operands anywhere, and next to each other.
        const SoftExtended a = operands.number(0, operands.coin() ? 40 : 300);
        check_pair(checker, a, operands.number(0, 40));
        const SoftExtended b = operands.near(a);
        check_pair(checker, a, b);
        check_pair(checker, b, a);
        // Short significands, whose products and quotients fall on midpoints.
        const SoftExtended c = SoftExtended(static_cast<float>(operands.bits() >> 40) + 1.0f);
        const SoftExtended d = SoftExtended(static_cast<double>(operands.bits() >> (12 + operands.below(20))));
        check_pair(checker, c, d);
        check_pair(checker, c * d, SoftExtended(static_cast<float>(operands.bits() >> 39)));
        // Roundings to float and double on and beside their midpoints, in the
        // normal range, among the subnormals and at the overflow.
        const int float_exponents[] = {operands.below(200) - 100, -126 - operands.below(26),
                                       126 + operands.below(3)};
        // Besides the middle range, -1022 down to -1076 passes the least double, 2^-1074, and 1022
        // to 1024 passes the greatest, just under 2^1024.
        const int double_exponents[] = {operands.below(600) - 300, -1022 - operands.below(55),
                                        1022 + operands.below(3)};
        for (int exponent : float_exponents) check_roundings(checker, operands.near_midpoint(24, exponent));
        for (int exponent : double_exponents) check_roundings(checker, operands.near_midpoint(53, exponent));
        check_roundings(checker, a);
        check_roundings(checker, b);
        // Conversions from float, double and integers, of every bit pattern.
        const auto f = static_cast<std::uint32_t>(operands.bits());
        const float from_float = Operands::float_of(f);
        // A conversion has one operand; it is given twice because same() prints two in its
        // message.
        checker.same("from float", SoftExtended(from_float), SoftExtended(from_float),
                     SoftExtended(from_float), static_cast<long double>(from_float));
        const double from_double = Operands::double_of(operands.bits());
        checker.same("from double", SoftExtended(from_double), SoftExtended(from_double),
                     SoftExtended(from_double), static_cast<long double>(from_double));
        const long long integer = static_cast<long long>(operands.bits()) >> operands.below(64);
        checker.same("from integer", SoftExtended(integer), SoftExtended(integer),
                     SoftExtended(integer), static_cast<long double>(integer));
        const int small = static_cast<int>(operands.bits() >> 50) - 8192;
        checker.same("from int", SoftExtended(small), SoftExtended(small), SoftExtended(small),
                     static_cast<long double>(small));
    }
    return check;
}

#else

bool x87_here() {
    return false;
}

// There is nothing to compare with; the tests ask x87_here() first and skip.
ExtendedCheck check_against_x87(std::uint64_t, long) {
    return {};
}

#endif
