// The AVX-512 intrinsics, for the *_avx512.cpp files only, included before
// anything else there; SYMPROP_SIXTEEN_LANES tells the shared headers to
// declare their sixteen-lane parts. GCC 12 warns of the undefined registers
// that some of them start from (_mm512_undefined_ps and _pd in its own header)
// as if they were used; the warnings are turned off for the rest of such a
// file, since their place in the intrinsics header must come after the turning
// off. The build configured with -DSYMPROP_EMULATED_AVX512=ON takes them from
// an emulation in AVX2 and FMA instead, so that the set runs on any processor.
#pragma once

#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if defined(SYMPROP_EMULATED_AVX512)
#include "emulated_avx512.h"
#else
#include <immintrin.h>
#endif
#define SYMPROP_SIXTEEN_LANES 1
