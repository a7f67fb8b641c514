// How far runs agree: the correlation of two runs' distances between the
// words they share (Pearson and Spearman, with a Mantel permutation test),
// the adjusted Rand index of their cuts, and how well each run's tree keeps
// its own distances (the cophenetic correlation).
//
// A condensed matrix holds the pairs i < j of n words row by row, as scipy's
// pdist gives them: (0,1), (0,2), ..., (0,n-1), (1,2), ..., (n-2,n-1); pair
// (i, j) is at n i - i (i + 1) / 2 + j - i - 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyse/measures/linkage.h"

// The distances (distance.h's) between every pair of points, condensed.
std::vector<double> condensed_distances(const std::vector<std::vector<double>>& points);

// The cophenetic correlation of a tree built on `points`: Pearson's
// correlation, over every pair of points, of their distance with their
// cophenetic distance, the height of the merge that first puts them in one
// cluster. The pairs are visited merge by merge and their distances
// recomputed, in two passes (the means, then the sums about them), so that
// no matrix is kept beside the tree.
double cophenetic_correlation(const Dendrogram& tree,
                              const std::vector<std::vector<double>>& points);

// Pearson's correlation of x and y (of one length):
//   r = sum (x - mean x)(y - mean y) / sqrt(sum (x - mean x)^2 sum (y - mean y)^2),
// in extended; not a number when either has no spread (or fewer than two
// values).
double pearson_correlation(const std::vector<double>& x, const std::vector<double>& y);

// The ranks of the values from 1, equal values sharing the mean of their ranks.
std::vector<double> average_ranks(const std::vector<double>& values);

// Spearman's correlation: Pearson's of the average ranks.
double spearman_correlation(const std::vector<double>& x, const std::vector<double>& y);

// The one-sided Mantel test of two condensed matrices of `words` words: the
// words of y are permuted (its rows and columns together) `permutations`
// times, the random source starting from `seed`, and the p-value
// (permutation_p_values.h) counts the permutations whose Pearson correlation with
// x is at least the observed one. Under a permutation only the sum of the
// products (x - mean x) y changes, so that sum is compared, in extended;
// one within 1e-12 of the sum of the products' sizes below the observed one
// counts as a tie, and ties count as "at least".
double mantel_p_value(const std::vector<double>& x, const std::vector<double>& y, long words,
                      long permutations, std::uint32_t seed);

// The positions of the words that two runs share: first[k] in the first
// run's words and second[k] in the second's, in the first run's order. As
// in a corpus, the letters A-Z match regardless of case.
struct SharedWords {
    std::vector<long> first;
    std::vector<long> second;
};
SharedWords shared_words(const std::vector<std::string>& first,
                         const std::vector<std::string>& second);

// What the agreement of a pair of runs is computed from: the words one run
// clusters, their vectors and their cluster in the run's cut.
struct RunView {
    const std::vector<std::string>* names = nullptr;
    const std::vector<std::vector<double>>* points = nullptr;
    const std::vector<long>* cut = nullptr;
};

// The agreement of two runs over the words they share; the figures are not
// a number when they share fewer than three words, and the correlations and
// the Mantel p-value when either run's distances have no spread.
struct RunAgreement {
    long words = 0;         // words both runs cluster
    double rand_index = 0;  // adjusted Rand index of their cuts on those words
    double pearson = 0;     // of their distances between those words
    double spearman = 0;
    double mantel_p = 1;  // mantel_p_value of the Pearson correlation
};
// Bytes agree() takes for a pair of runs sharing `words` words: the two
// condensed matrices, their ranks and, with permutations, the square matrix
// and the centred distances of the Mantel test; 48 per pair of words.
double agreement_bytes(long words);

RunAgreement agree(const RunView& first, const RunView& second, long permutations,
                   std::uint32_t seed);
