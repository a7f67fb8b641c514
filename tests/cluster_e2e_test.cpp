// The cluster job as a user runs it: two runs with categories and tables
// through the real program, what goes to which stream, and files that exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/capture.h"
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

Outcome analyse(const std::vector<std::string>& arguments, const std::string& cwd) {
    return run_program_at(SYMPROP_ANALYSE_BINARY, arguments, cwd);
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
        "Tabel bewaard in rollen-scores.tsv\n",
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
    EXPECT_NE(std::string::npos,
              outcome.out.find(
                  "  run                 begintoestand  zuiverheid         aangepaste Rand    "
                  "naaste buur\n"
                  "  run1                7              1.0000 (0.6667)    1.0000 (0.0000)    "
                  "1.0000 (0.3333)\n"
                  "  run2                31337          0.7500 (0.7500)    0.0000 (0.0000)    "
                  "0.7500 (0.3333)\n"
                  "  gemiddelde                         0.8750 (0.7083)    0.5000 (0.0000)    "
                  "0.8750 (0.3333)\n"
                  "  standaardafwijking                 0.1768             0.7071             "
                  "0.1768\n"))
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
    const std::string scores = dir.read("rollen-scores.tsv");
    const std::string head =
        "run\tseed\tlinkage\twords\tscored\tcategories\tpurity\tchance_purity\trand_index\t"
        "chance_rand_index\tneighbour_share\tchance_neighbour_share\n"
        "run1\t7\tsingle\t4\t4\t2\t1\t" + exact_number(2.0 / 3) + "\t1\t0\t1\t" +
        exact_number(1.0 / 3) + "\n"
        "run2\t31337\tsingle\t4\t4\t2\t0.75\t0.75\t0\t0\t0.75\t" + exact_number(1.0 / 3) +
        "\n";
    ASSERT_EQ(head, scores.substr(0, head.size()));
    const double spread_rows[2][9] = {
        {4, 4, 2, 0.875, (2.0 / 3 + 0.75) / 2, 0.5, 0, 0.875, 1.0 / 3},
        {0, 0, 0, std::sqrt(0.03125), std::sqrt((0.75 - 2.0 / 3) * (0.75 - 2.0 / 3) / 2),
         std::sqrt(0.5), 0, std::sqrt(0.03125), 0}};
    std::size_t at = head.size();
    for (int row = 0; row < 2; ++row) {
        const std::string label = row == 0 ? "gemiddelde\t\tsingle" : "standaardafwijking\t\tsingle";
        ASSERT_EQ(label, scores.substr(at, label.size()));
        at += label.size();
        for (double expected : spread_rows[row]) {
            ASSERT_EQ('\t', scores[at]);
            char* end = nullptr;
            EXPECT_NEAR(expected, std::strtod(scores.c_str() + at + 1, &end), 1e-15) << row;
            at = static_cast<std::size_t>(end - scores.c_str());
        }
        ASSERT_EQ('\n', scores[at++]);
    }
    EXPECT_EQ(scores.size(), at);

    // Again without -f: refused before any output, the tables untouched.
    const Outcome again = analyse(arguments, dir.path());
    EXPECT_EQ(1, again.status);
    EXPECT_EQ(
        "\nError symprop-analyse: Bestand boom-run1.svg bestaat al (-f vervangt het)\n\n",
        again.err);
    EXPECT_EQ("", again.out);
}
