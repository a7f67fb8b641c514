/*
 * Builds the vectors table as one string, an optional header and then a row per symbol, with
 * components spelled by table_number().
 */
#include "analyse/outputs/vectors_table.h"

#include "analyse/outputs/tables.h"

std::string vectors_table(const SymbolTable& symbols, const std::string* run, bool header) {
    std::string text;
    const long length = symbols.vectors.columns;
    if (header) {
        text = run ? "run\tseed\tword" : "word";
        for (long c = 1; c <= length; ++c)
            append_to(text, "\tv%li", c);
        text += "\n";
    }
    for (long y = 0; y < symbol_count(symbols); ++y) {
        // `run` already holds two cells joined by a tab, matching the two header names "run" and
        // "seed".
        if (run) append_to(text, "%s\t", run->c_str());
        text += symbols.names[y];
        for (long c = 0; c < length; ++c)
            text += "\t" + table_number(symbols.vectors[y][c]);
        text += "\n";
    }
    return text;
}
