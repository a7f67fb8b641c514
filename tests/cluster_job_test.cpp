// The cluster job with its new options: the tables read back as the numbers
// printed, several runs with their mean and spread, the choice of words and
// categories and its errors, and the picture coloured by category.
#include "analyse/jobs/cluster_job.h"
#include "analyse/measures/dendrogram.h"
#include "analyse/measures/linkage.h"
#include "analyse/outputs/dendrogram_text.h"
#include "analyse/outputs/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analyse/inputs/word_lists.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/distance.h"
#include "analyse/outputs/colours.h"
#include "support/capture.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

// Three groups of three words, as floats the vectors file holds them.
struct Word {
    const char* name;
    float x, y;
};
const Word groups[] = {{"a1", 0.32f, 0.32f}, {"a2", 0.38f, 0.32f}, {"a3", 0.32f, 0.38f},
                       {"b1", 0.68f, 0.32f}, {"b2", 0.62f, 0.32f}, {"b3", 0.68f, 0.38f},
                       {"c1", 0.50f, 0.68f}, {"c2", 0.44f, 0.68f}, {"c3", 0.56f, 0.68f}};

// The vectors file of `words`, the reserved symbols first.
std::string vectors_file(const std::vector<Word>& words) {
    std::string text = "2\n!NILL\n0.05\n0.05\n!ANY\n0.5\n0.5\n";
    char line[80];
    for (const Word& w : words) {
        std::snprintf(line, sizeof line, "%s\n%.9g\n%.9g\n", w.name, w.x, w.y);
        text += line;
    }
    return text;
}

const char* const categories_file =
    "a1\ta\na2\ta\na3\ta\nb1\tb\nb2\tb\nb3\tb\nc1\tc\nc2\tc\nc3\tc\n";

std::vector<std::vector<double>> points_of(const std::vector<Word>& words) {
    std::vector<std::vector<double>> points;
    for (const Word& w : words)
        points.push_back({w.x, w.y});
    return points;
}

std::vector<std::string> names_of(const std::vector<Word>& words) {
    std::vector<std::string> names;
    for (const Word& w : words)
        names.push_back(w.name);
    return names;
}

AnalyseSettings cluster_settings(const TempDir& dir) {
    AnalyseSettings settings;
    settings.job = Job::cluster;
    settings.vectors_files = {dir.path("net.vec")};
    return settings;
}

}  // namespace

