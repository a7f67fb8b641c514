// The bounds and binades of the logit arguments in lanes (the lemma of
// logit_arguments.cpp), shared by both widths. Include this only from this
// folder.
#pragma once

#include "net/fast/lanes.h"

// The smallest input taken in lanes: from 2^-50 on, q = 1 / x is at most
// 2^50 and its last place 2^-2 at most, so q - 1 is exact.
constexpr double smallest_fast_input = 0x1p-50;
// A 64-bit significand's last place lies 63 binades below its leading one:
// step = 2^(e - 63) for q in [2^e, 2^(e + 1)), as bits, is q's exponent field
// less this.
constexpr long long step_binades = 63LL << double_fraction_bits;
// 1 / step = 2^(63 - e): its biased exponent is 2 x 1023 + 63 less q's
// biased exponent, as bits this less q's exponent field.
constexpr long long inverse_step_bits = (2 * double_exponent_bias + 63) << double_fraction_bits;
static_assert(inverse_step_bits == static_cast<long long>(2109ULL << 52));
