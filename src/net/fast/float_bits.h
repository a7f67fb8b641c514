// The bits of floats and doubles that the fast kernels test: the number
// formats, the half step below a float, the margins of the updates and the
// exponent window of the quickest tiers. Plain constants, shared by every
// target the kernels are compiled for.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// The number formats

// A float keeps 23 bits of its significand, a double 52.
constexpr int float_fraction_bits = 23;
constexpr int double_fraction_bits = 52;
// The bits of a float but its sign: a float's magnitude.
constexpr std::int32_t float_magnitude_bits = 0x7FFFFFFF;
// A float's exponent field, bits 23..30.
constexpr std::int32_t float_exponent_bits = 0x7F800000;
// One step of a float's exponent field: its bit pattern doubles a normal float.
constexpr std::int32_t float_binade = 1 << float_fraction_bits;
// The bits of a double but its sign.
constexpr long long double_magnitude_bits = 0x7FFFFFFFFFFFFFFF;
// A double's exponent field, bits 52..62, and its bias.
constexpr long long double_exponent_bits = 0x7FF0000000000000;
constexpr long long double_exponent_bias = 1023;
// The normal floats: from 2^-126 on, below 2^128. Sums are kept below 2^127,
// so that no value near the top of the last binade rounds to infinity.
constexpr double smallest_normal_float = 0x1p-126;
constexpr double float_range_end = 0x1p127;

// The bits of a double's significand below a float's last place: 52 - 23.
constexpr int bits_below_float = double_fraction_bits - float_fraction_bits;
constexpr long long below_float_mask = (1LL << bits_below_float) - 1;  // 0x1FFFFFFF
// A float midpoint, in the binade of a double in the normal float range, has
// those 29 bits equal to a one followed by 28 zeros: half a float step.
constexpr long long float_midpoint_bits = 1LL << (bits_below_float - 1);  // 0x10000000

// Half the step of the float below |F| (F's own step, or for a power of two
// the finer one below it), as float bits: the exponent field of the float
// below |F| less 24 binades (23 fraction bits, and one for the half). Zero or
// negative, so failing every test |r| < half step, when that half step is not
// a normal float, that is for |F| below about 2^-102.
constexpr std::int32_t half_step_binades = (float_fraction_bits + 1) * float_binade;  // 24 << 23

// The margin the updates keep below the half step h (updates.cpp, and the
// exact-change updates above their window): the lemma's errors add up to
// (2^-47 + 2^-61.9) |F| + 2^-24 |error|, and as h >= 2^-26 |F| and
// |error| < h that is below 2^-20.7 h; 2^-19 h leaves room. h is a power of
// two, and the floats just below it lie 2^-24 h apart, so the margin is 32
// of them off h's bits.
constexpr int margin_binades = 19;
constexpr std::int32_t margin_steps = 32;
static_assert(margin_steps == 1 << (float_fraction_bits + 1 - margin_binades));
// w - F is exact when F lies within a factor of two of w, with the same sign:
// then their bit patterns differ by less than one binade, a difference that
// adding a binade shifts into [0, 2 binades), which has no bit from
// apart_shift on (updates.cpp).
constexpr int apart_shift = float_fraction_bits + 1;

// ---------------------------------------------------------------------------
// The exponent window

// d = field(acc) - field(w) - (field(x) - window_offset), on the fields in
// place (bits & float_exponent_bits, the field times 2^23): the three biases
// leave -127 binades, and the window's lower end, k = -15, adds 15, so that
// d = (k + 15) binades and the window is d in [0, 2^28).
constexpr int window_low = -15;
constexpr int exponent_bias = 127;
constexpr std::int32_t window_offset = (exponent_bias - window_low) * float_binade;  // 142 << 23
// The window's 32 binades: 2^5, so that the window is d below 2^28 and every
// d outside it sets a bit from 28 up.
constexpr int window_binades = 32;
constexpr std::int32_t window_outside = -(window_binades * float_binade);  // ~(2^28 - 1)
static_assert(window_offset == 142 << 23);
static_assert(window_outside == ~((1 << 28) - 1));
static_assert(window_low + window_binades - 1 == 16);  // the top: k <= 16
