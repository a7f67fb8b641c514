// The one distance of the analyser: Euclidean, between two vectors of the
// same length, as the nearest neighbours, the clustering, the scores and the
// decoding of a network's output all use it. The vectors are the float
// values of the files as read (a double holds each exactly); every
// difference, its square and their sum are extended, rounded to double once,
// under the square root.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "base/extended.h"

// The squared distance of a[0..length-1] and b[0..length-1] (float or double
// elements), in extended precision, summed in the order of the components.
template <typename A, typename B>
extended squared_distance(const A* a, const B* b, std::size_t length) {
    extended sum = 0;
    for (std::size_t c = 0; c < length; ++c) {
        const extended difference = extended(a[c]) - b[c];
        sum = sum + difference * difference;
    }
    return sum;
}

// The distance itself: the square root of the squared distance rounded to
// double.
inline double euclidean_distance(extended squared) {
    return sqrt_of(to_double(squared));
}

inline double euclidean_distance(const std::vector<double>& a, const std::vector<double>& b) {
    return euclidean_distance(squared_distance(a.data(), b.data(), a.size()));
}

// The place of pair (i, j), i < j, among the pairs of n items in the order
// (0, 1), (0, 2), ..., (0, n-1), (1, 2), ...: how the distances of every
// pair are kept in one list.
inline std::size_t pair_index(std::size_t i, std::size_t j, std::size_t n) {
    return i * (2 * n - i - 1) / 2 + (j - i - 1);
}
