// The AVX-512 intrinsics, for the *_avx512.cpp files only, included before
// anything else there. GCC 12 warns of the undefined registers that some of
// them start from (_mm512_undefined_ps and _pd in its own header) as if they
// were used; the warnings are turned off for the rest of such a file, since
// their place in the intrinsics header must come after the turning off.
#pragma once

#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
