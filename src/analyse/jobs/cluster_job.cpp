/*
 * Clusters the words of each run in turn, printing its dendrogram, neighbours, cut and scores as
 * it goes while tables, pictures and the data for comparing runs pile up in memory. After the last
 * run come the results over several runs: the mean scores with -K, and the agreement of each pair.
 * Files are written only then, and published together at the end. scored_arrangement prepares one
 * run for the scores; agree_pairwise compares the kept runs.
 */
#include "analyse/jobs/cluster_job.h"

#include <cstdio>
#include <optional>

#include "analyse/inputs/run_log.h"
#include "analyse/inputs/word_lists.h"
#include "analyse/inputs/word_selection.h"
#include "analyse/measures/agreement.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/dendrogram.h"
#include "analyse/measures/distance.h"
#include "analyse/measures/linkage.h"
#include "analyse/measures/neighbours.h"
#include "analyse/measures/score_significance.h"
#include "analyse/outputs/cluster_report.h"
#include "analyse/outputs/cluster_tables.h"
#include "analyse/outputs/dendrogram_svg.h"
#include "analyse/outputs/dendrogram_text.h"
#include "analyse/outputs/job_files.h"
#include "analyse/outputs/tables.h"
#include "base/report.h"

// Leaves the words without a category out of all four results, which therefore count positions in
// `scored` and not in `words`. The tree is still that of all words, cut into as many clusters as
// there are categories, whatever -C says. Needs at least two scored words: with one, there is no
// nearest neighbour for front() to give.
ScoredArrangement scored_arrangement(const Dendrogram& tree, const Selection& words) {
    const std::vector<long> scored = scored_words(words);
    const std::vector<long> cut = cut_tree(tree, static_cast<long>(words.category_names.size()));
    std::vector<long> clusters, labels;
    std::vector<std::vector<double>> points;
    for (long w : scored) {
        // `cut` and `words` are indexed by w, the word's place in the selection; the new lists by
        // its place among the scored words.
        clusters.push_back(cut[w]);
        labels.push_back(words.category[w]);
        points.push_back(words.points[w]);
    }
    std::vector<long> nearest;
    for (const std::vector<Neighbour>& word : nearest_neighbours(points, 1))
        nearest.push_back(word.front().word);
    std::vector<double> distances;
    // One distance per unordered pair: 4 words give 4 * 3 / 2 = 6.
    distances.reserve(points.size() * (points.size() - 1) / 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Pairs go row by row: 0-1, 0-2, 0-3, 1-2, 1-3, 2-3 for 4 words. A reader of the list has
        // to count in this same order.
        for (std::size_t j = i + 1; j < points.size(); ++j)
            distances.push_back(euclidean_distance(points[i], points[j]));
    }
    return {clusters, nearest, labels, distances};
}

namespace {

// What the agreement between runs is computed from, kept per run.
struct KeptRun {
    std::vector<std::string> names;
    std::vector<std::vector<double>> points;
    // The cluster of each word, index for index with `names` and `points`.
    std::vector<long> cut;
};

// The agreement of every pair of runs, in the order of the options.
std::vector<RunPair> agree_pairwise(const std::vector<KeptRun>& runs,
                                    const AnalyseSettings& settings) {
    std::vector<RunPair> pairs;
    for (std::size_t a = 0; a < runs.size(); ++a) {
        // Starting at a + 1 takes each pair once and no run with itself: three runs give 0-1, 0-2,
        // 1-2.
        for (std::size_t b = a + 1; b < runs.size(); ++b) {
            const long shared =
                static_cast<long>(shared_words(runs[a].names, runs[b].names).first.size());
            const double bytes = agreement_bytes(shared);
            const unsigned long available = memory_for_linkage();
            // Tested per pair, before agree starts on it, because the need depends on how many
            // words the two runs share. When memory_for_linkage gives 0 the test is passed over.
            if (available != 0 && bytes > available)
                fatal(
                    "Te veel gedeelde woorden om runs te vergelijken: %li woorden vragen %.0f MB, "
                    "er is %.0f MB vrij",
                    shared, bytes / 1e6, static_cast<double>(available) / 1e6);
            // The views point into `runs` and copy nothing, so the kept runs must stay in place
            // during the call.
            const RunView first{&runs[a].names, &runs[a].points, &runs[a].cut};
            const RunView second{&runs[b].names, &runs[b].points, &runs[b].cut};
            pairs.push_back(
                {a, b, agree(first, second, settings.permutations, settings.permutation_seed)});
        }
    }
    return pairs;
}

}  // namespace

