// Whether the library's exp and log in lanes may be used. Compiled without
// AVX2, so that asking is safe on any processor.
#include "net/fast/library_lanes.h"

#include <cstring>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

bool library_lanes_supported() {
#if defined(__GLIBC__) && defined(__x86_64__)
    // The version whose exp and log the lanes were compared with on every
    // float argument (the test labelled slow).
    return std::strcmp(gnu_get_libc_version(), "2.36") == 0 && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool library_lanes_available() {
    return library_lanes_supported() && library_lanes_self_check();
}
