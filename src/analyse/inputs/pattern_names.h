// The names of the hidden job's entries in a vectors file, one per pattern:
// by default made from the pattern's input words, or read from a file the
// user gives (-Q). A vectors file names each entry once (its readers compare
// names with the letters A-Z folded) and begins with !NILL and !ANY, so
// these names are unique that way and never a reserved one.
#pragma once

#include <string>
#include <vector>

// Each pattern's input words joined by "_" ("de_jongen_eet"); a name met
// before (or !NILL, !ANY) gets "#2", or the first of "#3", "#4", ... that
// makes it new.
std::vector<std::string> names_from_inputs(const std::vector<std::vector<std::string>>& inputs);

// A -Q file: one name a line, in the order of the patterns; blanks and tabs
// around a name are ignored, empty lines skipped. "Ongeldige naam in %s,
// regel %li" for a name with a blank or tab inside; "Naam %s staat twee keer
// in %s" for a name given before or a reserved one; "%s geeft %li namen voor
// %li patronen" when the count differs.
std::vector<std::string> read_pattern_names(const std::string& file_name, long patterns);
