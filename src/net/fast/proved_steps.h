// Steps of the sums with the full proof of proved_steps.cpp, for the blocks
// the window sums (window_sums.cpp) cannot prove by their quick test.
// Compiled for AVX2 and FMA: include this only from the files of this folder.
#pragma once

#include <immintrin.h>

// `steps` steps of eight sums, sum -/+ w[i] x[i] in order (- when `negated`),
// each rounded once to float; `proved` loses the lanes where a step could not
// be proved to round as the extended computation does.
__m256 proved_steps(bool negated, __m256 sum, const __m256* w, const __m256* x, int steps,
                    __m256& proved);

#ifdef SYMPROP_SIXTEEN_LANES
// The same on sixteen sums (proved_steps_avx512.cpp), for the AVX-512 set;
// `proved` is a mask register of the lanes.
__m512 proved_steps(bool negated, __m512 sum, const __m512* w, const __m512* x, int steps,
                    __mmask16& proved);
#endif
