/*
 * Builds tab-separated tables in two ways. The linkage, cluster and neighbour rows are appended as
 * finished text to strings in ClusterTables, so add_header_rows() has to come before the first
 * row. The scores are kept as numbers per run until scores_table() puts them in a FigureTable,
 * because the mean and deviation rows need all runs together; agreement_table() does the same for
 * pairs of runs. Column order is a matter of position: headers, flags and figures must be changed
 * together.
 */
#include "analyse/outputs/cluster_tables.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analyse/outputs/tables.h"

// The flags must agree with the later rows: `with_run` with a `row_start` that holds the run and
// seed cells, `with_category` with a non-empty `categories`. Otherwise header and rows differ in
// their number of cells.
void add_header_rows(ClusterTables& tables, bool with_run, bool with_category) {
    const std::string run = with_run ? "run\tseed\t" : "";
    tables.linkage += run + "left\tright\tdistance\tsize\n";
    tables.clusters += run + "word\tcluster" + (with_category ? "\tcategory\n" : "\n");
    tables.neighbours += run + "word\trank\tneighbour\tdistance\n";
}

void add_linkage_rows(ClusterTables& tables, const Dendrogram& tree, const std::string& row_start) {
    for (const Merge& merge : tree.merges) {
        // The smaller cluster number goes left whatever order the merge holds: a merge of 7 and 3
        // is written as 3, 7. The distance uses exact_number() because std::to_string() would keep
        // only six decimals.
        tables.linkage += row_start + std::to_string(std::min(merge.left, merge.right)) + "\t" +
                          std::to_string(std::max(merge.left, merge.right)) + "\t" +
                          exact_number(merge.distance) + "\t" + std::to_string(merge.size) + "\n";
    }
}

void add_cluster_rows(ClusterTables& tables, const Dendrogram& tree, const std::vector<long>& cut,
                      const std::vector<std::string>& categories, const std::string& row_start) {
    for (std::size_t leaf = 0; leaf < tree.names.size(); ++leaf) {
        // An empty `categories` drops the column altogether, while an empty string within it still
        // writes its tab and so an empty cell.
        tables.clusters += row_start + tree.names[leaf] + "\t" + std::to_string(cut[leaf]) +
                           (categories.empty() ? "" : "\t" + categories[leaf]) + "\n";
    }
}

void add_neighbour_rows(ClusterTables& tables, const std::vector<std::string>& names,
                        const std::vector<std::vector<Neighbour>>& neighbours,
                        const std::string& row_start) {
    for (std::size_t w = 0; w < names.size(); ++w) {
        // The rank is the place in the list as given, counted from 1; nothing is sorted here.
        for (std::size_t r = 0; r < neighbours[w].size(); ++r) {
            const Neighbour& other = neighbours[w][r];
            tables.neighbours += row_start + names[w] + "\t" + std::to_string(r + 1) + "\t" +
                                 names[other.word] + "\t" + exact_number(other.distance) + "\n";
        }
    }
}

// These three lists grow together, so that one index means the same run in each of them.
void add_run_row(ClusterTables& tables, const RunName& name, long words, double cophenetic) {
    tables.score_names.push_back(run_cells(name));
    tables.words.push_back(words);
    tables.cophenetic.push_back(cophenetic);
}

// Call it once for each run, after that run's add_run_row(), or for no run at all: once `scores`
// has an entry, scores_table() reads one for every name in `score_names`.
void add_scores_row(ClusterTables& tables, const RunScores& scores,
                    const ScoreSignificance& significance) {
    tables.scores.push_back(scores);
    tables.significance.push_back(significance);
}

namespace {

// A figure that may be missing: not a number (a correlation without spread)
// is an empty cell.
std::optional<double> figure(double value) {
    if (std::isnan(value)) return std::nullopt;
    return value;
}

}  // namespace

