// The progress counter of a pass over the corpus.
#pragma once

#include <cstdio>

// Prints "%3li\r" for pattern p and flushes it, so that it is seen at once and
// the next one overwrites it. Once standard output has failed (a reader that
// has gone, a full disk) no more counters are tried: they would only fail
// again, and the failure is reported when the program ends.
inline void show_progress_counter(long p) {
    if (std::ferror(stdout)) return;
    std::printf("%3li\r", p);
    std::fflush(stdout);
}