TEST(ClusterTables, ReadBackAsTheNumbersPrintedInScipysNumbering) {
    const std::vector<Word> words(std::begin(groups), std::end(groups));
    TempDir dir;
    dir.write("net.vec", vectors_file(words));
    dir.write("k.cat", categories_file);
    AnalyseSettings settings = cluster_settings(dir);
    settings.categories_file = dir.path("k.cat");
    settings.table_base = dir.path("uit");
    settings.linkage = Linkage::complete;
    const Outcome outcome = run_captured([&] { run_cluster_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Tabel bewaard in " + dir.path("uit-linkage.tsv") + "\nTabel bewaard in " +
                  dir.path("uit-clusters.tsv") + "\nTabel bewaard in " +
                  dir.path("uit-neighbours.tsv") + "\nTabel bewaard in " +
                  dir.path("uit-scores.tsv") + "\n",
              outcome.err);

    const Dendrogram tree = build_dendrogram(names_of(words), points_of(words), Linkage::complete);
    const auto linkage = table_rows(dir.read("uit-linkage.tsv"));
    ASSERT_EQ(9u, linkage.size());
    EXPECT_EQ((std::vector<std::string>{"left", "right", "distance", "size"}), linkage[0]);
    std::vector<long> size(17, 1);
    std::vector<bool> used(17, false);
    for (std::size_t m = 0; m < 8; ++m) {
        const std::vector<std::string>& row = linkage[m + 1];
        ASSERT_EQ(4u, row.size());
        const long left = std::atol(row[0].c_str()), right = std::atol(row[1].c_str());
        // scipy's numbering: existing clusters below 9 + m, each joined once.
        EXPECT_LT(left, right);
        EXPECT_LT(right, 9 + static_cast<long>(m));
        EXPECT_FALSE(used[left] || used[right]);
        used[left] = used[right] = true;
        size[9 + m] = size[left] + size[right];
        EXPECT_EQ(std::to_string(size[9 + m]), row[3]);
        // The very value computed, and the one the merges list prints.
        const double distance = std::strtod(row[2].c_str(), nullptr);
        EXPECT_EQ(tree.merges[m].distance, distance) << m;
        EXPECT_NE(std::string::npos, outcome.out.find(printed("\n%10.4f: {", distance))) << m;
    }
    EXPECT_EQ(9, size[16]);

    // The cut into as many clusters as categories: the three groups.
    const auto clusters = table_rows(dir.read("uit-clusters.tsv"));
    ASSERT_EQ(10u, clusters.size());
    EXPECT_EQ((std::vector<std::string>{"word", "cluster", "category"}), clusters[0]);
    for (std::size_t w = 0; w < 9; ++w) {
        const std::string group(1, groups[w].name[0]);
        EXPECT_EQ((std::vector<std::string>{groups[w].name, std::to_string(w / 3 + 1), group}),
                  clusters[w + 1]);
    }
    // The neighbours as the printout lists them, three a word, the
    // distances exact.
    const auto neighbours = table_rows(dir.read("uit-neighbours.tsv"));
    ASSERT_EQ(1u + 9 * 3, neighbours.size());
    EXPECT_EQ((std::vector<std::string>{"word", "rank", "neighbour", "distance"}), neighbours[0]);
    const auto points = points_of(words);
    for (std::size_t w = 0; w < 9; ++w) {
        std::string line = "\n  " + std::string(groups[w].name);
        for (std::size_t r = 0; r < 3; ++r) {
            const auto& row = neighbours[1 + 3 * w + r];
            ASSERT_EQ(4u, row.size());
            EXPECT_EQ(groups[w].name, row[0]);
            EXPECT_EQ(std::to_string(r + 1), row[1]);
            std::size_t other = 0;
            while (groups[other].name != row[2])
                ++other;
            EXPECT_EQ(euclidean_distance(points[w], points[other]),
                      std::strtod(row[3].c_str(), nullptr));
            line += "  " + row[2] + printed(" %.4f", std::strtod(row[3].c_str(), nullptr));
        }
        EXPECT_NE(std::string::npos, outcome.out.find(line + "\n")) << line;
    }

    // Perfect scores; by chance two of the eight others share a word's category.
    EXPECT_NE(std::string::npos,
              outcome.out.find("\nVergelijking met de 3 categorieen uit " + dir.path("k.cat") +
                               " (de boom in 3 clusters):\n"
                               "                      score  toeval  p (999 permutaties)\n"
                               "  zuiverheid         1.0000  " +
                               printed("%.4f", chance_purity({1, 1, 1, 2, 2, 2, 3, 3, 3},
                                                           {0, 0, 0, 1, 1, 1, 2, 2, 2})) +
                               "  0.00"))
        << outcome.out;
    // Six of the 1680 arrangements of the labels are perfect: each p-value
    // is small, and printed as the table gives it.
    EXPECT_NE(std::string::npos, outcome.out.find("  aangepaste Rand    1.0000  0.0000  0.00"));
    EXPECT_NE(std::string::npos, outcome.out.find("  naaste buur        1.0000  0.2500  0.00"));
    // The scores table: the same figures, exact, the run named by its
    // result base and, without a log, "geen log".
    const auto scores = table_rows(dir.read("uit-scores.tsv"));
    ASSERT_EQ(2u, scores.size());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "linkage", "words", "scored", "categories",
                                        "purity", "chance_purity", "rand_index",
                                        "chance_rand_index", "neighbour_share",
                                        "chance_neighbour_share", "separation", "purity_p",
                                        "rand_index_p", "neighbour_share_p", "separation_p",
                                        "cophenetic"}),
              scores[0]);
    EXPECT_EQ((std::vector<std::string>{
                  dir.path("net"), "geen log", "complete", "9", "9", "3", "1",
                  exact_number(chance_purity({1, 1, 1, 2, 2, 2, 3, 3, 3}, {0, 0, 0, 1, 1, 1, 2, 2, 2})),
                  "1", "0", "1", "0.25"}),
              std::vector<std::string>(scores[1].begin(), scores[1].begin() + 12));
    for (std::size_t c = 13; c < 17; ++c) {
        const double p = std::strtod(scores[1][c].c_str(), nullptr);
        EXPECT_LT(p, 0.01) << scores[1][c];
        EXPECT_NE(std::string::npos, outcome.out.find(printed("%.4f", p)));
    }

    // Without -f the tables are not replaced, and nothing is done first (the
    // program checks its files before it starts the job).
    const Outcome again = run_captured([&] {
        check_files_free(settings);
        run_cluster_job(settings);
    });
    EXPECT_EQ(1, again.status);
    EXPECT_EQ(report("Bestand " + dir.path("uit-linkage.tsv") + " bestaat al (-f vervangt het)"),
              again.err);
    EXPECT_EQ("", again.out);
}

