// The fast kernels proved by an exponent window (window_sums.cpp and
// exact_change_updates.cpp): the quickest tiers, tried before those of
// lane_kernels.h, which stay behind them. Same contracts as there: results
// the plain kernels' to the bit, or a false return with nothing to use.
#pragma once

#include "base/table.h"

// window_sums.cpp: the negated forward sums, sums[c] for c = 1..columns-1,
// and the backward sums, sums[r] for r = 1..rows-1. True when every step was
// proved; otherwise `sums` holds no result and the next tier must compute
// it. `blocks` counts the blocks of steps tested (per group of eight lanes),
// `replayed` those that failed the quick test and were replayed with the
// full proof of every step.
bool forward_sums_window(const Table<float>& W, const float* lower, float* sums, long& blocks,
                         long& replayed);
bool backward_sums_window(const Table<float>& W, const float* upper_delta, float* sums,
                          long& blocks, long& replayed);

// exact_change_updates.cpp: W[r][c] += upper_delta[c] x eta x lower[r] (see
// update_plain) when every upper_delta[c] x eta is exactly a float, weights
// not proved redone in extended precision and counted in `redone`. `scaled`
// is scratch of at least `columns` floats. False, with W unchanged, when some
// change is not a float or a change or an activation is too large (or not
// finite) for the window: then the next tier must do it.
bool update_exact_change(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone);
