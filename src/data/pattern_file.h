// The pattern file, read into the symbol table and the pattern set.
//
// Format: one pattern per line, its tokens separated by white space; the token
// "/" separates the input symbols from the output symbols. Empty lines and
// lines starting with "#" are skipped. Names ignore the case of A-Z.
//
//     # agent act patient
//     de jongen eet de soep / jongen eet soep
//     de soep kookt / !NILL kookt soep
//
// Shorter lines are padded with "!NILL" up to the widest line of the file. A
// NUL byte anywhere is refused: "Ongeldig teken in %s, regel %li".
#pragma once

#include "run/run_state.h"

// Reads settings.pattern_file: interns every symbol ("!NILL" 0 and "!ANY" 1
// first), gives every symbol a random vector, fixes the layer sizes
// input_units and output_units, and fills the pattern set.
void load_patterns(RunState& run);
