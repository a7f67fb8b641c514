/*
 * Builds the text of the cluster tables. add_header_rows starts three strings in a ClusterTables,
 * and the row functions append to them, so it has to be called first. Scores are kept as numbers
 * in parallel vectors instead, since scores_table hands all runs to figure_table_text in one go,
 * with the labels for the mean and deviation rows.
 */
#include "analyse/cluster_tables.h"

#include <algorithm>

#include "analyse/tables.h"

// The flags must agree with the rows added later: with_run with a filled row_start, with_category
// with a filled category list. Otherwise cells shift against their headings.
void add_header_rows(ClusterTables& tables, bool with_run, bool with_category) {
    const std::string run = with_run ? "run\tseed\t" : "";
    tables.linkage += run + "left\tright\tdistance\tsize\n";
    tables.clusters += run + "word\tcluster" + (with_category ? "\tcategory\n" : "\n");
    tables.neighbours += run + "word\trank\tneighbour\tdistance\n";
}

void add_linkage_rows(ClusterTables& tables, const Dendrogram& tree, const std::string& row_start) {
    for (const Merge& merge : tree.merges) {
        // The smaller cluster number goes left whichever way the merge holds them: 7 and 3 give 3,
        // 7.
        tables.linkage += row_start + std::to_string(std::min(merge.left, merge.right)) + "\t" +
                          std::to_string(std::max(merge.left, merge.right)) + "\t" +
                          exact_number(merge.distance) + "\t" + std::to_string(merge.size) + "\n";
    }
}

void add_cluster_rows(ClusterTables& tables, const Dendrogram& tree, const std::vector<long>& cut,
                      const std::vector<std::string>& categories, const std::string& row_start) {
    for (std::size_t leaf = 0; leaf < tree.names.size(); ++leaf) {
        // Without categories the tab goes too, so the row has no empty last cell.
        tables.clusters += row_start + tree.names[leaf] + "\t" + std::to_string(cut[leaf]) +
                           (categories.empty() ? "" : "\t" + categories[leaf]) + "\n";
    }
}

void add_neighbour_rows(ClusterTables& tables, const std::vector<std::string>& names,
                        const std::vector<std::vector<Neighbour>>& neighbours,
                        const std::string& row_start) {
    for (std::size_t w = 0; w < names.size(); ++w) {
        for (std::size_t r = 0; r < neighbours[w].size(); ++r) {
            const Neighbour& other = neighbours[w][r];
            // other.word is an index into names, so the neighbours must come from this same list.
            tables.neighbours += row_start + names[w] + "\t" + std::to_string(r + 1) + "\t" +
                                 names[other.word] + "\t" + exact_number(other.distance) + "\n";
        }
    }
}

void add_scores_row(ClusterTables& tables, const RunName& name, const RunScores& scores,
                    long words) {
    // The three vectors grow together, because scores_table reads them with one index.
    tables.score_names.push_back(run_cells(name));
    tables.scores.push_back(scores);
    tables.words.push_back(words);
}

std::string scores_table(const ClusterTables& tables, Linkage method) {
    FigureTable table;
    table.header =
        "run\tseed\tlinkage\twords\tscored\tcategories\tpurity\tchance_purity\trand_index\t"
        "chance_rand_index\tneighbour_share\tchance_neighbour_share";
    // One flag per figure, in the order pushed below: three counts, then six scores.
    table.count = {true, true, true, false, false, false, false, false, false};
    const std::string linkage = linkage_keyword(method);
    for (std::size_t r = 0; r < tables.scores.size(); ++r) {
        const RunScores& s = tables.scores[r];
        table.leading.push_back(tables.score_names[r] + "\t" + linkage);
        table.figures.push_back({static_cast<double>(tables.words[r]),
                                 static_cast<double>(s.scored), static_cast<double>(s.categories),
                                 s.purity, s.chance_purity, s.rand_index, 0.0, s.neighbour_share,
                                 s.chance_neighbour_share});
    }
    // The double tab leaves the seed cell empty.
    table.mean_leading = "gemiddelde\t\t" + linkage;
    table.deviation_leading = "standaardafwijking\t\t" + linkage;
    return figure_table_text(table);
}
