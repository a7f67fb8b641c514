// The vectors table: the vectors of a .vec file, a row per symbol (the
// reserved ones included) and a column per component.
#pragma once

#include <string>

#include "data/symbols.h"

// The rows "word\tv1..vN" of `symbols` in their order, after a header row
// when `header`; with `run` given (several runs), first the cells naming the
// run, "base\tseed", under the columns "run" and "seed".
std::string vectors_table(const SymbolTable& symbols, const std::string* run, bool header);
