// A trained network made ready for a pattern file: its weights, the vectors
// it was trained with, and the patterns over the vectors file's symbols,
// widened with !NILL to the network's slots, so that the forward pass of
// training (network.h) can be run on every pattern. Testing (decoding.h)
// and the hidden activations (hidden_activations.h) both start here.
#pragma once

#include <string>

#include "data/symbols.h"
#include "net/network.h"

struct NetworkPatterns {
    SymbolTable table;  // every symbol of the vectors file, in its order
    long length = 0;    // the vector length
    Network net;
    long input_slots = 0;  // the network's slots
    long output_slots = 0;
    // The pattern file's own input slots: the most input words on a line.
    long file_input_slots = 0;
    PatternSet patterns;  // over the symbols of `table`
    long nill = 0;        // the index of !NILL in `table`
};

// Loads the three files. "Het netwerk in %s past niet bij vectorlengte %li
// van %s" when the network's layers are no multiple of the vector length;
// "De patronen in %s zijn breder (%li/%li) dan het netwerk in %s (%li/%li)";
// "Onbekend woord in %s: %s" for a word of the patterns, or !NILL, that the
// vectors file lacks.
NetworkPatterns load_network_patterns(const std::string& pattern_file,
                                      const std::string& weights_file,
                                      const std::string& vectors_file);

// The input slots of pattern p that its line fills: the !NILL padding past
// the line's own words left off (one slot at least).
long input_shown(const NetworkPatterns& run, long p);
