// The dendrogram as an SVG picture: the words down the left, the tree to the
// right to a scale of distance, with categories each word in its category's
// colour and a legend, and the cut into clusters as a line across the tree.
#pragma once

#include <string>
#include <vector>

#include "analyse/measures/linkage.h"
#include "base/output_file.h"

// What colours the leaves of a picture: leaf i has category[i], one of
// `names`, or -1 for none (drawn in the neutral colour); both empty when no
// word has a category.
struct LeafCategories {
    std::vector<long> category;
    std::vector<std::string> names;
};

// `cut`: the number of clusters of the cut drawn across the tree as a dashed
// line, 0 for none.
void write_dendrogram_svg(const Dendrogram& tree, OutputFile& file, const std::string& title,
                          Linkage method, const LeafCategories& categories, long cut);
