// What the analyser tests read back: tab-separated tables split as R or
// pandas split them, printf-formatted figures to compare with printed text,
// and the small network whose test-job answers are known by hand.
#pragma once

#include <string>
#include <vector>

using Rows = std::vector<std::vector<std::string>>;

// The lines of `text`, each split at every tab into its cells.
Rows table_rows(const std::string& text);

// `value` as printf prints it with `format`.
std::string printed(const char* format, double value);

// Three groups of three words, well apart, and the reserved symbols, as a
// vectors file of length 2; and a pattern file that asks each word for itself.
extern const char* const copying_vectors;
extern const char* const copying_patterns;

// A 2/2/2 network that copies its input: each unit is s(4 x - 2) of its own
// lower unit, twice, which keeps every component near where it was.
// `output1_bias` replaces the bias of the first output unit.
std::string copying_weights(const char* output1_bias = "-2");
