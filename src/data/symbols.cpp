/*
 * Maps names to indices through their folded form and keeps names and index_of_folded in step; the
 * number of vector rows is not changed here.
 */
#include "data/symbols.h"

#include <algorithm>

namespace {

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string folded(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
    return key;
}

long intern_symbol(SymbolTable& symbols, std::string_view name) {
    // symbol_count is taken before the name is appended, so it is the new symbol's index: 2 for
    // the first word after the two reserved ones. A known name keeps its index and first spelling.
    const auto [entry, is_new] =
        symbols.index_of_folded.try_emplace(folded(name), symbol_count(symbols));
    if (is_new) symbols.names.emplace_back(name);
    return entry->second;
}

long find_symbol(const SymbolTable& symbols, std::string_view name) {
    const auto entry = symbols.index_of_folded.find(folded(name));
    return entry == symbols.index_of_folded.end() ? -1 : entry->second;
}

void drop_symbols_from(SymbolTable& symbols, long count) {
    // The map keys are rebuilt from names, so they have to be erased before names is cut.
    for (long i = count; i < symbol_count(symbols); ++i) {
        symbols.index_of_folded.erase(folded(symbols.names[i]));
    }
    symbols.names.resize(count);
}

// The rows of both reserved symbols must already exist.
void set_reserved_vectors(SymbolTable& symbols) {
    Table<float>& vectors = symbols.vectors;
    std::fill(vectors[nill_index], vectors[nill_index] + vectors.columns, nill_value);
    std::fill(vectors[any_index], vectors[any_index] + vectors.columns, any_value);
}
