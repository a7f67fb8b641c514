// How well a clustering of words matches categories given for them: the
// scores of a cut (purity, adjusted Rand index, the share of words whose
// nearest neighbour shares their category), each with its level under
// chance, and how far apart the categories lie (the separation ratio).
#pragma once

#include <vector>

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

// The separation ratio: the mean distance between two words of one category
// over the mean distance between two words of different categories; below 1
// when the categories lie apart. Not a number when no two words share a
// category, or no two differ, or every distance is 0. Sums in extended.
double separation_ratio(const std::vector<double>& distances, const std::vector<long>& categories);

// What a run's category scores are taken from, over its words that have a
// category (two or more): the cluster of each in the cut of the whole tree
// into as many clusters as those words have categories, the nearest scored
// word of each (an index into the same lists), their categories, and their
// distances (in pair_index order, distance.h). The permutation tests shuffle the categories
// over the same words (score_significance.h).
struct ScoredArrangement {
    std::vector<long> clusters;
    std::vector<long> nearest;
    std::vector<long> labels;
    std::vector<double> distances;
};

// The scores of one run over its scored words.
struct RunScores {
    double purity = 0;
    double chance_purity = 0;
    double rand_index = 0;  // adjusted; 0 by chance
    double neighbour_share = 0;
    double chance_neighbour_share = 0;
    double separation = 0;  // separation_ratio; not a number where it has none
    long scored = 0;      // the words scored
    long categories = 0;  // their categories
};
RunScores score_run(const ScoredArrangement& run);
