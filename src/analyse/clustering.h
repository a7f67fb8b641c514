// The cluster job: hierarchical clustering of the learned vectors with
// average linkage on Euclidean distances, shown as a dendrogram, and each
// symbol's nearest neighbours.
#pragma once

#include <string>
#include <vector>

#include "analyse/analyse_options.h"

// One step of the clustering. Clusters 0..n-1 are the symbols; merge m makes
// cluster n + m out of `left` and `right`.
struct Merge {
    long left = 0;
    long right = 0;
    double distance = 0;  // mean distance between their members
};

struct Dendrogram {
    std::vector<std::string> names;  // the leaves
    std::vector<Merge> merges;       // n - 1 of them, closest first
};

// points[i] is the vector of names[i]. Ties go to the lowest cluster numbers.
Dendrogram average_linkage(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& points);

// The leaves in the dendrogram's drawing order, top to bottom.
std::vector<long> leaf_order(const Dendrogram& tree);

// The dendrogram as text: one symbol a line, joined where their clusters
// merge, distances to scale; then the merges with their distances.
std::string dendrogram_text(const Dendrogram& tree);

// Runs the cluster job: dendrogram, merges and neighbours on standard output,
// the picture when -g names one.
void run_cluster_job(const AnalyseSettings& settings);
