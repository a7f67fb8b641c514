// The cluster job's tables for other tools (scipy, R, pandas): tab-separated
// text, a header row, "." as the decimal point, numbers that read back as the
// very values computed.
//
//   <base>-linkage.tsv   [run seed] left right distance size
//       one row per merge, lowest first; clusters numbered as scipy's
//       linkage numbers them: leaves 0..n-1 in input order, merge i makes
//       cluster n + i; left < right.
//   <base>-clusters.tsv  [run seed] word cluster [category]
//       the cut of the tree into a number of clusters, numbered from 1 in
//       order of first appearance; the category with -K (empty for a word
//       the -K file gives none).
//   <base>-neighbours.tsv  [run seed] word rank neighbour distance
//       each word's nearest neighbours as the printout lists them (-b of
//       them), nearest first, ranked from 1.
//   <base>-scores.tsv    run seed linkage words scored categories purity
//                        chance_purity rand_index chance_rand_index
//                        neighbour_share chance_neighbour_share
//       with -K: a row per run, then with several runs the rows
//       "gemiddelde" and "standaardafwijking".
//
// With several runs the first three tables start with the columns run (the
// result base) and seed.
#pragma once

#include <string>
#include <vector>

#include "analyse/analyse_options.h"
#include "analyse/cluster_scores.h"
#include "analyse/linkage.h"
#include "analyse/neighbours.h"
#include "analyse/run_log.h"

// The rows of the tables, gathered over the runs. `row_start`: empty, or the
// cells naming the run and a tab (run_cells() of tables.h).
struct ClusterTables {
    std::string linkage;
    std::string clusters;
    std::string neighbours;
    std::vector<std::string> score_names;  // per scored run: "base\tseed"
    std::vector<RunScores> scores;
    std::vector<long> words;  // per scored run: the words clustered
};
void add_header_rows(ClusterTables& tables, bool with_run, bool with_category);
void add_linkage_rows(ClusterTables& tables, const Dendrogram& tree, const std::string& row_start);
// cut[i] is the cluster of tree.names[i]; categories empty or one per word.
void add_cluster_rows(ClusterTables& tables, const Dendrogram& tree, const std::vector<long>& cut,
                      const std::vector<std::string>& categories, const std::string& row_start);
void add_neighbour_rows(ClusterTables& tables, const std::vector<std::string>& names,
                        const std::vector<std::vector<Neighbour>>& neighbours,
                        const std::string& row_start);
void add_scores_row(ClusterTables& tables, const RunName& name, const RunScores& scores,
                    long words);

// The text of the scores table.
std::string scores_table(const ClusterTables& tables, Linkage method);
