// Prints the three answers behind library_lanes_available(), one a line, so
// that a test can ask them of a process started with another environment
// (GLIBC_TUNABLES is read only when a process starts).
#include <cstdio>

#include "net/fast/library_lanes.h"

int main() {
    // The self-check runs AVX2 and FMA instructions: ask it only where the
    // processor has them.
    const bool processor = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    std::printf("supported %s\n", library_lanes_supported() ? "yes" : "no");
    std::printf("self-check %s\n", !processor ? "not run" : library_lanes_self_check() ? "yes" : "no");
    std::printf("available %s\n", library_lanes_available() ? "yes" : "no");
    return 0;
}
