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

#include <string>

#include "base/random_source.h"
#include "data/symbols.h"

// Reads `pattern_file`: interns every symbol ("!NILL" 0 and "!ANY" 1 first)
// and fills the pattern set, its error table with a row per pattern and
// `vector_length` cells per output slot. The symbols have no vectors yet.
void load_patterns(const std::string& pattern_file, long vector_length, SymbolTable& symbols,
                   PatternSet& patterns);

// A vector for every symbol, "!NILL" and "!ANY" included, in index order:
// x = unit_random(d) x vector_range, component = 1 / (1 + exp(-x)).
void draw_random_vectors(SymbolTable& symbols, long vector_length, float vector_range,
                         RandomSource& random);
