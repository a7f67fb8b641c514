/*
 * Produces one distinct name per pattern, in pattern order, either by joining its input words or
 * by reading a file. Both ways start from a symbol table that already holds the reserved names and
 * add each accepted name to it, so a single lookup catches a reserved name and a repeat alike. On
 * a clash a joined name is numbered, while a name from the file is refused.
 */
#include "analyse/inputs/pattern_names.h"

#include "base/cell_text.h"
#include "base/report.h"
#include "base/input_file.h"
#include "data/symbols.h"

namespace {

// The names taken so far, the reserved ones first, compared as the vectors
// readers compare them.
SymbolTable reserved_names() {
    SymbolTable taken;
    intern_symbol(taken, "!NILL");
    intern_symbol(taken, "!ANY");
    return taken;
}

}  // namespace

std::vector<std::string> names_from_inputs(const std::vector<std::vector<std::string>>& inputs) {
    SymbolTable taken = reserved_names();
    std::vector<std::string> names;
    for (const std::vector<std::string>& words : inputs) {
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? "" : "_") + word;
        std::string name = joined;
        // Each candidate is looked up again, because an earlier pattern may already hold the
        // numbered form: with de_man and de_man#2 taken, another de_man becomes de_man#3.
        for (long copy = 2; find_symbol(taken, name) >= 0; ++copy)
            name = joined + "#" + std::to_string(copy);
        intern_symbol(taken, name);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> read_pattern_names(const std::string& file_name, long patterns) {
    InputFile file(file_name);
    SymbolTable taken = reserved_names();
    std::vector<std::string> names;
    std::string line;
    const char* const space = " \t\r\n";
    while (file.read_line(line)) {
        const std::size_t first = line.find_first_not_of(space);
        if (first == std::string::npos) continue;
        // The search for the last character cannot fail here, as first has already found one that
        // is no blank.
        const std::string name = line.substr(first, line.find_last_not_of(space) + 1 - first);
        if (name.find_first_of(space) != std::string::npos)
            fatal("Ongeldige naam in %s, regel %li", file.name().c_str(), file.line_number());
        // The name becomes a cell of the hidden-activation table.
        if (!fits_in_cell(name))
            fatal("Ongeldig teken in %s, regel %li", file.name().c_str(), file.line_number());
        if (find_symbol(taken, name) >= 0)
            fatal("Naam %s staat twee keer in %s", name.c_str(), file.name().c_str());
        intern_symbol(taken, name);
        names.push_back(name);
    }
    if (static_cast<long>(names.size()) != patterns)
        fatal("%s geeft %zu namen voor %li patronen", file.name().c_str(), names.size(), patterns);
    return names;
}
