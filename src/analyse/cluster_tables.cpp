#include "analyse/cluster_tables.h"

#include <algorithm>

#include "analyse/tables.h"

namespace {

std::string run_column(long run) {
    return run == 0 ? "" : std::to_string(run) + "\t";
}

}  // namespace

void add_header_rows(ClusterTables& tables, bool with_run, bool with_category) {
    const std::string run = with_run ? "run\t" : "";
    tables.linkage += run + "left\tright\tdistance\tsize\n";
    tables.clusters += run + "word\tcluster" + (with_category ? "\tcategory\n" : "\n");
}

void add_linkage_rows(ClusterTables& tables, const Dendrogram& tree, long run) {
    for (const Merge& merge : tree.merges) {
        tables.linkage += run_column(run) + std::to_string(std::min(merge.left, merge.right)) +
                          "\t" + std::to_string(std::max(merge.left, merge.right)) + "\t" +
                          exact_number(merge.distance) + "\t" + std::to_string(merge.size) + "\n";
    }
}

void add_cluster_rows(ClusterTables& tables, const Dendrogram& tree, const std::vector<long>& cut,
                      const std::vector<std::string>& categories, long run) {
    for (std::size_t leaf = 0; leaf < tree.names.size(); ++leaf) {
        tables.clusters += run_column(run) + tree.names[leaf] + "\t" + std::to_string(cut[leaf]) +
                           (categories.empty() ? "" : "\t" + categories[leaf]) + "\n";
    }
}
