// The cluster job: hierarchical clustering of the learned vectors (average,
// complete, single or Ward linkage on Euclidean distances, linkage.h), shown
// as a dendrogram, each symbol's nearest neighbours, and with categories the
// scores of the cut against them (cluster_scores.h). Its tables are written
// by cluster_tables.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/analyse_options.h"
#include "analyse/cluster_scores.h"
#include "analyse/linkage.h"

// The words one run clusters (or projects), their vectors and, with -K,
// their categories.
struct Selection {
    std::vector<std::string> names;
    std::vector<std::vector<double>> points;
    // category[i]: the category of names[i], an index into category_names,
    // which holds the categories these words have in the order of the -K file.
    std::vector<long> category;
    std::vector<std::string> category_names;
};

// The words of the vectors file that -W names, else those -K names, else all
// but the reserved ones (unless -a); in the order of the vectors file.
Selection select_words(const AnalyseSettings& settings, const std::string& vectors_file,
                       const std::optional<std::vector<std::string>>& word_list,
                       const std::optional<CategoryList>& categories);

// Average linkage, the job's default: build_dendrogram() with
// Linkage::average.
Dendrogram average_linkage(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& points);

// The leaves in the dendrogram's drawing order, top to bottom.
std::vector<long> leaf_order(const Dendrogram& tree);

// The dendrogram as text: one symbol a line, joined where their clusters
// merge, distances to scale; then the merges with their distances.
std::string dendrogram_text(const Dendrogram& tree);

// Runs the cluster job on every -l in turn: dendrogram, merges, neighbours
// and, with -K, the scores on standard output; then, for several runs with
// -K, the scores of each run and their mean and standard deviation. The
// picture when -g names one (a single run), the tables when -o gives their
// base name. Files that exist already are refused (without -f) before any
// work.
void run_cluster_job(const AnalyseSettings& settings);
