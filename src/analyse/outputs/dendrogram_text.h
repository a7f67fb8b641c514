// The dendrogram as text, for the cluster job's printout.
#pragma once

#include <string>

#include "analyse/measures/linkage.h"

// One symbol a line, joined where their clusters merge, distances to scale;
// then the merges with their distances.
std::string dendrogram_text(const Dendrogram& tree);
