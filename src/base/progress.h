// The progress counter of a pass over the corpus.
#pragma once

#include <cstdio>

// Prints "%3li\r" for pattern p and flushes it, so that it is seen at once and
// the next one overwrites it.
inline void show_progress_counter(long p) {
    std::printf("%3li\r", p);
    std::fflush(stdout);
}
