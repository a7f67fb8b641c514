// Hierarchical clustering of points under average, complete, single or Ward
// linkage, in O(n^2) time on a condensed distance matrix (n(n-1)/2 entries).
// Walking the tree is dendrogram.h's, drawing it dendrogram_text.h's and
// dendrogram_svg.h's.
#pragma once

#include <string>
#include <vector>

// How the distance between two clusters follows from their members'.
enum class Linkage { average, complete, single, ward };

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
    std::vector<Merge> merges;       // n - 1 of them, lowest first
};

// Bytes the clustering of `points` points takes beyond the points themselves:
// eight per pair for the distances, a little per point for the bookkeeping.
double linkage_bytes(long points);

// The bytes a new allocation may take: the system's available memory, or less
// when a limit on the address space or the data segment is set.
unsigned long memory_for_linkage();

// Stops with "Te veel woorden om te clusteren: %li woorden vragen %.0Lf MB
// voor hun onderlinge afstanden, er is %.0Lf MB vrij" when linkage_bytes(points)
// exceeds `available` bytes; `available` 0 means unknown and lets any size pass
// that the address space can hold at all.
void check_linkage_size(long points, unsigned long available);

// points[i] is the vector of names[i]; check_linkage_size() comes first.
// The distances are distance.h's. Every merge joins two clusters whose
// linkage distance is the least of all pairs of clusters at that step, and
// its `distance` is that least distance.
//
// The tie rule, where several pairs are equally close (the algorithms are
// scipy's, whose float rounding may decide an exact tie otherwise): single
// linkage grows a minimum spanning tree from the first point, adding at each
// step the point nearest to the tree, of equally near points the first in
// input order; the other methods follow a chain of nearest neighbours from
// the first remaining cluster, where of equally near clusters the one before
// in the chain comes first, else the first in input order, and the union of
// two clusters takes the place of the later one. The merges are listed by
// height, those of one height in the order they were found; a cut keeps the
// first of them (dendrogram.h).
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

// The word -M gives a linkage by: "average", "complete", "single", "ward".
const char* linkage_keyword(Linkage method);
