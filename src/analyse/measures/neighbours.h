// Each word's nearest neighbours among the words clustered with it.
#pragma once

#include <vector>

struct Neighbour {
    long word = 0;
    double distance = 0;
};

// For each point its `count` nearest other points (fewer when there are not
// so many), nearest first; of equally near points the first in the list
// comes first. The distance is distance.h's.
std::vector<std::vector<Neighbour>> nearest_neighbours(
    const std::vector<std::vector<double>>& points, long count);
