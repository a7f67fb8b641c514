// Hierarchical clustering of points under average, complete, single or Ward
// linkage, in O(n^2) time on a condensed distance matrix (n(n-1)/2 entries).
// Walking the tree is dendrogram.h's, drawing it dendrogram_text.h's and
// dendrogram_svg.h's.
#pragma once

#include <string>
#include <vector>

#include "analyse/analyse_options.h"

// One step of the clustering. Clusters 0..n-1 are the points; merge m makes
// cluster n + m out of `left` and `right`. `left` is the cluster holding the
// lower-numbered point of the two, which need not be the lower cluster number.
struct Merge {
    long left = 0;
    long right = 0;
    // The linkage distance of the two: the mean (average), largest
    // (complete) or smallest (single) distance between their members, or for
    // Ward sqrt(2 |L| |R| / (|L| + |R|)) times the distance of their centroids,
    // the height scipy's linkage reports.
    double distance = 0;
    long size = 0;  // points in the merged cluster
};

struct Dendrogram {
    std::vector<std::string> names;  // the leaves
    std::vector<Merge> merges;       // n - 1 of them, closest first
};

// Bytes the clustering of `points` points takes beyond the points themselves:
// eight per pair for the distances, a little per point for the bookkeeping.
long double linkage_bytes(long points);

// The bytes a new allocation may take: the system's available memory, or less
// when a limit on the address space or the data segment is set.
unsigned long memory_for_linkage();

// Stops with "Te veel woorden om te clusteren: %li woorden vragen %.0Lf MB
// voor hun onderlinge afstanden, er is %.0Lf MB vrij" when linkage_bytes(points)
// exceeds `available` bytes; `available` 0 means unknown and lets any size pass
// that the address space can hold at all.
void check_linkage_size(long points, unsigned long available);

// points[i] is the vector of names[i]; check_linkage_size() comes first.
// Euclidean distances; the merges are
// those of repeatedly joining the two closest clusters, where of equally close
// pairs the one whose lowest-numbered points are lowest goes first (compared
// first by the lower, then by the higher of the two pairs' lowest points).
Dendrogram build_dendrogram(const std::vector<std::string>& names,
                            const std::vector<std::vector<double>>& points, Linkage method);

// Average linkage, the cluster job's default: build_dendrogram() with
// Linkage::average.
Dendrogram average_linkage(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& points);

// The words naming a linkage in the printout and the picture:
// "gemiddelde koppeling", "volledige koppeling", "enkelvoudige koppeling",
// "methode van Ward".
const char* linkage_name(Linkage method);
