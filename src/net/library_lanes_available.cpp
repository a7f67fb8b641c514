// Whether the library's exp and log in lanes may be used. Compiled without
// AVX2, so that asking is safe on any processor.
#include "net/fast/library_lanes.h"

#include <cstring>

#if defined(__GLIBC__) && defined(__x86_64__)
#include <gnu/libc-version.h>
// The header is written for C: its _Bool is bool here (g++ knows _Bool in
// C++, clang does not).
#if defined(__clang__)
#define _Bool bool  // NOLINT(bugprone-reserved-identifier): the header's own name
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

// The C library whose exp and log the lanes were compared with on every float
// argument (the test labelled slow).
const char* const library_lanes_checked_version = "2.36";

bool library_lanes_proved(const char* library_version, bool avx2, bool fma) {
    return library_version != nullptr &&
           std::strcmp(library_version, library_lanes_checked_version) == 0 && avx2 && fma;
}

bool library_lanes_supported() {
#if defined(__GLIBC__) && defined(__x86_64__)
    // The processor must run the lanes' instructions, and the library must
    // count AVX2 and FMA as active, for only then does it dispatch exp and log
    // to the FMA versions that the lanes repeat (GLIBC_TUNABLES can turn them
    // off on a processor that has them).
    const bool avx2 = __builtin_cpu_supports("avx2") && CPU_FEATURE_ACTIVE(AVX2);
    const bool fma = __builtin_cpu_supports("fma") && CPU_FEATURE_ACTIVE(FMA);
    return library_lanes_proved(gnu_get_libc_version(), avx2, fma);
#else
    return false;
#endif
}

bool library_lanes_available() {
    return library_lanes_supported() && library_lanes_self_check();
}
