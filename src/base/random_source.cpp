/*
 * Steps a generator state the caller holds and scales its draws.
 */
#include "base/random_source.h"

void seed_random(RandomSource& random, std::time_t now) {
    random.state = static_cast<std::uint32_t>(now) & 0xFFFFu;
}

int next_random(RandomSource& random) {
    random.state = random.state * 22695477u + 1u;
    return static_cast<int>((random.state >> 16) & 0x7FFFu);
}

extended unit_random(int d) {
    // Converted before dividing: integer division would give only -1, 0 or 1.
    return extended(d - 16383) / 16383;
}