TEST(ClusterJob, SeveralRunsGiveEachRunsScoresThenTheirMeanAndDeviation) {
    // Run 1 the three groups; run 2 with a3 and b3 swapped; run 3 with c3
    // moved into the a group as well.
    std::vector<std::vector<Word>> runs(3, std::vector<Word>(std::begin(groups), std::end(groups)));
    std::swap(runs[1][2].x, runs[1][5].x);
    runs[2][2].x = runs[1][2].x;
    runs[2][5].x = runs[1][5].x;
    runs[2][8].x = 0.35f;
    runs[2][8].y = 0.35f;
    TempDir dir;
    dir.write("k.cat", categories_file);
    AnalyseSettings settings = cluster_settings(dir);
    settings.vectors_files.clear();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string name = "run" + std::to_string(r + 1) + ".vec";
        dir.write(name, vectors_file(runs[r]));
        settings.vectors_files.push_back(dir.path(name));
    }
    settings.categories_file = dir.path("k.cat");
    settings.table_base = dir.path("uit");
    // The first run's log gives its seed, the second's none, the third has none.
    dir.write("run1.log", "# symprop -p zinnen.pat -S 5\n# 40 epochs\n# begintoestand 11\n");
    dir.write("run2.log", "# symprop -p zinnen.pat -S 22\n# 40 epochs\n");
    const std::string seeds[3] = {"11", "22", "geen log"};
    const Outcome outcome = run_captured([&] { run_cluster_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;

    // Each run's scores from the tree and the nearest neighbours, then the
    // mean and the sample deviation written out plainly; each run named by
    // its result base and seed.
    const std::vector<long> categories = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const int width = static_cast<int>(dir.path("run1").size());
    std::string expected = "\nScores over 3 runs (toeval tussen haakjes):\n  run" +
                           std::string(width - 3, ' ') +
                           "  begintoestand  zuiverheid         aangepaste Rand    naaste buur "
                           "       scheiding\n";
    double sum[4] = {0, 0, 0, 0}, squares[4] = {0, 0, 0, 0}, chance_sum = 0;
    double values[3][4];
    for (std::size_t r = 0; r < 3; ++r) {
        const auto points = points_of(runs[r]);
        const std::vector<long> cut =
            cut_tree(build_dendrogram(names_of(runs[r]), points, Linkage::average), 3);
        std::vector<long> nearest;
        for (std::size_t a = 0; a < 9; ++a) {
            long best = -1;
            double best_distance = 0;
            for (std::size_t b = 0; b < 9; ++b) {
                const double dx = points[a][0] - points[b][0], dy = points[a][1] - points[b][1];
                const double d = std::sqrt(dx * dx + dy * dy);
                if (b != a && (best < 0 || d < best_distance))
                    best = static_cast<long>(b), best_distance = d;
            }
            nearest.push_back(best);
        }
        values[r][0] = cluster_purity(cut, categories);
        values[r][1] = adjusted_rand_index(cut, categories);
        values[r][2] = same_category_share(nearest, categories);
        // The separation: the mean distance within a category over the mean
        // distance between categories, 9 pairs within and 27 between.
        double within = 0, between = 0;
        for (std::size_t a = 0; a < 9; ++a) {
            for (std::size_t b = a + 1; b < 9; ++b) {
                const double dx = points[a][0] - points[b][0], dy = points[a][1] - points[b][1];
                (categories[a] == categories[b] ? within : between) += std::sqrt(dx * dx + dy * dy);
            }
        }
        values[r][3] = (within / 9) / (between / 27);
        const double chance = chance_purity(cut, categories);
        chance_sum += chance;
        char line[300];
        std::snprintf(line, sizeof line,
                      "  %-*s  %-13s  %.4f (%.4f)    %.4f (0.0000)    %.4f (0.2500)    %.4f\n",
                      width, dir.path("run" + std::to_string(r + 1)).c_str(), seeds[r].c_str(),
                      values[r][0], chance, values[r][1], values[r][2], values[r][3]);
        expected += line;
        for (int s = 0; s < 4; ++s)
            sum[s] += values[r][s];
    }
    double mean[4], deviation[4];
    for (int s = 0; s < 4; ++s) {
        mean[s] = sum[s] / 3;
        for (int r = 0; r < 3; ++r)
            squares[s] += (values[r][s] - mean[s]) * (values[r][s] - mean[s]);
        deviation[s] = std::sqrt(squares[s] / 2);
    }
    char line[400];
    std::snprintf(line, sizeof line,
                  "  %-*s  %13s  %.4f (%.4f)    %.4f (0.0000)    %.4f (0.2500)    %.4f\n"
                  "  %-*s  %13s  %.4f             %.4f             %.4f             %.4f\n",
                  width, "gemiddelde", "", mean[0], chance_sum / 3, mean[1], mean[2], mean[3],
                  width, "standaardafwijking", "", deviation[0], deviation[1], deviation[2],
                  deviation[3]);
    expected += line;
    // Not the mean of the runs' p-values but the p-value of their mean.
    expected += "  " + std::string(width + 15, ' ').replace(0, 20, "p van het gemiddelde");
    EXPECT_NE(std::string::npos, outcome.out.find(expected)) << outcome.out;
    // The runs differ, so the spread is no zero by accident.
    EXPECT_GT(deviation[0], 0.05);
    EXPECT_GT(deviation[2], 0.05);
    // Every run prints its own dendrogram and scores.
    EXPECT_NE(std::string::npos,
              outcome.out.find("Dendrogram van 9 symbolen uit " + dir.path("run3.vec") +
                               " (geen log):\n"));
    EXPECT_NE(std::string::npos,
              outcome.out.find("Dendrogram van 9 symbolen uit " + dir.path("run1.vec") +
                               " (begintoestand 11):\n"));

    // The tables name the run by its result base and seed in two first columns.
    const auto linkage = table_rows(dir.read("uit-linkage.tsv"));
    ASSERT_EQ(1u + 3 * 8, linkage.size());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "left", "right", "distance", "size"}),
              linkage[0]);
    EXPECT_EQ(dir.path("run3"), linkage[24][0]);
    EXPECT_EQ("geen log", linkage[24][1]);
    const auto clusters = table_rows(dir.read("uit-clusters.tsv"));
    ASSERT_EQ(1u + 3 * 9, clusters.size());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "word", "cluster", "category"}),
              clusters[0]);
    EXPECT_EQ(dir.path("run2"), clusters[10][0]);
    EXPECT_EQ("22", clusters[10][1]);
    // The scores table: a row per run with its exact figures, then their
    // mean and deviation.
    const auto scores = table_rows(dir.read("uit-scores.tsv"));
    ASSERT_EQ(1u + 3 + 2, scores.size());
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(dir.path("run" + std::to_string(r + 1)), scores[1 + r][0]);
        EXPECT_EQ(seeds[r], scores[1 + r][1]);
        EXPECT_EQ(values[r][0], std::strtod(scores[1 + r][6].c_str(), nullptr));
        EXPECT_EQ(values[r][1], std::strtod(scores[1 + r][8].c_str(), nullptr));
        EXPECT_EQ(values[r][2], std::strtod(scores[1 + r][10].c_str(), nullptr));
    }
    EXPECT_EQ((std::vector<std::string>{"gemiddelde", "", "average"}),
              std::vector<std::string>(scores[4].begin(), scores[4].begin() + 3));
    EXPECT_EQ("standaardafwijking", scores[5][0]);
    for (int s = 0; s < 3; ++s) {
        EXPECT_NEAR(mean[s], std::strtod(scores[4][6 + 2 * s].c_str(), nullptr), 1e-15);
        EXPECT_NEAR(deviation[s], std::strtod(scores[5][6 + 2 * s].c_str(), nullptr), 1e-15);
    }
}

