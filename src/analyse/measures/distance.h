// The one distance of the analyser: Euclidean, between two vectors of the
// same length, as the nearest neighbours, the clustering, the scores and the
// decoding of a network's output all use it. The vectors are the float
// values of the files as read (a double holds each exactly); every
// difference, its square and their sum are long double, rounded to double
// once, under the square root.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The squared distance of a[0..length-1] and b[0..length-1] (float or double
// elements), in long double.
template <typename A, typename B>
long double squared_distance(const A* a, const B* b, std::size_t length) {
    long double sum = 0;
    for (std::size_t c = 0; c < length; ++c) {
        const long double difference = static_cast<long double>(a[c]) - b[c];
        sum += difference * difference;
    }
    return sum;
}

// The distance itself: the square root of the squared distance rounded to
// double.
inline double euclidean_distance(long double squared) {
    return std::sqrt(static_cast<double>(squared));
}

inline double euclidean_distance(const std::vector<double>& a, const std::vector<double>& b) {
    return euclidean_distance(squared_distance(a.data(), b.data(), a.size()));
}
