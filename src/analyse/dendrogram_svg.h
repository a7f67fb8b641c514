// The dendrogram as an SVG picture: the words down the left, the tree to the
// right to a scale of distance, with categories each word in its category's
// colour and a legend.
#pragma once

#include <string>
#include <vector>

#include "analyse/linkage.h"
#include "base/text_file.h"

// What colours the leaves of a picture: leaf i has category[i], one of
// `names`; both empty for none.
struct LeafCategories {
    std::vector<long> category;
    std::vector<std::string> names;
};

void write_dendrogram_svg(const Dendrogram& tree, OutputFile& file, const std::string& title,
                          Linkage method, const LeafCategories& categories);