TEST(ClusterJob, ChoosesItsWordsAndRefusesWhatItCannotUse) {
    TempDir dir;
    dir.write("net.vec", vectors_file({std::begin(groups), std::end(groups)}));
    dir.write("w.txt", "c1\na1\nb1\n");
    dir.write("zes.cat", "a1\ta\na2\ta\nb1\tb\nb2\tb\nc1\tc\nc2\tc\n");
    dir.write("ab.cat", "a1\ta\nb1\tb\n");
    dir.write("fout.txt", "a1\nx9\n");
    dir.write("een.cat", "a1\ta\nx9\tb\n");
    dir.write("geen.cat", "x9\tb\n");
    const struct {
        const char* word_list;
        const char* categories;
        long clusters;
        const char* expected;  // a line of the output, or the error
    } cases[] = {
        // -W: its words, in the order of the vectors file.
        {"w.txt", nullptr, 0, "Dendrogram van 3 symbolen uit D/net.vec (geen log):\n\na1 "},
        // -K without -W: every word clustered, those with a category scored.
        {nullptr, "zes.cat", 0, "Dendrogram van 9 symbolen uit D/net.vec (geen log):"},
        {nullptr, "zes.cat", 0,
         "  6 van de 9 woorden hebben een categorie; de andere tellen niet mee\n"},
        // -W and -K together: the words of -W, scored where -K gives a category.
        {"w.txt", "ab.cat", 0,
         "\nVerdeling in 2 clusters:\n  1: a1 (a) b1 (b)\n  2: c1\n\nVergelijking met de 2 "
         "categorieen uit D/ab.cat (de boom in 2 clusters):\n"
         "  2 van de 3 woorden hebben een categorie; de andere tellen niet mee\n"},
        // -C: the cut into that many clusters printed.
        {nullptr, nullptr, 3,
         "\nVerdeling in 3 clusters:\n  1: a1 a2 a3\n  2: b1 b2 b3\n  3: c1 c2 c3\n"},
        {"fout.txt", nullptr, 0, "Woord x9 uit D/fout.txt staat niet in D/net.vec"},
        {nullptr, "een.cat", 0, "Te weinig woorden met een categorie uit D/een.cat om te scoren"},
        {nullptr, "geen.cat", 0, "Te weinig woorden met een categorie uit D/geen.cat om te scoren"},
        {nullptr, nullptr, 10, "Meer clusters (-C 10) dan woorden (9) in D/net.vec"},
    };
    for (const auto& c : cases) {
        AnalyseSettings settings = cluster_settings(dir);
        if (c.word_list) settings.word_list = dir.path(c.word_list);
        if (c.categories) settings.categories_file = dir.path(c.categories);
        settings.clusters = c.clusters;
        const Outcome outcome = run_captured([&] { run_cluster_job(settings); });
        const std::string expected =
            std::regex_replace(c.expected, std::regex("D/"), dir.path() + "/");
        if (outcome.status == 0) {
            EXPECT_NE(std::string::npos, outcome.out.find(expected)) << outcome.out;
        } else {
            EXPECT_EQ(report(expected), outcome.err);
        }
    }
    // Two runs of one name would share a picture: refused before any work.
    AnalyseSettings two = cluster_settings(dir);
    two.vectors_files.push_back(dir.path("net.vec"));
    two.picture_file = dir.path("boom.svg");
    EXPECT_EQ(report("Twee runs zouden in figuur " + dir.path("boom-net.svg") + " komen"),
              run_captured([&] { check_files_free(two); }).err);
}

