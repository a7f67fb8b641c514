// The cluster job's tables for other tools (scipy, R, pandas): tab-separated
// text, a header row, "." as the decimal point, numbers that read back as the
// very values computed.
//
//   <base>-linkage.tsv   left right distance size
//       one row per merge, closest first; clusters numbered as scipy's
//       linkage numbers them: leaves 0..n-1 in input order, merge i makes
//       cluster n + i; left < right.
//   <base>-clusters.tsv  word cluster [category]
//       the cut of the tree into a number of clusters, numbered from 1 in
//       order of first appearance; the category with -K.
//
// With several runs each table starts with a column `run`, numbered from 1.
#pragma once

#include <string>
#include <vector>

#include "analyse/linkage.h"

// The rows of the tables, gathered over the runs. `run` 0: no run column.
struct ClusterTables {
    std::string linkage;
    std::string clusters;
};
void add_header_rows(ClusterTables& tables, bool with_run, bool with_category);
void add_linkage_rows(ClusterTables& tables, const Dendrogram& tree, long run);
// cut[i] is the cluster of tree.names[i]; categories empty or one per word.
void add_cluster_rows(ClusterTables& tables, const Dendrogram& tree, const std::vector<long>& cut,
                      const std::vector<std::string>& categories, long run);
