// What the hidden layer makes of each pattern: the trained network presented
// with every pattern through the forward pass of training (network.h), its
// hidden units' activations kept; and their mean over the patterns that have
// a word in a chosen input slot.
#pragma once

#include <string>
#include <vector>

#include "analyse/inputs/network_patterns.h"
#include "base/table.h"

struct PatternActivations {
    long hidden_units = 0;
    // input_words[p]: the words of pattern p's input slots as its line fills
    // them (input_shown), spelled as the vectors file spells them.
    std::vector<std::vector<std::string>> input_words;
    // hidden[p][j - 1]: the activation of hidden unit j (1..hidden_units) on
    // pattern p, in file order.
    Table<float> hidden;
};
PatternActivations hidden_activations(NetworkPatterns& run);

struct WordActivations {
    std::vector<std::string> words;  // in the order of the vectors file
    std::vector<long> patterns;      // patterns[w]: those with words[w] in the slot
    // mean[w][j - 1]: the mean activation of hidden unit j over those
    // patterns, summed in extended precision and stored as a float.
    Table<float> mean;
};
// Every word that stands in input slot `slot` (from 1) of some pattern;
// patterns holding !NILL or !ANY there are passed over.
WordActivations mean_by_word(const NetworkPatterns& run, const PatternActivations& activations,
                             long slot);
