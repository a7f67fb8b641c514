// The random source: one linear congruential generator for the whole run.
//
// state <- state * 22695477 + 1 (mod 2^32); a draw is bits 16..30 of the new
// state, a number from 0 to 32767. The run seeds it from the clock; tests set
// `state` directly.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/extended.h"

struct RandomSource {
    std::uint32_t state = 0;
};

// The state becomes the low 16 bits of the calendar time in seconds.
void seed_random(RandomSource& random, std::time_t now);

// One draw, 0 to 32767.
int next_random(RandomSource& random);

// Maps a draw d to (d - 16383) / 16383, from -1 to 16384/16383. The quotient is
// kept in extended precision: callers multiply it by the range it scales and
// round only that product to float.
extended unit_random(int d);
