// The weights file and the vectors file: what a run saves and a later run can
// start from.
//
// Numbers are written "%16f", one per line. Readers take one number per data
// line and ignore the rest of it; comment lines (first non-blank character
// "#") and blank lines are skipped wherever a number is expected.
//
// Weights file (-w), here for 2 input, 2 hidden and 1 output unit:
//
//     # Net :
//      2 2 1
//     # In [0] -> Hidden [1, 2] :        W1[0][1..2], the bias row
//            0.123456
//           -0.234567
//     # In [1] -> Hidden [1, 2] :        and so on to In [input_units]
//     ...
//     # Hidden [0] -> Out [1, 1] :       W2[0][1..1], the bias row
//            0.345678
//     ...                                and so on to Hidden [hidden_units]
//
// Vectors file (-l): the vector length, then for every symbol in index order
// ("!NILL" and "!ANY" included) its name on a line of its own and its
// components, one per line:
//
//     2
//     !NILL
//            0.050000
//            0.050000
//     jongen
//     ...
//
// Where a name is expected only empty lines are skipped: a "#" line there is a
// name. A reader takes names ignoring the case of A-Z and drops the values of
// names the corpus does not have.
#pragma once

#include <string>
#include <string_view>

#include "data/symbols.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "net/network.h"

// Reads lines until one holds a character other than blanks, tabs and the line
// end whose first such character is not "#", and returns the text from that
// character on (a view into `line`). At end of file: "Onverwacht einde in
// file %s".
std::string_view next_data_line(InputFile& file, std::string& line);

void write_weights(OutputFile& file, const Network& network);
void write_vectors(OutputFile& file, const SymbolTable& symbols);

// Reads a weights file into W1 and W2 of a built network of the same sizes.
void load_weights(Network& network, const std::string& name);

// Reads a vectors file into the vectors of the symbols the table already has.
void load_vectors(SymbolTable& symbols, const std::string& name);

// Builds a network of the sizes a weights file gives and reads its weights.
void load_network(Network& network, const std::string& name);

// Every symbol of a vectors file with its vector, in the file's order; the
// vector length is the file's own. A name that a table cell cannot hold
// (base/cell_text.h): "Ongeldig teken in %s, regel %li".
SymbolTable load_vector_table(const std::string& name);
