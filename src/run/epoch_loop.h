// The epoch loop: every pattern once per epoch in a fresh random order, until
// an epoch changes nothing or the epoch limit is reached.
#pragma once

#include "run/run_state.h"

// Trains to the end, printing the header, statistics lines, progress counters
// and the closing bell as the verbosity asks; with -u it saves a snapshot at
// every -u-th epoch boundary, epoch 0 included. An interrupt (SIGINT, SIGTERM, SIGHUP)
// ends it after the presentation under way, or after the snapshot under way,
// without the bell.
void run_epochs(RunState& run);

// Permutes patterns.order in place: for n from pattern_count - 1 down to 1,
// exchange order[n] with order[draw mod (n + 1)].
void shuffle_order(PatternSet& patterns, RandomSource& random);

// Prints the table header, its threshold column at 3 x quit_error.
void print_header_line(float quit_error);
