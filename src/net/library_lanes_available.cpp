// Whether the exp and log in lanes may be used. Compiled without AVX2, so
// that asking is safe on any processor.
#include "net/fast/library_lanes.h"
#include "net/kernels.h"

bool library_lanes_available() {
#if defined(__x86_64__)
    // The self-check runs AVX2 and FMA instructions: only where they are.
    return fast_kernels_available() && library_lanes_self_check();
#else
    return false;  // the lanes are built for x86-64 only
#endif
}
