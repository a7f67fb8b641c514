// A standard deviation across runs as the printouts show it: the number in
// its column, or "—" where fewer than two runs give the figure, so that no
// spread that was never measured reads as none.
#pragma once

#include <optional>
#include <string>

// The deviation as "%*.*f" with `width` and `decimals`, or "—" right-aligned
// in `width` columns (the dash is one column, three bytes of UTF-8).
std::string printed_deviation(const std::optional<double>& deviation, int width, int decimals);
