// Walking a merge tree (linkage.h): the members of a cluster, the leaves in
// drawing order, and the cut of the tree into a number of clusters.
#pragma once

#include <vector>

#include "analyse/measures/linkage.h"

// The first `limit` members of a cluster in leaf order (all when limit < 0).
std::vector<long> cluster_members(const Dendrogram& tree, long cluster, long limit = -1);

// The number of points in a cluster.
long cluster_size(const Dendrogram& tree, long cluster);

// The leaves in the dendrogram's drawing order, top to bottom.
std::vector<long> leaf_order(const Dendrogram& tree);

// The cluster of every leaf when the tree is cut into `clusters` clusters
// (1 <= clusters <= leaves): the first leaves - clusters merges are kept, the
// rest undone. Clusters are numbered from 1 in the order of their first leaf.
std::vector<long> cut_tree(const Dendrogram& tree, long clusters);
