// Testing a trained network: the corpus's words are looked up in the vectors
// file, the network (sized by its weights file) is presented with every
// pattern through the same forward pass as training, and each output slot is
// decoded to the symbol whose vector lies nearest (Euclidean distance, all
// symbols of the vectors file, the reserved ones included).
#include "analyse/decoding.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "data/net_files.h"
#include "data/pattern_file.h"
#include "base/report.h"

namespace {

// The symbol whose vector lies nearest to units[0..length-1]; the lowest
// index among equals.
long nearest_symbol(const SymbolTable& symbols, const float* units) {
    // units must hold at least this many values, one for each column of a symbol's vector.
    const long length = symbols.vectors.columns;
    long best = 0;
    double best_distance = INFINITY;
    for (long y = 0; y < symbol_count(symbols); ++y) {
        double distance = 0;
        for (long c = 0; c < length; ++c) {
            const double d = static_cast<double>(units[c]) - symbols.vectors[y][c];
            // The square root is left out, as it would not change which distance is smallest.
            // Units (0.9, 0.2) lie at 0.01 + 0.04 = 0.05 from (1, 0) and at 0.01 + 0.64 = 0.65
            // from (1, 1), so the first wins.
            distance += d * d;
        }
        // The strict comparison is what keeps the lowest index when two symbols are equally near.
        if (distance < best_distance) {
            best_distance = distance;
            best = y;
        }
    }
    return best;
}

// The index in the vectors file of every symbol the pattern file names.
std::vector<long> symbols_in_table(const SymbolTable& corpus, const SymbolTable& table,
                                   const std::string& pattern_file) {
    // Position is the corpus's own symbol number, content the row in the vectors file; the two
    // numberings need not agree.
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
    // The caller must have checked that the patterns are no wider than the network, because the
    // copying below writes read.input_slots and read.output_slots entries into rows of the
    // network's width.
    PatternSet patterns;
    patterns.pattern_count = read.pattern_count;
    patterns.input_slots = input_slots;
    patterns.output_slots = output_slots;
    // Every slot starts as !NILL and the file's words then overwrite the leading ones: a pattern
    // of two input words in a network of four slots becomes word, word, !NILL, !NILL.
    patterns.input_symbols.resize(read.pattern_count, input_slots, nill);
    patterns.output_symbols.resize(read.pattern_count, output_slots, nill);
    patterns.error_table.resize(read.pattern_count, output_units, 0.0f);
    for (long p = 0; p < read.pattern_count; ++p) {
        for (long s = 0; s < read.input_slots; ++s)
            patterns.input_symbols[p][s] = index[read.input_symbols[p][s]];
        for (long s = 0; s < read.output_slots; ++s) {
            patterns.output_symbols[p][s] = index[read.output_symbols[p][s]];
        }
        // Patterns keep the order of the file.
        patterns.order.push_back(p);
    }
    return patterns;
}

// A null `wrong` prints all names plainly; otherwise it needs an entry for every slot, and the
// names it marks are put between asterisks.
void print_slots(const char* label, const SymbolTable& symbols, const long* slots, long count,
                 const std::vector<bool>* wrong = nullptr) {
    std::printf("  %-9s", label);
    for (long s = 0; s < count; ++s) {
        const char* name = symbols.names[slots[s]].c_str();
        if (wrong != nullptr && (*wrong)[s]) {
            std::printf(" *%s*", name);
        } else {
            std::printf(" %s", name);
        }
    }
    std::printf("\n");
}

// An empty whole counts as 0 percent, which avoids a division by zero when there are no patterns.
double percent(long part, long whole) {
    return whole == 0 ? 0.0 : 100.0 * part / whole;
}

}  // namespace

