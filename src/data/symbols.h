// The symbol table and the pattern set.
//
// Every word of the corpus is a symbol with a name and a representation vector.
// The pattern set holds, per pattern, the symbols of its input and output slots,
// its row of the error table and its place in the presentation order. Reading
// the pattern file that fills both is in pattern_file.h.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/table.h"

// Two reserved symbols come first in every table: "!NILL" fills the slots a
// pattern leaves empty, "!ANY" stands for the midpoint value. Training never
// changes their vectors.
constexpr long nill_index = 0;
constexpr long any_index = 1;
constexpr float nill_value = 0.05f;
constexpr float any_value = 0.5f;

struct SymbolTable {
    // names[i]: symbol i, spelled as it was first met.
    std::vector<std::string> names;
    // index_of_folded: symbol index by name with the letters A-Z folded to
    // lower case, so interning does not scan the whole table.
    std::unordered_map<std::string, long> index_of_folded;
    // vectors: one row per symbol, `vector_length` components per row.
    Table<float> vectors;
};

inline long symbol_count(const SymbolTable& symbols) {
    return static_cast<long>(symbols.names.size());
}

// `name` with the letters A-Z folded to lower case: two names are one symbol
// when their folded forms are equal.
std::string folded(std::string_view name);

// The index of the symbol named `name`, where the letters a-z and A-Z match
// regardless of case and every other byte must match exactly; a new name is
// appended as the next symbol. Appending a name does not give it a vector.
long intern_symbol(SymbolTable& symbols, std::string_view name);

// The index of the symbol named `name` (case of A-Z ignored), or -1.
long find_symbol(const SymbolTable& symbols, std::string_view name);

// Copies a vector of `count` components, into the units of a presentation
// or back. Vectors are short and copied several times per presentation,
// where a call of the library's memmove costs more than the copy itself: this
// copies inline, eight components at a time, then four, two and one.
inline void copy_vector(const float* from, long count, float* to) {
    const auto copy = [&](long& i, long n) {
        float block[8];
        std::memcpy(block, from + i, n * sizeof(float));
        std::memcpy(to + i, block, n * sizeof(float));
        i += n;
    };
    long i = 0;
    while (i + 8 <= count) copy(i, 8);
    if (count - i >= 4) copy(i, 4);
    if (count - i >= 2) copy(i, 2);
    if (count - i >= 1) copy(i, 1);
}

// Forgets every symbol from index `count` on.
void drop_symbols_from(SymbolTable& symbols, long count);

// Every component of "!NILL" becomes 0.05, every component of "!ANY" 0.5.
void set_reserved_vectors(SymbolTable& symbols);

struct PatternSet {
    long pattern_count = 0;
    long input_slots = 0;   // the most input symbols on any pattern line
    long output_slots = 0;  // the most output symbols on any pattern line
    // input_symbols[p][s]: symbol of input slot s of pattern p; slots the line
    // leaves empty hold nill_index. output_symbols likewise.
    Table<long> input_symbols;
    Table<long> output_symbols;
    // error_table[p][k - 1]: absolute error of output unit k of pattern p when
    // it was last measured.
    Table<float> error_table;
    // order: the presentation order, a permutation of 0..pattern_count-1.
    std::vector<long> order;
};
