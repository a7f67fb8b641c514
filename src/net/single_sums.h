// The forward and backward sums in single-precision lanes, eight units at a
// time: the quickest of the fast kernels, for sums whose every step can be
// proved to round as the extended computation does. Compiled for AVX2 and
// FMA, like the other fast kernels, and called only by them.
#pragma once

#include "base/table.h"

// The negated sums of the forward pass, sums[c] for c = 1..columns-1 (see
// layer_plain). True when every step was proved; otherwise `sums` holds no
// result and a kernel with wider lanes must compute it.
bool forward_sums_single(const Table<float>& W, const float* lower, float* sums);

// The backward sums, sums[r] for r = 1..rows-1 (see back_sums_plain); true
// when every step was proved, as above.
bool backward_sums_single(const Table<float>& W, const float* upper_delta, float* sums);