void run_cluster_job(const AnalyseSettings& settings) {
    const std::size_t runs = settings.vectors_files.size();
    const WordChoice word_choice = choose_words(settings.word_list, settings.reserved_too);
    std::optional<CategoryList> categories;
    if (settings.categories_file) categories = read_categories(*settings.categories_file);

    // The pictures are drawn once every run has been read: a fault in a later
    // run's file then leaves no file behind.
    struct Picture {
        // Holds its own tree and category names, since those of the run end with its turn of the
        // loop.
        std::string file;
        Dendrogram tree;
        std::string title;
        LeafCategories categories;
        long cut;
    };
    std::vector<Picture> pictures;
    ClusterTables tables;
    // Both conditions must match how the rows are filled below: the run cells come with more than
    // one run, the category cells with -K.
    add_header_rows(tables, runs > 1, categories.has_value());
    std::vector<RunScores> scores;
    std::vector<ScoredArrangement> arrangements;
    std::vector<RunName> names;
    std::vector<KeptRun> kept;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::string& vectors_file = settings.vectors_files[run];
        names.push_back(name_run(vectors_file));
        // Refers into `names`, so it holds only until the next push_back, which is in the next
        // turn.
        const RunName& name = names.back();
        const std::string row_start = runs > 1 ? run_cells(name) + "\t" : "";
        const Selection words = select_words(word_choice, vectors_file, categories);
        const long n = static_cast<long>(words.names.size());
        // Also guarantees that the default cut into 2 clusters is possible.
        if (n < 2) fatal("Te weinig symbolen om te clusteren in %s", vectors_file.c_str());
        if (settings.clusters > n)
            fatal("Meer clusters (-C %li) dan woorden (%li) in %s", settings.clusters, n,
                  vectors_file.c_str());
        // Two are the least for scored_arrangement, which asks for each scored word's nearest
        // other one.
        if (categories && scored_words(words).size() < 2)
            fatal("Te weinig woorden met een categorie uit %s om te scoren",
                  settings.categories_file->c_str());
        // Has to come before build_dendrogram, so that a selection too large for the memory is
        // refused before the tree is built.
        check_linkage_size(n, memory_for_linkage());
        const Dendrogram tree = build_dendrogram(words.names, words.points, settings.linkage);
        if (run > 0) std::printf("\n");
        if (settings.linkage == Linkage::average) {
            std::printf("Dendrogram van %li symbolen uit %s (%s):\n\n", n, vectors_file.c_str(),
                        seed_phrase(name).c_str());
        } else {
            std::printf("Dendrogram van %li symbolen uit %s (%s, %s):\n\n", n, vectors_file.c_str(),
                        seed_phrase(name).c_str(), linkage_name(settings.linkage));
        }
        // Passed through %s because a word in the tree may contain a percent sign.
        std::printf("%s", dendrogram_text(tree).c_str());
        const std::vector<std::vector<Neighbour>> neighbours =
            nearest_neighbours(words.points, settings.neighbours);
        print_neighbours(words, neighbours);
        const double cophenetic = cophenetic_correlation(tree, words.points);
        print_cophenetic(cophenetic);
        add_run_row(tables, name, n, cophenetic);

        const long category_count = static_cast<long>(words.category_names.size());
        // -C goes before -K, and 2 is the fallback. With -C 5 and three categories the cut shown
        // has 5 clusters, while the scores use 3. A category count never exceeds n, as each
        // category counted has a chosen word.
        const long cut_size = settings.clusters != 0 ? settings.clusters
                              : categories           ? category_count
                                                     : 2;
        const std::vector<long> cut = cut_tree(tree, cut_size);
        // The fallback cut is not printed, yet it does reach the clusters table and the agreement
        // between runs.
        if (settings.clusters != 0 || categories) print_cut(words, cut, cut_size);
        if (categories) {
            // Kept beyond this run because the test of the mean scores needs the arrangements of
            // all runs again.
            arrangements.push_back(scored_arrangement(tree, words));
            const ScoreSignificance significance = score_significance(
                arrangements.back(), settings.permutations, settings.permutation_seed);
            scores.push_back(score_run(arrangements.back()));
            print_scores(scores.back(), significance, settings.permutations,
                         *settings.categories_file, n);
            add_scores_row(tables, scores.back(), significance);
        }
        // The points are kept along with the names and cut, as agree takes all three; a single run
        // has nothing to compare and is spared the copy.
        if (runs > 1) kept.push_back({words.names, words.points, cut});

        if (settings.table_base) {
            add_linkage_rows(tables, tree, row_start);
            std::vector<std::string> leaf_categories;
            // An empty string stands for a word without a category. Without -K the list itself
            // stays empty.
            for (long c : words.category)
                leaf_categories.push_back(c >= 0 ? words.category_names[c] : "");
            add_cluster_rows(tables, tree, cut, leaf_categories, row_start);
            add_neighbour_rows(tables, words.names, neighbours, row_start);
        }
        if (settings.picture_file) {
            // The last value, the cut, is 0 when neither -C nor -K was given, so the fallback of 2
            // is not passed on to the picture.
            pictures.push_back(
                {runs > 1 ? run_picture_name(*settings.picture_file, vectors_file)
                          : *settings.picture_file,
                 tree,
                 settings.title ? *settings.title
                                : "Clusters van " + vectors_file + " (" + seed_phrase(name) + ")",
                 {words.category, words.category_names},
                 settings.clusters != 0 || categories ? cut_size : 0});
        }
    }
    // `scores` grows only with -K, so this holds just for several runs with categories.
    if (scores.size() > 1) {
        std::vector<const ScoredArrangement*> all;
        all.reserve(arrangements.size());
        // The addresses are taken after the loop over the runs: a push_back to `arrangements`
        // could move its elements and leave them dangling.
        for (const ScoredArrangement& arrangement : arrangements)
            all.push_back(&arrangement);
        tables.combined =
            mean_score_significance(all, settings.permutations, settings.permutation_seed);
        print_score_spread(scores, names, tables.combined, settings.permutations);
    }
    // Declared outside the block because the agreement table needs the pairs again.
    std::vector<RunPair> pairs;
    if (runs > 1) {
        pairs = agree_pairwise(kept, settings);
        print_run_agreement(names, pairs, settings.permutations);
    }
    JobFiles files(settings.replace, settings.table_base);
    for (const Picture& picture : pictures) {
        OutputFile file(picture.file, files.batch);
        write_dendrogram_svg(picture.tree, file, picture.title, settings.linkage,
                             picture.categories, picture.cut);
        file.close();
        files.notices.push_back("Figuur bewaard in " + picture.file);
    }
    // Names, conditions and order follow files_to_write, from which check_files_free takes the
    // names it tests. A table added here has to be added there as well, or its name goes untested.
    if (settings.table_base) {
        put_table(files, "linkage", tables.linkage, false);
        put_table(files, "clusters", tables.clusters, false);
        put_table(files, "neighbours", tables.neighbours, false);
        put_table(files, "scores", scores_table(tables, settings.linkage), false);
        if (runs > 1)
            put_table(files, "overeenstemming", agreement_table(names, pairs), false);
    }
    // Comes last, once every picture and table has been handed to `files`.
    publish_job_files(files);
}
