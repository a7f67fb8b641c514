// The cluster job as a user runs it: two runs with categories and tables
// through the real program, what goes to which stream, and files that exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

// The shortest numeral that reads back as `value`, as the tables write it.
std::string exact_number(double value) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// Four words on a line, at values a float holds exactly: soep 0.125, pasta
// 0.25, lepel 1 and vork where it is given.
std::string vectors(const char* vork) {
    return std::string("1\n!NILL\n0.05\n!ANY\n0.5\nsoep\n0.125\npasta\n0.25\nvork\n") + vork +
           "\nlepel\n1\n";
}

}  // namespace

TEST(ClusterJobProgram, TwoRunsWithCategoriesAndTables) {
    TempDir dir;
    dir.write("run1.vec", vectors("0.75"));
    dir.write("run2.vec", vectors("0.5"));  // vork nearer the food
    dir.write("rollen.cat", "soep\tvoedsel\npasta\tvoedsel\nvork\tbestek\nlepel\tbestek\n");
    // The logs beside the results give each run's seed.
    dir.write("run1.log", "# symprop -p rollen.pat -S 7\n# 100 epochs\n# begintoestand 7\n");
    dir.write("run2.log", "# symprop -p rollen.pat\n# 100 epochs\n# begintoestand 31337\n");
    const std::vector<std::string> arguments = {"-c",     "-l",         "run1.vec", "-l",
                                                "run2.vec", "-K",       "rollen.cat", "-M",
                                                "single", "-o",         "rollen",   "-g",
                                                "boom.svg"};
    const Outcome outcome = analyse(arguments, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(
        "Figuur bewaard in boom-run1.svg\nFiguur bewaard in boom-run2.svg\n"
        "Tabel bewaard in rollen-linkage.tsv\nTabel bewaard in rollen-clusters.tsv\n"
        "Tabel bewaard in rollen-neighbours.tsv\n"
        "Tabel bewaard in rollen-scores.tsv\nTabel bewaard in rollen-overeenstemming.tsv\n",
        outcome.err);
    // A picture per run, named after it, its title naming the run's seed,
    // the cut into the two categories drawn across it.
    for (const auto& [run, seed] :
         {std::pair<std::string, std::string>{"run1", "7"}, {"run2", "31337"}}) {
        const std::string svg = dir.read("boom-" + run + ".svg");
        EXPECT_NE(std::string::npos,
                  svg.find(">Clusters van " + run + ".vec (begintoestand " + seed + ")</text>"));
        EXPECT_NE(std::string::npos, svg.find(">2 clusters</text>"));
    }
    // Run 1 perfect. Run 2 cuts {soep pasta vork} {lepel}: purity 3/4; the
    // pairs (1 in both, 2 in the cluster only, 1 in the category only, 2 in
    // neither) give the index 2 (1 * 2 - 2 * 1) / ... = 0; vork's nearest
    // neighbour is pasta, the others' are right. By chance: two clusters of
    // two are pure with a chance of 1/3 each, (2 (1 + 1/3)) / 4 = 2/3; a
    // cluster of three always holds two of a category, (2 + 1) / 4 = 3/4;
    // another word shares a word's category with a chance 1/3.
    // The separation ratios are those of the table (checked against the
    // distances in cluster_job_test.cpp); the p-values of the means follow.
    const Rows scores = table_rows(dir.read("rollen-scores.tsv"));
    ASSERT_EQ(5u, scores.size());
    const auto cell_printed = [&](std::size_t row, std::size_t column) {
        return printed("%.4f", std::strtod(scores[row][column].c_str(), nullptr));
    };
    EXPECT_NE(std::string::npos,
              outcome.out.find(
                  "  run                 begintoestand  zuiverheid         aangepaste Rand    "
                  "naaste buur        scheiding\n"
                  "  run1                7              1.0000 (0.6667)    1.0000 (0.0000)    "
                  "1.0000 (0.3333)    " + cell_printed(1, 12) + "\n"
                  "  run2                31337          0.7500 (0.7500)    0.0000 (0.0000)    "
                  "0.7500 (0.3333)    " + cell_printed(2, 12) + "\n"
                  "  gemiddelde                         0.8750 (0.7083)    0.5000 (0.0000)    "
                  "0.8750 (0.3333)    " + cell_printed(3, 12) + "\n"
                  "  standaardafwijking                 0.1768             0.7071             "
                  "0.1768             " + cell_printed(4, 12) + "\n"
                  "  p van het gemiddelde               " + cell_printed(3, 13) + "             " +
                  cell_printed(3, 14) + "             " + cell_printed(3, 15) + "             " +
                  cell_printed(3, 16) + "\n"
                  "  (de categorieen van elke run apart geschud, 999 permutaties)\n"))
        << outcome.out;
    EXPECT_EQ(
        "run\tseed\tword\tcluster\tcategory\n"
        "run1\t7\tsoep\t1\tvoedsel\nrun1\t7\tpasta\t1\tvoedsel\n"
        "run1\t7\tvork\t2\tbestek\nrun1\t7\tlepel\t2\tbestek\n"
        "run2\t31337\tsoep\t1\tvoedsel\nrun2\t31337\tpasta\t1\tvoedsel\n"
        "run2\t31337\tvork\t1\tbestek\nrun2\t31337\tlepel\t2\tbestek\n",
        dir.read("rollen-clusters.tsv"));
    // Single linkage; in run 2 vork joins {soep pasta} (cluster 4) first.
    EXPECT_EQ(
        "run\tseed\tleft\tright\tdistance\tsize\n"
        "run1\t7\t0\t1\t0.125\t2\nrun1\t7\t2\t3\t0.25\t2\nrun1\t7\t4\t5\t0.5\t4\n"
        "run2\t31337\t0\t1\t0.125\t2\nrun2\t31337\t2\t4\t0.25\t3\n"
        "run2\t31337\t3\t5\t0.5\t4\n",
        dir.read("rollen-linkage.tsv"));
    // The scores, exact, and their mean and sample deviation.
    EXPECT_EQ(
        (std::vector<std::string>{"run", "seed", "linkage", "words", "scored", "categories",
                                  "purity", "chance_purity", "rand_index", "chance_rand_index",
                                  "neighbour_share", "chance_neighbour_share", "separation",
                                  "purity_p", "rand_index_p", "neighbour_share_p", "separation_p",
                                  "cophenetic"}),
        scores[0]);
    EXPECT_EQ(
        (std::vector<std::string>{"run1", "7", "single", "4", "4", "2", "1", exact_number(2.0 / 3),
                                  "1", "0", "1", exact_number(1.0 / 3)}),
        std::vector<std::string>(scores[1].begin(), scores[1].begin() + 12));
    EXPECT_EQ((std::vector<std::string>{"run2", "31337", "single", "4", "4", "2", "0.75", "0.75",
                                        "0", "0", "0.75", exact_number(1.0 / 3)}),
              std::vector<std::string>(scores[2].begin(), scores[2].begin() + 12));
    // The p-values against every arrangement of the two categories over the
    // four words (six): run 1 is perfect in two of them, so each of its
    // scores has 1/3; run 2's purity and index are the same in all six (1),
    // its neighbour share as high in two (1/3). Estimates from 999 shuffles
    // lie within four standard deviations (0.06) of a third.
    const auto near_third = [](const std::string& cell) {
        EXPECT_NEAR(1.0 / 3, std::strtod(cell.c_str(), nullptr), 0.06) << cell;
    };
    near_third(scores[1][13]);
    near_third(scores[1][14]);
    near_third(scores[1][15]);
    EXPECT_EQ("1", scores[2][13]);
    EXPECT_EQ("1", scores[2][14]);
    near_third(scores[2][15]);
    // The mean of both runs' purity (and index) reaches theirs exactly when
    // run 1's shuffle is perfect (run 2 scores alike in all six): 1/3, where
    // the mean of the two p-values would be 2/3. No spread of a p-value.
    near_third(scores[3][13]);
    near_third(scores[3][14]);
    for (std::size_t c = 13; c < 17; ++c)
        EXPECT_EQ("", scores[4][c]) << c;
    // Both trees have the cophenetic correlation of 0 1 3 7 under single
    // linkage, scaled: Sxy = 83/6, Sxx = 161/6, Syy = 53/6.
    EXPECT_NEAR(83 / std::sqrt(161.0 * 53), std::strtod(scores[1][17].c_str(), nullptr), 1e-15);
    EXPECT_NEAR(83 / std::sqrt(161.0 * 53), std::strtod(scores[2][17].c_str(), nullptr), 1e-15);
    EXPECT_EQ((std::vector<std::string>{"gemiddelde", "", "single"}),
              std::vector<std::string>(scores[3].begin(), scores[3].begin() + 3));
    EXPECT_EQ((std::vector<std::string>{"standaardafwijking", "", "single"}),
              std::vector<std::string>(scores[4].begin(), scores[4].begin() + 3));
    ASSERT_EQ(18u, scores[3].size());
    ASSERT_EQ(18u, scores[4].size());
    for (std::size_t c = 3; c < 18; ++c) {
        if (c >= 13 && c < 17) continue;  // the p-values
        const double one = std::strtod(scores[1][c].c_str(), nullptr);
        const double two = std::strtod(scores[2][c].c_str(), nullptr);
        EXPECT_NEAR((one + two) / 2, std::strtod(scores[3][c].c_str(), nullptr), 1e-15) << c;
        EXPECT_NEAR(std::fabs(one - two) / std::sqrt(2.0),
                    std::strtod(scores[4][c].c_str(), nullptr), 1e-15)
            << c;
    }

    // The agreement of the two runs over their four words: the cuts
    // {soep pasta} {vork lepel} and {soep pasta vork} {lepel} have the index
    // 0 (as run 2's against the categories); the distances
    // 0.125 0.625 0.875 0.5 0.75 0.25 and 0.125 0.375 0.875 0.25 0.75 0.5
    // correlate with Sxy = 127/384 and Sxx = Syy = 161/384 (about their
    // means 25/48 and 23/48), their ranks 1 4 6 3 5 2 and
    // 1 3 6 2 5 4 with 29/35; of the 24 orders of run 2's words only its own
    // correlates as highly, so the Mantel p-value is near 1/24.
    const Rows agreement = table_rows(dir.read("rollen-overeenstemming.tsv"));
    ASSERT_EQ(2u, agreement.size());
    EXPECT_EQ((std::vector<std::string>{"run_a", "seed_a", "run_b", "seed_b", "words", "rand_index",
                                        "pearson", "spearman", "mantel_p"}),
              agreement[0]);
    ASSERT_EQ(9u, agreement[1].size());
    EXPECT_EQ((std::vector<std::string>{"run1", "7", "run2", "31337", "4", "0"}),
              std::vector<std::string>(agreement[1].begin(), agreement[1].begin() + 6));
    EXPECT_NEAR(127.0 / 161, std::strtod(agreement[1][6].c_str(), nullptr), 1e-15);
    EXPECT_NEAR(29.0 / 35, std::strtod(agreement[1][7].c_str(), nullptr), 1e-15);
    EXPECT_NEAR(1.0 / 24, std::strtod(agreement[1][8].c_str(), nullptr), 0.03);
    EXPECT_NE(
        std::string::npos,
        outcome.out.find("\nOvereenstemming tussen de runs, over de woorden die beide "
                         "clusteren\n(Mantel-toets met 999 permutaties):\n"
                         "  run a         run b         woorden  aangepaste Rand  Pearson  "
                         "Spearman  p (Mantel)\n"
                         "  run1 (7)      run2 (31337)        4           0.0000  " +
                         printed("%7.4f", 127.0 / 161) + "    0.8286  " +
                         printed("%10.4f", std::strtod(agreement[1][8].c_str(), nullptr)) + "\n"))
        << outcome.out;

    // Again without -f: refused before any output, the tables untouched.
    const Outcome again = analyse(arguments, dir.path());
    EXPECT_EQ(1, again.status);
    EXPECT_EQ(
        "\nError symprop-analyse: Bestand boom-run1.svg bestaat al (-f vervangt het)\n\n",
        again.err);
    EXPECT_EQ("", again.out);
}

TEST(ClusterJobProgram, PermutationsAndTheirSeedAreTheUsers) {
    // -P 0: no shuffles, every p-value 1. -P 99 with a seed: the p-values
    // are counts out of 100, the same on every call with that seed.
    TempDir dir;
    dir.write("run1.vec", vectors("0.75"));
    dir.write("run2.vec", vectors("0.5"));
    dir.write("rollen.cat", "soep\tvoedsel\npasta\tvoedsel\nvork\tbestek\nlepel\tbestek\n");
    const auto p_values = [&](const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"-c", "-l",         "run1.vec", "-l",  "run2.vec",
                                              "-K", "rollen.cat", "-o",       "uit", "-f"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = analyse(arguments, dir.path());
        EXPECT_EQ(0, outcome.status) << outcome.err;
        const Rows scores = table_rows(dir.read("uit-scores.tsv"));
        const Rows agreement = table_rows(dir.read("uit-overeenstemming.tsv"));
        return std::vector<std::string>{scores[1][13], scores[1][14], scores[1][15],
                                        scores[2][15], scores[1][16], scores[3][13],
                                        scores[3][16], agreement[1][8]};
    };
    EXPECT_EQ((std::vector<std::string>{"1", "1", "1", "1", "1", "1", "1", "1"}),
              p_values({"-P", "0"}));
    const std::vector<std::string> first = p_values({"-P", "99", "-S", "4294967295"});
    EXPECT_EQ(first, p_values({"-P", "99", "-S", "4294967295"}));
    for (const std::string& cell : first) {
        const double hundredths = std::strtod(cell.c_str(), nullptr) * 100;
        EXPECT_NEAR(std::round(hundredths), hundredths, 1e-9) << cell;
        EXPECT_GE(hundredths, 1);
    }
    EXPECT_NE(first, p_values({"-P", "99", "-S", "0"}));
}
