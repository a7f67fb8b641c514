// A run state built from a pattern text the way configuration builds it, for
// tests that exercise the network on a known corpus.
#pragma once

#include <string>

#include "run/run_state.h"
#include "support/temp_dir.h"

// Reads `patterns` (written to a file in `dir`), sets the reserved vectors and
// builds the network; weights are drawn from the random source at `seed`.
RunState small_run(const TempDir& dir, const std::string& patterns, long vector_length,
                   long hidden_units = 0, unsigned seed = 1);
