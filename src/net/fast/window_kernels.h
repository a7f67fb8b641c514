// The weight updates proved by an exponent window (exact_change_updates.cpp):
// the quickest tier of the updates, tried before those of lane_kernels.h,
// which stay behind it. Same contracts as there: results the plain kernels'
// to the bit, or a false return with nothing to use.
#pragma once

#include "base/table.h"

// exact_change_updates.cpp: W[r][c] += upper_delta[c] x eta x lower[r] (see
// update_plain) when every upper_delta[c] x eta is exactly a float, weights
// not proved redone in extended precision and counted in `redone`. `scaled`
// is scratch of at least `columns` floats. False, with W unchanged, when some
// change is not a float or a change or an activation is too large (or not
// finite) for the window: then the next tier must do it.
bool update_exact_change(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone);

// The same in sixteen lanes, AVX-512 (exact_change_updates_avx512.cpp): the
// same results, the same contract, and callable only where
// kernel_set_available(KernelSet::avx512).
bool update_exact_change_avx512(Table<float>& W, const float* upper_delta, float eta,
                                const float* lower, float* scaled, long& redone);

// What both widths of the exact-change updates test first: changes[c] =
// upper_delta[c] x eta for c = 1..columns-1, true when each is exactly a
// float and the largest fields of the changes and of lower[0..rows-1] pass
// the guard of the lemma (exact_change_updates.cpp).
bool window_changes(const float* upper_delta, float eta, const float* lower, long rows,
                    long columns, float* changes);
