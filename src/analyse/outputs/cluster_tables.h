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
//                        neighbour_share chance_neighbour_share separation
//                        purity_p rand_index_p neighbour_share_p separation_p
//                        cophenetic
//       a row per run, then with several runs the rows "gemiddelde" and
//       "standaardafwijking", whose p-value cells are the p-values of the
//       runs' mean scores and empty; without -K only run seed linkage words
//       cophenetic. The p-values are score_significance.h's, the cophenetic
//       correlation agreement.h's.
//   <base>-overeenstemming.tsv  run_a seed_a run_b seed_b words rand_index
//                               pearson spearman mantel_p
//       with several runs: a row per pair of runs (agreement.h), then with
//       several pairs the rows "gemiddelde" and "standaardafwijking" (their
//       mantel_p cells empty); a figure the pair's shared words do not give
//       is an empty cell.
//
// With several runs the first three tables start with the columns run (the
// result base) and seed.
#pragma once

#include <string>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/measures/agreement.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/linkage.h"
#include "analyse/measures/neighbours.h"
#include "analyse/measures/score_significance.h"
#include "analyse/outputs/tables.h"

// The rows of the tables, gathered over the runs. `row_start`: empty, or the
// cells naming the run and a tab (run_cells() of tables.h).
struct ClusterTables {
    std::string linkage;
    std::string clusters;
    std::string neighbours;
    // Per run: "base\tseed", the words clustered, the cophenetic correlation.
    std::vector<std::string> score_names;
    std::vector<long> words;
    std::vector<double> cophenetic;
    // Per run, with -K: the category scores and their p-values.
    std::vector<RunScores> scores;
    std::vector<ScoreSignificance> significance;
    // With several runs: the p-values of their mean scores, in the mean row.
    ScoreSignificance combined;
};
void add_header_rows(ClusterTables& tables, bool with_run, bool with_category);
void add_linkage_rows(ClusterTables& tables, const Dendrogram& tree, const std::string& row_start);
// cut[i] is the cluster of tree.names[i]; categories empty or one per word.
void add_cluster_rows(ClusterTables& tables, const Dendrogram& tree, const std::vector<long>& cut,
                      const std::vector<std::string>& categories, const std::string& row_start);
void add_neighbour_rows(ClusterTables& tables, const std::vector<std::string>& names,
                        const std::vector<std::vector<Neighbour>>& neighbours,
                        const std::string& row_start);
void add_run_row(ClusterTables& tables, const RunName& name, long words, double cophenetic);
// The category scores of the run added last.
void add_scores_row(ClusterTables& tables, const RunScores& scores,
                    const ScoreSignificance& significance);

// The scores table's figure columns (words on) after leading cells whose
// header is `leading_header`, and a run's row of them; its p-value columns
// are flagged, for the runs' combined p-values (combined_cells) in the mean row.
FigureTable score_figures(const std::string& leading_header);
void add_score_figures(FigureTable& table, const std::string& leading, const RunScores& scores,
                       const ScoreSignificance& significance, long words, double cophenetic);
std::vector<double> combined_cells(const ScoreSignificance& combined);

// The text of the scores table.
std::string scores_table(const ClusterTables& tables, Linkage method);

// A pair of runs, by their index in `names`, and their agreement.
struct RunPair {
    std::size_t first = 0;
    std::size_t second = 0;
    RunAgreement agreement;
};
// The text of the agreement table.
std::string agreement_table(const std::vector<RunName>& names, const std::vector<RunPair>& pairs);
