/*
 * Joins a pattern file to a trained network by renumbering its symbols after the vectors file and
 * padding its rows to the network's width. The vectors file is loaded first, as its column count
 * decides how the network's layers divide into slots; the pattern file then gets a symbol table of
 * its own. Its symbols are looked up by name in the vectors table, and the rows are copied through
 * the resulting index. input_shown later leaves the padding out again for one pattern.
 */
#include "analyse/inputs/network_patterns.h"

#include <vector>

#include "base/report.h"
#include "data/net_files.h"
#include "data/pattern_file.h"

namespace {

// The index in the vectors file of every symbol the pattern file names.
std::vector<long> symbols_in_table(const SymbolTable& corpus, const SymbolTable& table,
                                   const std::string& pattern_file) {
    std::vector<long> index(symbol_count(corpus));
    for (long y = 0; y < symbol_count(corpus); ++y) {
        index[y] = find_symbol(table, corpus.names[y]);
        if (index[y] < 0) {
            fatal("Onbekend woord in %s: %s", pattern_file.c_str(), corpus.names[y].c_str());
        }
    }
    return index;
}

// The pattern set over the vectors file's symbols, widened with !NILL to the
// network's slots.
PatternSet patterns_for_network(const PatternSet& read, const std::vector<long>& index, long nill,
                                long input_slots, long output_slots, long output_units) {
    PatternSet patterns;
    patterns.pattern_count = read.pattern_count;
    patterns.input_slots = input_slots;
    patterns.output_slots = output_slots;
    // Every slot starts as !NILL, so the slots the loops below leave alone are already padding: a
    // row of 2 words in a network of 3 input slots becomes word, word, !NILL.
    patterns.input_symbols.resize(read.pattern_count, input_slots, nill);
    patterns.output_symbols.resize(read.pattern_count, output_slots, nill);
    patterns.error_table.resize(read.pattern_count, output_units, 0.0f);
    for (long p = 0; p < read.pattern_count; ++p) {
        for (long s = 0; s < read.input_slots; ++s)
            patterns.input_symbols[p][s] = index[read.input_symbols[p][s]];
        for (long s = 0; s < read.output_slots; ++s) {
            patterns.output_symbols[p][s] = index[read.output_symbols[p][s]];
        }
        patterns.order.push_back(p);
    }
    return patterns;
}

}  // namespace

NetworkPatterns load_network_patterns(const std::string& pattern_file,
                                      const std::string& weights_file,
                                      const std::string& vectors_file) {
    NetworkPatterns run;
    run.table = load_vector_table(vectors_file);
    run.length = run.table.vectors.columns;
    load_network(run.net, weights_file);
    // With vectors of length 8, 24 input units make 3 slots; 20 would leave half a vector over and
    // are refused.
    if (run.net.input_units % run.length != 0 || run.net.output_units % run.length != 0) {
        fatal("Het netwerk in %s past niet bij vectorlengte %li van %s", weights_file.c_str(),
              run.length, vectors_file.c_str());
    }

    SymbolTable corpus_symbols;
    PatternSet corpus_patterns;
    load_patterns(pattern_file, run.length, corpus_symbols, corpus_patterns);
    run.input_slots = run.net.input_units / run.length;
    run.output_slots = run.net.output_units / run.length;
    // Narrower patterns can be padded, but wider ones would make patterns_for_network write past
    // the end of its rows.
    if (corpus_patterns.input_slots > run.input_slots ||
        corpus_patterns.output_slots > run.output_slots) {
        fatal("De patronen in %s zijn breder (%li/%li) dan het netwerk in %s (%li/%li)",
              pattern_file.c_str(), corpus_patterns.input_slots, corpus_patterns.output_slots,
              weights_file.c_str(), run.input_slots, run.output_slots);
    }
    // Kept from before the widening, since run.patterns carries the network's slot count instead.
    run.file_input_slots = corpus_patterns.input_slots;
    const std::vector<long> index = symbols_in_table(corpus_symbols, run.table, pattern_file);
    run.nill = find_symbol(run.table, "!NILL");
    if (run.nill < 0) fatal("Onbekend woord in %s: %s", vectors_file.c_str(), "!NILL");
    run.patterns = patterns_for_network(corpus_patterns, index, run.nill, run.input_slots,
                                        run.output_slots, run.net.output_units);
    return run;
}

// Walks back from the file's last slot and stops at the first word: with 3 file slots, a row of
// word, !NILL, !NILL gives 1. A !NILL between two words still counts.
long input_shown(const NetworkPatterns& run, long p) {
    long shown = run.file_input_slots;
    while (shown > 1 && run.patterns.input_symbols[p][shown - 1] == run.nill)
        --shown;
    return shown;
}
