/*
 * Clusters the words of each vectors file in turn and prints the dendrogram, the neighbours and,
 * with categories, the scores. While it loops, it only gathers table rows, scores and the picture
 * in memory; the files are made after the last run and published in one final step. Standard
 * output is not held back, so a fault in a later run comes after the earlier runs have been
 * printed.
 */
#include "analyse/cluster_job.h"

#include <cstdio>
#include <optional>

#include "analyse/cluster_report.h"
#include "analyse/cluster_scores.h"
#include "analyse/cluster_tables.h"
#include "analyse/dendrogram.h"
#include "analyse/dendrogram_svg.h"
#include "analyse/dendrogram_text.h"
#include "analyse/job_files.h"
#include "analyse/linkage.h"
#include "analyse/neighbours.h"
#include "analyse/tables.h"
#include "analyse/word_lists.h"
#include "analyse/word_selection.h"
#include "base/report.h"

void run_cluster_job(const AnalyseSettings& settings) {
    const std::size_t runs = settings.vectors_files.size();
    // Only one tree is kept for the picture, so several runs are refused before any file is read.
    if (settings.picture_file && runs > 1) fatal("Een figuur (-g) hoort bij een enkele -l");
    std::optional<std::vector<std::string>> word_list;
    if (settings.word_list) word_list = read_word_list(*settings.word_list);
    std::optional<CategoryList> categories;
    if (settings.categories_file) categories = read_categories(*settings.categories_file);

    // The picture is drawn once every run has been read: a fault in a later
    // run's file then leaves no file behind.
    struct Picture {
        Dendrogram tree;
        std::string title;
        LeafCategories categories;
    };
    std::optional<Picture> picture;
    ClusterTables tables;
    // The flags fix the columns of both tables, so they must agree with the run number and
    // categories passed for each row below.
    add_header_rows(tables, runs > 1, categories.has_value());
    std::vector<RunScores> scores;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::string& vectors_file = settings.vectors_files[run];
        const Selection words = select_words(settings, vectors_file, word_list, categories);
        const long n = static_cast<long>(words.names.size());
        // A single word has nothing to merge with and no neighbour, and the scoring below takes
        // the front of every neighbour list.
        if (n < 2) fatal("Te weinig symbolen om te clusteren in %s", vectors_file.c_str());
        // cut_tree() takes at most as many clusters as there are leaves. Without -C the value is 0
        // and passes.
        if (settings.clusters > n)
            fatal("Meer clusters (-C %li) dan woorden (%li) in %s", settings.clusters, n,
                  vectors_file.c_str());
        // Must come before build_dendrogram(), so that the size is checked before the tree is
        // built.
        check_linkage_size(n, memory_for_linkage());
        const Dendrogram tree = build_dendrogram(words.names, words.points, settings.linkage);
        if (run > 0) std::printf("\n");
        if (settings.linkage == Linkage::average) {
            std::printf("Dendrogram van %li symbolen uit %s:\n\n", n, vectors_file.c_str());
        } else {
            std::printf("Dendrogram van %li symbolen uit %s (%s):\n\n", n, vectors_file.c_str(),
                        linkage_name(settings.linkage));
        }
        std::printf("%s", dendrogram_text(tree).c_str());
        const std::vector<std::vector<Neighbour>> neighbours =
            nearest_neighbours(words.points, settings.neighbours);
        print_neighbours(words, neighbours);

        const long category_count = static_cast<long>(words.category_names.size());
        // -C wins, then the number of categories these words have, then 2, which is always
        // possible because n is at least 2 here. The fallback cut is not printed but does go into
        // the clusters table.
        const long cut_size = settings.clusters != 0 ? settings.clusters
                              : categories           ? category_count
                                                     : 2;
        const std::vector<long> cut = cut_tree(tree, cut_size);
        if (settings.clusters != 0 || categories) print_cut(words, cut, cut_size);
        if (categories) {
            std::vector<long> nearest;
            nearest.reserve(neighbours.size());
            for (const std::vector<Neighbour>& word : neighbours)
                nearest.push_back(word.front().word);
            // Scoring makes its own cut at the number of categories, so -C does not change the
            // scores: with -C 5 and three categories, five clusters are printed and three are
            // scored.
            const RunScores score =
                score_run(cut_tree(tree, category_count), nearest, words.category);
            print_scores(score, category_count, *settings.categories_file);
            scores.push_back(score);
        }

        if (settings.table_base) {
            // Runs are numbered from 1 in the tables; 0 stands for a single run, which has no run
            // column.
            add_linkage_rows(tables, tree, runs > 1 ? static_cast<long>(run) + 1 : 0);
            std::vector<std::string> leaf_categories;
            // The table takes category names, while words.category holds indexes into
            // category_names.
            for (long c : words.category)
                leaf_categories.push_back(words.category_names[c]);
            add_cluster_rows(tables, tree, cut, leaf_categories,
                             runs > 1 ? static_cast<long>(run) + 1 : 0);
        }
        if (settings.picture_file) {
            // The tree and categories are copied because tree and words end with this pass of the
            // loop.
            picture = Picture{tree,
                              settings.title ? *settings.title : "Clusters van " + vectors_file,
                              {words.category, words.category_names}};
        }
    }
    // A spread needs at least two scored runs; without categories, scores stays empty and nothing
    // is printed.
    if (scores.size() > 1) print_score_spread(scores);
    JobFiles files(settings);
    if (picture) {
        OutputFile file(*settings.picture_file, files.batch);
        write_dendrogram_svg(picture->tree, file, picture->title, settings.linkage,
                             picture->categories);
        file.close();
        // The notice is added only after the picture has been written and closed.
        files.notices.push_back("Figuur bewaard in " + *settings.picture_file);
    }
    if (settings.table_base) {
        put_table(settings, files, "linkage", tables.linkage, false);
        put_table(settings, files, "clusters", tables.clusters, false);
    }
    // Comes last, once the picture and both tables have been added to files.
    publish_job_files(files);
}
