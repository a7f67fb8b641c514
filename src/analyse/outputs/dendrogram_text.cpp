/*
 * Draws the tree in a grid of characters, a row per leaf and 51 columns for distance, and lists
 * the merges below it. Each merge extends its children's lines to its own column, joins them with
 * a vertical stroke and records where its own line goes on, so children have to come before their
 * parents in tree.merges. The names are put before the rows once the grid is full.
 */
#include "analyse/outputs/dendrogram_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analyse/measures/dendrogram.h"
#include "base/printed.h"

namespace {

// A cluster by its first six members, and its size when it has more.
std::string describe(const Dendrogram& tree, long cluster) {
    // Only six members are fetched, so the full size is asked for separately: eight members end in
    // "... (8)".
    const std::vector<long> leaves = cluster_members(tree, cluster, 6);
    std::string text = "{";
    for (std::size_t m = 0; m < leaves.size(); ++m)
        text += (m ? " " : "") + tree.names[leaves[m]];
    const long size = cluster_size(tree, cluster);
    if (size > 6) text += " ... (" + std::to_string(size) + ")";
    return text + "}";
}

}  // namespace

std::string dendrogram_text(const Dendrogram& tree) {
    const long n = static_cast<long>(tree.names.size());
    const std::vector<long> order = leaf_order(tree);
    std::size_t name_width = 0;
    for (const std::string& name : tree.names)
        name_width = std::max(name_width, name.size());
    const long columns = 50;
    double top = 0;
    for (const Merge& merge : tree.merges)
        top = std::max(top, merge.distance);
    // The row and column where each cluster's line ends.
    std::vector<long> row(2 * n - 1), column(2 * n - 1, 0);
    for (long position = 0; position < n; ++position)
        row[order[position]] = position;
    std::vector<std::string> grid(n, std::string(columns + 1, ' '));
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        // With top 2, a merge at 0.6 goes to column 15. When all distances are 0 the division is
        // skipped.
        long at = top > 0 ? std::lround(merge.distance / top * columns) : 0;
        // At least one column past both children, so that a merge at nearly their distance still
        // shows: a child at 15 pushes it to 16. The cap on the next line keeps it inside the grid,
        // where merges may then share column 50.
        at = std::max({at, column[merge.left] + 1, column[merge.right] + 1});
        at = std::min(at, columns);
        for (long child : {merge.left, merge.right}) {
            for (long c = column[child]; c < at; ++c) {
                // The line starts on the child's own '+', which has to stay; only blanks become
                // dashes.
                if (grid[row[child]][c] == ' ') grid[row[child]][c] = '-';
            }
        }
        const long first = std::min(row[merge.left], row[merge.right]);
        const long last = std::max(row[merge.left], row[merge.right]);
        for (long r = first; r <= last; ++r)
            grid[r][at] = (r == first || r == last) ? '+' : '|';
        // The merged cluster goes on from its upper row, where a '+' now stands, since a grid has
        // no half rows.
        row[n + m] = first;
        column[n + m] = at;
    }
    std::string text;
    for (long position = 0; position < n; ++position) {
        const long leaf = order[position];
        std::string line = tree.names[leaf];
        line.resize(name_width + 1, ' ');
        line += grid[position];
        // Trailing blanks go, both from the grid and from the padding of the name.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    char scale[80];
    // The 0 falls under column 0 and, after 49 blanks, the largest distance starts under column
    // 50.
    std::snprintf(scale, sizeof scale, "%*s0%*s%.4f\n", static_cast<int>(name_width + 1), "",
                  static_cast<int>(columns - 1), "", printed(top));
    text += scale;
    text += "\nSamenvoegingen (afstand: groepen):\n";
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        char distance_text[32];
        std::snprintf(distance_text, sizeof distance_text,
                      "%10.4f: ", printed(tree.merges[m].distance));
        text += distance_text + describe(tree, tree.merges[m].left) + " + " +
                describe(tree, tree.merges[m].right) + "\n";
    }
    return text;
}
