// The vectors file: writer and readers (format in net_files.h).
#include <optional>
#include <vector>

#include "data/net_files.h"
#include "base/cell_text.h"
#include "base/numerals.h"
#include "base/printed.h"
#include "base/report.h"

void write_vectors(OutputFile& file, const SymbolTable& symbols) {
    const Table<float>& vectors = symbols.vectors;
    file.print("%li\n", vectors.columns);
    for (long y = 0; y < symbol_count(symbols); ++y) {
        file.print("%s\n", symbols.names[y].c_str());
        for (long c = 0; c < vectors.columns; ++c)
            file.print("%16f\n", printed(vectors[y][c]));
    }
}

namespace {

// The vector length line. With `expected` 0 any length from 1 to 32767 is
// taken; otherwise it must be `expected`.
long read_vector_length(InputFile& file, long expected) {
    std::string line;
    std::string_view rest = next_data_line(file, line);
    const std::optional<std::string> length = scan_unsigned(rest);
    const char* name = file.name().c_str();
    if (!length) fatal("Vectorlengte niet gevonden in %s", name);
    if (expected != 0
            ? !numeral_equals(*length, expected)
            : length->size() > 5 || std::stol(*length) < 1 || std::stol(*length) > 32767) {
        fatal("Ongeldige vectorlengte (%s) in %s", length->c_str(), name);
    }
    return expected != 0 ? expected : std::stol(*length);
}

// The next name line's first token, whatever it looks like (empty and blank
// lines before it are passed over); false at the end of the file.
bool next_vector_name(InputFile& file, std::string& name) {
    std::string line;
    std::size_t first = std::string::npos;
    while (first == std::string::npos) {
        if (!file.read_line(line)) return false;
        first = line.find_first_not_of(white_space);
    }
    name = line.substr(first, line.find_first_of(white_space, first) - first);
    return true;
}

// The `vector_length` data lines after a name: into `vector`, or read over
// unexamined when `vector` is null.
void read_vector_values(InputFile& file, long vector_length, const std::string& name,
                        float* vector) {
    std::string line;
    for (long c = 0; c < vector_length; ++c) {
        std::string_view value_text = next_data_line(file, line);
        if (vector == nullptr) continue;
        const RealNumeral value = scan_real(value_text);
        if (!value.found || !value.finite) fatal("Waarde voor vector (%s) ontbreekt", name.c_str());
        vector[c] = value.value;
    }
}

}  // namespace

void load_vectors(SymbolTable& symbols, const std::string& name) {
    const long known = symbol_count(symbols);
    const long vector_length = symbols.vectors.columns;
    InputFile file = open_input(name);
    read_vector_length(file, vector_length);
    std::string symbol_name;
    while (next_vector_name(file, symbol_name)) {
        // A name not in the corpus is read over and dropped with its values.
        const long y = intern_symbol(symbols, symbol_name);
        read_vector_values(file, vector_length, symbol_name,
                           y < known ? symbols.vectors[y] : nullptr);
    }
    drop_symbols_from(symbols, known);
}

SymbolTable load_vector_table(const std::string& name) {
    InputFile file = open_input(name);
    const long vector_length = read_vector_length(file, 0);
    SymbolTable symbols;
    std::vector<float> values;  // symbol after symbol
    std::string symbol_name;
    while (next_vector_name(file, symbol_name)) {
        // Its words become cells of the analyser's tables.
        if (!fits_in_cell(symbol_name))
            fatal("Ongeldig teken in %s, regel %li", file.name().c_str(), file.line_number());
        const long y = intern_symbol(symbols, symbol_name);
        if (y * vector_length == static_cast<long>(values.size()))
            values.resize(values.size() + vector_length);
        read_vector_values(file, vector_length, symbol_name, values.data() + y * vector_length);
    }
    symbols.vectors.resize(symbol_count(symbols), vector_length);
    std::copy(values.begin(), values.end(), symbols.vectors.cells.begin());
    return symbols;
}