TEST(ClusterJob, ThePictureColoursEachWordByItsCategoryWithALegend) {
    TempDir dir;
    dir.write("net.vec", vectors_file({std::begin(groups), std::end(groups)}));
    dir.write("k.cat",
              "a1\ta & co\na2\ta & co\na3\ta & co\nb1\tb\nb2\tb\nb3\tb\nc1\tc\nc2\tc\nc3\tc\n");
    AnalyseSettings settings = cluster_settings(dir);
    settings.categories_file = dir.path("k.cat");
    settings.picture_file = dir.path("boom.svg");
    settings.linkage = Linkage::ward;
    const Outcome outcome = run_captured([&] { run_cluster_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Figuur bewaard in " + dir.path("boom.svg") + "\n", outcome.err);
    EXPECT_EQ(0u, outcome.out.find("Dendrogram van 9 symbolen uit " + dir.path("net.vec") +
                                   " (geen log, methode van Ward):\n"));
    const std::string svg = dir.read("boom.svg");
    // Each word's label in its category's colour, the same within a category.
    std::string colour[9];
    for (std::size_t w = 0; w < 9; ++w) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(
            svg, found,
            std::regex(" fill=\"(#[0-9a-f]{6})\">" + std::string(groups[w].name) + "<")))
            << groups[w].name;
        colour[w] = found[1];
    }
    EXPECT_EQ(colour[0], colour[2]);
    EXPECT_EQ(colour[3], colour[5]);
    EXPECT_NE(colour[0], colour[3]);
    EXPECT_NE(colour[3], colour[6]);
    EXPECT_NE(colour[0], colour[6]);
    // The legend: a swatch and the name of each category, escaped, in its colour.
    for (const auto& [name, w] :
         {std::pair<std::string, int>{"a &amp; co", 0}, {"b", 3}, {"c", 6}}) {
        EXPECT_NE(std::string::npos, svg.find("height=\"10\" fill=\"" + colour[w] + "\"/>"))
            << name;
        EXPECT_NE(std::string::npos, svg.find(" fill=\"" + colour[w] + "\">" + name + "</text>"))
            << name;
    }
    EXPECT_NE(std::string::npos, svg.find(">afstand (methode van Ward)</text>"));
    // The cut into the three categories, across the tree between the last
    // merge it keeps and the first it undoes, and labelled.
    EXPECT_NE(std::string::npos, svg.find(">3 clusters</text>"));
}

