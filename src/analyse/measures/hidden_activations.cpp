/*
 * Runs each pattern through the network and keeps its hidden layer as a row, then averages those
 * rows per word in one input slot. mean_by_word finds the rows by pattern number, so its
 * activations must come from hidden_activations on the same run. It sums and counts in one pass,
 * then divides for the words that occurred.
 */
#include "analyse/measures/hidden_activations.h"

#include <algorithm>

#include "base/extended.h"

PatternActivations hidden_activations(NetworkPatterns& run) {
    const long hidden_units = run.net.hidden_units;
    const PatternSet& patterns = run.patterns;
    PatternActivations activations;
    activations.hidden_units = hidden_units;
    activations.hidden.resize(patterns.pattern_count, hidden_units);
    for (long p = 0; p < patterns.pattern_count; ++p) {
        forward_pass(run.net, run.table, patterns, p);
        // Unit j stands at net.hidden[j], hence the + 1; it lands in column j - 1. The copy must
        // precede the next forward_pass, which reuses the layer.
        std::copy(run.net.hidden.begin() + 1, run.net.hidden.begin() + 1 + hidden_units,
                  activations.hidden[p]);
        std::vector<std::string> words;
        for (long s = 0; s < input_shown(run, p); ++s)
            words.push_back(run.table.names[patterns.input_symbols[p][s]]);
        activations.input_words.push_back(words);
    }
    return activations;
}

WordActivations mean_by_word(const NetworkPatterns& run, const PatternActivations& activations,
                             long slot) {
    const long symbols = symbol_count(run.table), hidden_units = activations.hidden_units;
    const long reserved[2] = {find_symbol(run.table, "!NILL"), find_symbol(run.table, "!ANY")};
    // sums[y][j - 1]: the activations of hidden unit j summed over the
    // patterns with symbol y in the slot.
    std::vector<long> count(symbols, 0);
    // One flat list: with hidden_units = 3, symbol 2 owns entries 6 to 8.
    std::vector<extended> sums(static_cast<std::size_t>(symbols * hidden_units), extended(0));
    for (long p = 0; p < run.patterns.pattern_count; ++p) {
        const long y = run.patterns.input_symbols[p][slot - 1];
        if (y == reserved[0] || y == reserved[1]) continue;
        ++count[y];
        for (long j = 0; j < hidden_units; ++j)
            sums[y * hidden_units + j] = sums[y * hidden_units + j] + activations.hidden[p][j];
    }
    WordActivations words;
    std::vector<long> shown;
    for (long y = 0; y < symbols; ++y) {
        // Leaving out symbols without a pattern also keeps the division by count[y] below from
        // dividing by zero.
        if (count[y] == 0) continue;
        shown.push_back(y);
        words.words.push_back(run.table.names[y]);
        words.patterns.push_back(count[y]);
    }
    words.mean.resize(static_cast<long>(shown.size()), hidden_units);
    for (std::size_t w = 0; w < shown.size(); ++w) {
        const long y = shown[w];
        for (long j = 0; j < hidden_units; ++j)
            words.mean[static_cast<long>(w)][j] = store(sums[y * hidden_units + j] / count[y]);
    }
    return words;
}
