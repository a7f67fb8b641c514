// The vectors file: writer and reader (format in net_files.h).
#include <optional>

#include "data/net_files.h"
#include "run/numerals.h"
#include "run/report.h"

void write_vectors(OutputFile& file, const SymbolTable& symbols) {
    const Table<float>& vectors = symbols.vectors;
    file.print("%li\n", vectors.columns);
    for (long y = 0; y < symbol_count(symbols); ++y) {
        file.print("%s\n", symbols.names[y].c_str());
        for (long c = 0; c < vectors.columns; ++c)
            file.print("%16f\n", vectors[y][c]);
    }
}

void load_vectors(SymbolTable& symbols, const std::string& name) {
    const long known = symbol_count(symbols);
    const long vector_length = symbols.vectors.columns;
    InputFile file = open_input(name);
    std::string line;
    std::string_view rest = next_data_line(file, line);
    const std::optional<std::string> length = scan_unsigned(rest);
    if (!length) fatal("Vectorlengte niet gevonden in %s", name.c_str());
    if (!numeral_equals(*length, vector_length)) {
        fatal("Ongeldige vectorlengte (%s) in %s", length->c_str(), name.c_str());
    }

    std::string value_line;
    while (file.read_line(line)) {
        // A name line: its first token, whatever it looks like. Lines holding
        // nothing but white space are passed over.
        const auto first = line.find_first_not_of(white_space);
        if (first == std::string::npos) continue;
        const auto last = line.find_first_of(white_space, first);
        const std::string symbol_name = line.substr(first, last - first);
        const long y = intern_symbol(symbols, symbol_name);
        for (long c = 0; c < vector_length; ++c) {
            std::string_view value_text = next_data_line(file, value_line);
            if (y >= known) continue;  // not in the corpus: read over
            const RealNumeral value = scan_real(value_text);
            if (!value.found || !value.finite) {
                fatal("Waarde voor vector (%s) ontbreekt", symbol_name.c_str());
            }
            symbols.vectors[y][c] = value.value;
        }
    }
    drop_symbols_from(symbols, known);
}
