/*
 * Splits and formats text for comparison with printed tables, and supplies the vectors, patterns
 * and weights of a small network.
 */
#include "support/tables.h"

#include <cstdio>
#include <sstream>

Rows table_rows(const std::string& text) {
    Rows rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        std::size_t tab;
        // Empty cells are kept: "a", two tabs and "b" give three cells, and an empty line gives
        // one empty cell.
        while ((tab = line.find('\t', from)) != std::string::npos) {
            cells.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        cells.push_back(line.substr(from));
        rows.push_back(cells);
    }
    return rows;
}

std::string printed(const char* format, double value) {
    char text[64];
    // A result longer than 63 characters is cut off.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char* const copying_vectors =
    "2\n"
    "!NILL\n0.05\n0.05\n!ANY\n0.5\n0.5\n"
    "a1\n0.32\n0.32\na2\n0.38\n0.32\na3\n0.32\n0.38\n"
    "b1\n0.68\n0.32\nb2\n0.62\n0.32\nb3\n0.68\n0.38\n"
    "c1\n0.50\n0.68\nc2\n0.44\n0.68\nc3\n0.56\n0.68\n";

const char* const copying_patterns =
    "a1 / a1\na2 / a2\na3 / a3\nb1 / b1\nb2 / b2\nb3 / b3\nc1 / c1\nc2 / c2\nc3 / c3\n";

// The bias is pasted in as text, as the first number under "# Hidden [0]"; "-1.7" turns the first
// output into s(4 x - 1.7) and leaves the second alone.
std::string copying_weights(const char* output1_bias) {
    return std::string("# Net :\n 2 2 2\n# In [0]\n-2\n-2\n# In [1]\n4\n0\n# In [2]\n0\n4\n") +
           "# Hidden [0]\n" + output1_bias + "\n-2\n# Hidden [1]\n4\n0\n# Hidden [2]\n0\n4\n";
}