// Loads the vectors, network and patterns, brings them to one symbol numbering and one width, then
// tests pattern by pattern and prints a summary of what it also returns. Only the first vectors
// file and the first weights file are used, and settings.pattern_file must be set.
TestSummary run_test_job(const AnalyseSettings& settings) {
    const std::string& pattern_file = *settings.pattern_file;
    const SymbolTable table = load_vector_table(settings.vectors_files.front());
    const long length = table.vectors.columns;
    Network net;
    load_network(net, settings.weights_files.front());
    // Slots are whole vectors laid end to end, so both layers must be multiples of the vector
    // length: with length 10, 40 units make four slots and 45 are refused.
    if (net.input_units % length != 0 || net.output_units % length != 0) {
        fatal("Het netwerk in %s past niet bij vectorlengte %li van %s",
              settings.weights_files.front().c_str(), length, settings.vectors_files.front().c_str());
    }

    // A separate state receives the patterns, so the loader numbers the words in its own symbol
    // table; that numbering is translated below before the network sees it.
    RunState corpus;
    corpus.settings.pattern_file = pattern_file;
    corpus.settings.vector_length = length;
    corpus.settings.verbosity = 0;
    load_patterns(corpus);
    const long input_slots = net.input_units / length;
    const long output_slots = net.output_units / length;
    // Narrower patterns are accepted and padded; wider ones have no units to go to.
    if (corpus.patterns.input_slots > input_slots || corpus.patterns.output_slots > output_slots) {
        fatal("De patronen in %s zijn breder (%li/%li) dan het netwerk in %s (%li/%li)",
              pattern_file.c_str(), corpus.patterns.input_slots, corpus.patterns.output_slots,
              settings.weights_files.front().c_str(), input_slots, output_slots);
    }
    const std::vector<long> index = symbols_in_table(corpus.symbols, table, pattern_file);
    // The padding symbol has to exist in the vectors file even if no pattern needs padding, as it
    // also serves to trim the printed input.
    const long nill = find_symbol(table, "!NILL");
    if (nill < 0) fatal("Onbekend woord in %s: %s", settings.vectors_files.front().c_str(), "!NILL");
    const PatternSet patterns = patterns_for_network(corpus.patterns, index, nill, input_slots,
                                                     output_slots, net.output_units);

    TestSummary summary;
    summary.patterns = patterns.pattern_count;
    summary.output_slots = output_slots;
    summary.right_per_slot.assign(output_slots, 0);
    // Both buffers are reused and fully overwritten for each pattern.
    std::vector<long> decoded(output_slots);
    std::vector<bool> wrong(output_slots);
    for (long p = 0; p < patterns.pattern_count; ++p) {
        // Must come before the error and decoding loops, which read this pattern's results from
        // net.
        forward_pass(net, table, patterns, p);
        double largest = 0;
        // Units are numbered from 1, so the loop includes output_units itself.
        for (long k = 1; k <= net.output_units; ++k) {
            const double error = std::fabs(static_cast<double>(net.output[k]) - net.target[k]);
            largest = std::max(largest, error);
            summary.error_total += error;
            ++summary.units;
            // An error exactly equal to the tolerance is not counted.
            if (error > settings.quit_error) ++summary.above;
        }
        summary.largest_error = std::max(summary.largest_error, largest);
        bool all_right = true;
        for (long s = 0; s < output_slots; ++s) {
            // The 1 skips the unused element 0: with vector length 10, slot 2 starts at
            // output[21].
            decoded[s] = nearest_symbol(table, net.output.data() + 1 + s * length);
            // Both sides are rows of the vectors file, so comparing indices is enough. Padded
            // slots are judged too: there the network has to produce !NILL.
            wrong[s] = decoded[s] != patterns.output_symbols[p][s];
            if (wrong[s]) {
                all_right = false;
            } else {
                ++summary.right_per_slot[s];
            }
        }
        if (all_right) ++summary.patterns_right;

        // The input without the !NILL padding past the line's own words.
        long shown = corpus.patterns.input_slots;
        while (shown > 1 && patterns.input_symbols[p][shown - 1] == nill)
            --shown;
        std::printf("Patroon %li\n", p + 1);
        print_slots("Invoer:", table, patterns.input_symbols[p], shown);
        print_slots("Doel:", table, patterns.output_symbols[p], output_slots);
        print_slots("Uitvoer:", table, decoded.data(), output_slots, &wrong);
        std::printf("  Grootste fout: %.6f\n", largest);
    }

    long words_right = 0;
    std::printf("\nSamenvatting over %li patronen met %li uitvoerslots:\n", summary.patterns,
                output_slots);
    std::printf("  Goed per slot:       ");
    for (long s = 0; s < output_slots; ++s) {
        std::printf(" %5.1f%%", percent(summary.right_per_slot[s], summary.patterns));
        words_right += summary.right_per_slot[s];
    }
    std::printf("\n");
    // Padded slots count as words here, as they do in right_per_slot: 50 patterns with 3 output
    // slots make 150 words.
    const long words = summary.patterns * output_slots;
    std::printf("  Woorden goed:         %5.1f%% (%li van %li)\n", percent(words_right, words),
                words_right, words);
    std::printf("  Patronen geheel goed: %5.1f%% (%li van %li)\n",
                percent(summary.patterns_right, summary.patterns), summary.patterns_right,
                summary.patterns);
    // The mean is taken over single output units, not over patterns or slots.
    std::printf("  Gemiddelde fout:      %.6f\n",
                summary.units == 0 ? 0.0 : summary.error_total / summary.units);
    std::printf("  Grootste fout:        %.6f\n", summary.largest_error);
    std::printf("  Aantal groter dan %4.2f: %li\n", settings.quit_error, summary.above);
    return summary;
}
