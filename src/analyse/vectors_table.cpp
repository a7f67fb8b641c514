/*
 * Lists the symbols of one or more vector files as a table, one row per word with its vector
 * components. run_vectors_job loads the files in order and appends what vectors_table makes of
 * each to a single text, so that all runs share one header.
 */
#include "analyse/vectors_table.h"

#include "analyse/tables.h"
#include "base/report.h"
#include "data/net_files.h"

// A null `run` leaves out the run column in header and rows alike. Run "2" with word "cat" and
// vector 0.5, 0.25 gives the cells 2, cat, 0.5, 0.25.
std::string vectors_table(const SymbolTable& symbols, const std::string* run, bool header) {
    std::string text;
    const long length = symbols.vectors.columns;
    if (header) {
        text = run ? "run\tword" : "word";
        for (long c = 1; c <= length; ++c)
            append_to(text, "\tv%li", c);
        text += "\n";
    }
    for (long y = 0; y < symbol_count(symbols); ++y) {
        if (run) append_to(text, "%s\t", run->c_str());
        text += symbols.names[y];
        for (long c = 0; c < length; ++c)
            text += "\t" + table_number(symbols.vectors[y][c]);
        text += "\n";
    }
    return text;
}

void run_vectors_job(const AnalyseSettings& settings) {
    const bool several = settings.vectors_files.size() > 1;
    std::string text;
    long length = 0;
    for (std::size_t run = 0; run < settings.vectors_files.size(); ++run) {
        const std::string& name = settings.vectors_files[run];
        const std::string number = std::to_string(run + 1);
        const SymbolTable symbols = load_vector_table(name);
        // One table has one set of columns.
        if (text.empty()) {
            // The first file sets the length that all later ones must match; its header leaves
            // text non-empty even if it holds no symbols.
            length = symbols.vectors.columns;
        } else if (symbols.vectors.columns != length) {
            fatal("Vectorlengte %li van %s verschilt van %li van %s", symbols.vectors.columns,
                  name.c_str(), length, settings.vectors_files.front().c_str());
        }
        // text.empty() is evaluated before the append, so only the first file brings a header.
        text += vectors_table(symbols, several ? &number : nullptr, text.empty());
    }
    put_table(settings, "vectoren", text, true);
}
