/*
 * Measures every point against all the others with euclidean_distance and keeps the k nearest, so
 * the work grows with the square of the number of points.
 */
#include "analyse/measures/neighbours.h"

#include <algorithm>
#include <utility>

#include "analyse/measures/distance.h"

std::vector<std::vector<Neighbour>> nearest_neighbours(
    const std::vector<std::vector<double>>& points, long count) {
    // A point is not its own neighbour: 5 points leave at most 4, a single point none.
    const long k = std::min<long>(count, static_cast<long>(points.size()) - 1);
    std::vector<std::vector<Neighbour>> nearest(points.size());
    std::vector<std::pair<double, std::size_t>> others;
    for (std::size_t a = 0; a < points.size(); ++a) {
        others.clear();
        for (std::size_t b = 0; b < points.size(); ++b) {
            if (b != a) others.emplace_back(euclidean_distance(points[a], points[b]), b);
        }
        // (distance, index) pairs: the first k as a stable sort by distance has them.
        std::partial_sort(others.begin(), others.begin() + k, others.end());
        for (long m = 0; m < k; ++m)
            nearest[a].push_back({static_cast<long>(others[m].second), others[m].first});
    }
    return nearest;
}