FigureTable score_figures(const std::string& leading_header) {
    FigureTable table;
    table.header = leading_header +
                   "\twords\tscored\tcategories\tpurity\tchance_purity\trand_index\t"
                   "chance_rand_index\tneighbour_share\tchance_neighbour_share\tseparation\t"
                   "purity_p\trand_index_p\tneighbour_share_p\tseparation_p\tcophenetic";
    // One flag per figure column, in header order; the first three, words, scored and categories,
    // are whole numbers.
    table.count = {true,  true,  true,  false, false, false, false, false,
                   false, false, false, false, false, false, false};
    // The p-values are columns 11 to 14, with the cophenetic correlation after them.
    table.p_value = {false, false, false, false, false, false, false, false,
                     false, false, true,  true,  true,  true,  false};
    return table;
}

void add_score_figures(FigureTable& table, const std::string& leading, const RunScores& s,
                       const ScoreSignificance& p, long words, double cophenetic) {
    table.leading.push_back(leading);
    // Fifteen figures in the order of the header in score_figures(). The constant 0.0 is
    // chance_rand_index, the expected value of an index already corrected for chance. The
    // separation, its p-value and the cophenetic correlation pass through figure(), so not a
    // number becomes a missing cell.
    table.figures.push_back({static_cast<double>(words), static_cast<double>(s.scored),
                             static_cast<double>(s.categories), s.purity, s.chance_purity,
                             s.rand_index, 0.0, s.neighbour_share, s.chance_neighbour_share,
                             figure(s.separation), p.purity, p.rand_index, p.neighbour_share,
                             figure(p.separation), figure(cophenetic)});
}

std::vector<double> combined_cells(const ScoreSignificance& p) {
    // In the order of the columns flagged as p-values in score_figures(). These are plain doubles,
    // so a missing separation stays not a number here.
    return {p.purity, p.rand_index, p.neighbour_share, p.separation};
}

std::string scores_table(const ClusterTables& tables, Linkage method) {
    const std::string linkage = linkage_keyword(method);
    FigureTable table;
    // Whether category scores were added decides the layout; without them only the word count and
    // the cophenetic correlation remain.
    if (!tables.scores.empty()) {
        table = score_figures("run\tseed\tlinkage");
        for (std::size_t r = 0; r < tables.score_names.size(); ++r)
            add_score_figures(table, tables.score_names[r] + "\t" + linkage, tables.scores[r],
                              tables.significance[r], tables.words[r], tables.cophenetic[r]);
        table.combined = combined_cells(tables.combined);
    } else {
        table.header = "run\tseed\tlinkage\twords\tcophenetic";
        table.count = {true, false};
        for (std::size_t r = 0; r < tables.score_names.size(); ++r) {
            table.leading.push_back(tables.score_names[r] + "\t" + linkage);
            table.figures.push_back(
                {static_cast<double>(tables.words[r]), figure(tables.cophenetic[r])});
        }
    }
    // Two tabs leave the seed cell empty, which keeps the three leading cells of the other rows:
    // run, seed and linkage.
    table.mean_leading = "gemiddelde\t\t" + linkage;
    table.deviation_leading = "standaardafwijking\t\t" + linkage;
    return figure_table_text(table);
}

std::string agreement_table(const std::vector<RunName>& names, const std::vector<RunPair>& pairs) {
    FigureTable table;
    table.header = "run_a\tseed_a\trun_b\tseed_b\twords\trand_index\tpearson\tspearman\tmantel_p";
    table.count = {true, false, false, false, false};
    // The pairs of runs are not independent of each other: no combined p-value.
    table.p_value = {false, false, false, false, true};
    for (const RunPair& pair : pairs) {
        const RunName& a = names[pair.first];
        const RunName& b = names[pair.second];
        // Four leading cells, as run_cells() gives the run and the seed of each side.
        table.leading.push_back(run_cells(a) + "\t" + run_cells(b));
        const RunAgreement& agreement = pair.agreement;
        table.figures.push_back({static_cast<double>(agreement.words), figure(agreement.rand_index),
                                 figure(agreement.pearson), figure(agreement.spearman),
                                 figure(agreement.mantel_p)});
    }
    // Three tabs make four cells, the label and three empty ones, to match the leading cells of a
    // pair's row.
    table.mean_leading = "gemiddelde\t\t\t";
    table.deviation_leading = "standaardafwijking\t\t\t";
    return figure_table_text(table);
}
