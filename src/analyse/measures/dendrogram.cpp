#include "analyse/measures/dendrogram.h"

#include <map>

// Found without recursion: a chain of a hundred thousand merges is as deep.
std::vector<long> cluster_members(const Dendrogram& tree, long cluster, long limit) {
    const long n = static_cast<long>(tree.names.size());
    std::vector<long> leaves, pending = {cluster};
    while (!pending.empty() && (limit < 0 || static_cast<long>(leaves.size()) < limit)) {
        const long c = pending.back();
        pending.pop_back();
        if (c < n) {
            leaves.push_back(c);
        } else {
            pending.push_back(tree.merges[c - n].right);
            pending.push_back(tree.merges[c - n].left);
        }
    }
    return leaves;
}

long cluster_size(const Dendrogram& tree, long cluster) {
    const long n = static_cast<long>(tree.names.size());
    return cluster < n ? 1 : tree.merges[cluster - n].size;
}

std::vector<long> leaf_order(const Dendrogram& tree) {
    const long n = static_cast<long>(tree.names.size());
    return n == 0 ? std::vector<long>{}
                  : cluster_members(tree, n + static_cast<long>(tree.merges.size()) - 1);
}

std::vector<long> cut_tree(const Dendrogram& tree, long clusters) {
    const long n = static_cast<long>(tree.names.size());
    // top[c]: the cluster that cluster c has become after the kept merges.
    std::vector<long> top(2 * n - 1);
    for (long c = 0; c < 2 * n - 1; ++c)
        top[c] = c;
    const long kept = n - clusters;
    // Later clusters first, so that each one's top is known before its parts'.
    for (long m = kept - 1; m >= 0; --m) {
        const Merge& merge = tree.merges[m];
        top[merge.left] = top[merge.right] = top[n + m];
    }
    std::map<long, long> number;  // top cluster -> its number from 1
    std::vector<long> cluster(n);
    for (long leaf = 0; leaf < n; ++leaf) {
        cluster[leaf] =
            number.emplace(top[leaf], static_cast<long>(number.size()) + 1).first->second;
    }
    return cluster;
}