TEST(ClusterJob, WordsWithoutACategoryAreDrawnInTheNeutralColourAndTheCutIsMarked) {
    TempDir dir;
    dir.write("net.vec", vectors_file({std::begin(groups), std::end(groups)}));
    dir.write("k.cat", "a1\ta\na2\ta\nb1\tb\nb2\tb\n");  // no category for the c's
    AnalyseSettings settings = cluster_settings(dir);
    settings.categories_file = dir.path("k.cat");
    settings.picture_file = dir.path("boom.svg");
    settings.clusters = 3;
    const Outcome outcome = run_captured([&] { run_cluster_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::string svg = dir.read("boom.svg");
    for (const char* word : {"c1", "c2", "c3"}) {
        EXPECT_NE(std::string::npos,
                  svg.find(" fill=\"" + neutral_colour() + "\">" + std::string(word) + "</text>"))
            << word;
    }
    EXPECT_NE(std::string::npos,
              svg.find(" fill=\"" + neutral_colour() + "\">(geen categorie)</text>"));
    EXPECT_EQ(std::string::npos, svg.find(" fill=\"" + neutral_colour() + "\">a1</text>"));
    // The cut into three: its line halfway between the heights of merges 6
    // and 7 (the sixth kept, the seventh undone), on the scale of the tree:
    // x = 140 + height / top * 440.
    const Dendrogram tree =
        build_dendrogram(names_of({std::begin(groups), std::end(groups)}),
                         points_of({std::begin(groups), std::end(groups)}), Linkage::average);
    const double at =
        140 + (tree.merges[5].distance + tree.merges[6].distance) / 2 / tree.merges[7].distance * 440;
    EXPECT_NE(std::string::npos,
              svg.find(printed("<line x1=\"%.1f\"", at) + printed(" y1=\"52.0\" x2=\"%.1f\"", at)))
        << svg;
    EXPECT_NE(std::string::npos, svg.find(">3 clusters</text>"));
}

TEST(ClusterJob, ACutBetweenMergesOfNearlyOneHeightSaysSo) {
    // The six words of a 1/8 grid whose last two Ward merges have one
    // height in exact arithmetic (linkage_test.cpp): the line cannot show the
    // cut into two, so its label gives both heights. The cut into three lies
    // clearly between its merges and is only named.
    const std::vector<Word> six = {{"w00", 0.25f, 0.125f}, {"w01", 0, 0},
                                   {"w02", 0.125f, 0.25f}, {"w03", 0, 0.375f},
                                   {"w04", 0.125f, 0.375f}, {"w05", 0.375f, 0.25f}};
    TempDir dir;
    dir.write("net.vec", vectors_file(six));
    AnalyseSettings settings = cluster_settings(dir);
    settings.linkage = Linkage::ward;
    settings.picture_file = dir.path("boom.svg");
    settings.clusters = 2;
    const Dendrogram tree = build_dendrogram(names_of(six), points_of(six), Linkage::ward);
    ASSERT_LT(tree.merges[4].distance - tree.merges[3].distance, 1e-12);
    ASSERT_EQ(0, run_captured([&] { run_cluster_job(settings); }).status);
    const std::string heights =
        tree.merges[3].distance == tree.merges[4].distance
            ? printed("(samenvoegingen even hoog, %.6g)", tree.merges[3].distance)
            : printed("(tussen %.6g en ", tree.merges[3].distance) +
                  printed("%.6g, bijna gelijk)", tree.merges[4].distance);
    EXPECT_NE(std::string::npos, dir.read("boom.svg").find(">2 clusters " + heights + "</text>"))
        << dir.read("boom.svg");
    settings.clusters = 3;
    settings.replace = true;
    ASSERT_EQ(0, run_captured([&] { run_cluster_job(settings); }).status);
    EXPECT_NE(std::string::npos, dir.read("boom.svg").find(">3 clusters</text>"));
}
