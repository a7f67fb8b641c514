/*
 * Turns lines of symbol names into tables of symbol indices and gives the symbols random vectors.
 * Loading interns names while splitting each line and holds the split lines until the widest input
 * and output sides are known; only then are the tables sized and filled. Because loading starts a
 * new symbol table, vectors have to be drawn after it, when the symbol count is final.
 */
#include "data/pattern_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "base/extended.h"
#include "base/numerals.h"
#include "base/report.h"

namespace {

// The symbols of one pattern line, in line order.
struct PatternLine {
    std::vector<long> inputs;
    std::vector<long> outputs;
};

// Splits a line at white space and interns its names; "Ongeldige vector: %s"
// for a second "/".
PatternLine read_pattern_line(SymbolTable& symbols, const std::string& line) {
    PatternLine pattern;
    bool output_side = false;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && is_white_space(line[at]))
            ++at;
        if (at == line.size()) break;
        std::size_t end = at;
        while (end < line.size() && !is_white_space(line[end]))
            ++end;
        const std::string_view token(line.data() + at, end - at);
        at = end;
        // Only a "/" standing alone separates the sides; in "en/of" it is part of the name.
        if (token == "/") {
            if (output_side) fatal("Ongeldige vector: %s", line.c_str());
            output_side = true;
        } else {
            const long symbol = intern_symbol(symbols, token);
            (output_side ? pattern.outputs : pattern.inputs).push_back(symbol);
        }
    }
    return pattern;
}

}  // namespace

void draw_random_vectors(SymbolTable& symbols, long vector_length, float vector_range,
                         RandomSource& random) {
    symbols.vectors.resize(symbol_count(symbols), vector_length);
    for (long i = 0; i < symbol_count(symbols); ++i) {
        for (long c = 0; c < vector_length; ++c) {
            // One draw per component, symbol by symbol, so changing the loop order gives other
            // vectors from the same random state. An x of 0 becomes 0.5.
            const float x = store(unit_random(next_random(random)) * vector_range);
            symbols.vectors[i][c] = store(1 / (1 + extended(exp_of(-x))));
        }
    }
}

void load_patterns(const std::string& pattern_file, long vector_length, SymbolTable& symbols,
                   PatternSet& patterns) {
    symbols = SymbolTable();
    patterns = PatternSet();
    // Interned into the empty table before any line is read, so these two get indices 0 and 1
    // whatever the file holds.
    intern_symbol(symbols, "!NILL");
    intern_symbol(symbols, "!ANY");

    // The file is read once and its lines kept, so that a file changing while
    // it is read cannot make the sizes disagree with the slots.
    std::vector<PatternLine> lines;
    {
        InputFile file = open_input(pattern_file);
        std::string line;
        while (file.read_line(line)) {
            // Only the first character is tested: a line of just blanks still counts as a pattern,
            // with every slot padded.
            if (line[0] == '\n' || line[0] == '#') continue;
            lines.push_back(read_pattern_line(symbols, line));
            const PatternLine& pattern = lines.back();
            patterns.input_slots =
                std::max(patterns.input_slots, static_cast<long>(pattern.inputs.size()));
            patterns.output_slots =
                std::max(patterns.output_slots, static_cast<long>(pattern.outputs.size()));
        }
    }
    patterns.pattern_count = static_cast<long>(lines.size());
    // A file in which no line has a name after "/" ends here too, since its output width stays 0.
    if (patterns.input_slots == 0 || patterns.output_slots == 0 || patterns.pattern_count == 0) {
        fatal("Geen geldige vectoren gevonden");
    }

    // Filling with nill_index first pads the shorter lines: with sides of 5 and 3 names at most, a
    // line with 3 inputs keeps "!NILL" in its last two input slots.
    patterns.input_symbols.resize(patterns.pattern_count, patterns.input_slots, nill_index);
    patterns.output_symbols.resize(patterns.pattern_count, patterns.output_slots, nill_index);
    patterns.error_table.resize(patterns.pattern_count, vector_length * patterns.output_slots, 0.0f);
    patterns.order.resize(patterns.pattern_count);
    for (long p = 0; p < patterns.pattern_count; ++p) {
        const PatternLine& pattern = lines[p];
        std::copy(pattern.inputs.begin(), pattern.inputs.end(), patterns.input_symbols[p]);
        std::copy(pattern.outputs.begin(), pattern.outputs.end(), patterns.output_symbols[p]);
        patterns.order[p] = p;
    }
}
