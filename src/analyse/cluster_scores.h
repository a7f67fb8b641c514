// How well a clustering of words matches categories given for them: the
// files naming the words and their categories, the cut of a tree into a
// number of clusters, and the scores of a cut (purity, adjusted Rand index,
// the share of words whose nearest neighbour shares their category), each
// with its level under chance. Also the mean and spread of a score across
// runs. Building the tree is linkage.h's; printing is the cluster job's.
#pragma once

#include <string>
#include <vector>

#include "analyse/linkage.h"

// A -W file: one word a line; blanks and tabs around it are ignored, empty
// lines skipped, a word given twice counts once. Words in file order.
std::vector<std::string> read_word_list(const std::string& file_name);

// A -K file: lines "word<TAB>category" (blanks around either are ignored,
// empty lines skipped). A line without a tab, with an empty word or category,
// or with a second tab: "Ongeldige regel in %s, regel %li". A word given twice:
// "Woord %s staat twee keer in %s".
struct CategoryList {
    std::vector<std::string> words;       // in file order
    std::vector<std::string> categories;  // categories[i]: the category of words[i]
};
CategoryList read_categories(const std::string& file_name);

// The cluster of every leaf when the tree is cut into `clusters` clusters
// (1 <= clusters <= leaves): the first leaves - clusters merges are kept, the
// rest undone. Clusters are numbered from 1 in the order of their first leaf.
std::vector<long> cut_tree(const Dendrogram& tree, long clusters);

// In all scores below clusters[i] and categories[i] are labels of word i
// (any numbers; equal numbers mean the same cluster or category).

// Purity: the share of words that belong to the most frequent category of
// their cluster.
double cluster_purity(const std::vector<long>& clusters, const std::vector<long>& categories);

// The purity expected when the category labels are dealt out to the words at
// random, every arrangement with the same category sizes equally likely, the
// clusters kept. Exact: for each cluster the expectation of its largest
// category count, whose counts follow the multivariate hypergeometric law.
double chance_purity(const std::vector<long>& clusters, const std::vector<long>& categories);

// The adjusted Rand index of Hubert and Arabie: 1 for the same partition,
// 0 expected by chance. 1 as well when both partitions are the same trivial
// one (all words together, or all apart), where the formula is 0/0.
double adjusted_rand_index(const std::vector<long>& clusters, const std::vector<long>& categories);

// The share of words whose nearest neighbour nearest[i] has their category.
double same_category_share(const std::vector<long>& nearest, const std::vector<long>& categories);

// That share expected under random labels: the chance that a word other
// than a given one shares its category, sum over categories of
// size (size - 1) / (n (n - 1)).
double chance_same_category_share(const std::vector<long>& categories);

