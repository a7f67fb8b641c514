// Whether this process's C library is the one symprop's exp and log follow
// to the bit: glibc 2.36 running its FMA versions of exp and log (the
// processor has AVX2 and FMA and the library counts them active, which
// GLIBC_TUNABLES can undo). Comparisons with std::exp and std::log are made
// only there and skipped, saying why, elsewhere.
#pragma once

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

inline bool reference_library_here() {
#if defined(__GLIBC__) && defined(__x86_64__)
    return std::strcmp(gnu_get_libc_version(), "2.36") == 0 && CPU_FEATURE_ACTIVE(AVX2) &&
           CPU_FEATURE_ACTIVE(FMA);
#else
    return false;
#endif
}

inline const char* const not_the_reference_library =
    "the C library here is not glibc 2.36 with FMA, the one exp_of and log_of follow";
