// The cluster job as a user runs it: two runs with categories and tables
// through the real program, what goes to which stream, and files that exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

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
    const std::vector<std::string> arguments = {"-c",       "-l", "run1.vec",   "-l",
                                                "run2.vec", "-K", "rollen.cat", "-M",
                                                "single",   "-o", "rollen"};
    const Outcome outcome = analyse(arguments, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Tabel bewaard in rollen-linkage.tsv\nTabel bewaard in rollen-clusters.tsv\n",
              outcome.err);
    // Run 1 perfect. Run 2 cuts {soep pasta vork} {lepel}: purity 3/4; the
    // pairs (1 in both, 2 in the cluster only, 1 in the category only, 2 in
    // neither) give the index 2 (1 * 2 - 2 * 1) / ... = 0; vork's nearest
    // neighbour is pasta, the others' are right. By chance: two clusters of
    // two are pure with a chance of 1/3 each, (2 (1 + 1/3)) / 4 = 2/3; a
    // cluster of three always holds two of a category, (2 + 1) / 4 = 3/4;
    // another word shares a word's category with a chance 1/3.
    EXPECT_NE(std::string::npos,
              outcome.out.find("  1                   1.0000 (0.6667)    1.0000 (0.0000)    "
                               "1.0000 (0.3333)\n"
                               "  2                   0.7500 (0.7500)    0.0000 (0.0000)    "
                               "0.7500 (0.3333)\n"
                               "  gemiddelde          0.8750 (0.7083)    0.5000 (0.0000)    "
                               "0.8750 (0.3333)\n"
                               "  standaardafwijking  0.1768             0.7071             "
                               "0.1768\n"))
        << outcome.out;
    EXPECT_EQ(
        "run\tword\tcluster\tcategory\n"
        "1\tsoep\t1\tvoedsel\n1\tpasta\t1\tvoedsel\n1\tvork\t2\tbestek\n1\tlepel\t2\tbestek\n"
        "2\tsoep\t1\tvoedsel\n2\tpasta\t1\tvoedsel\n2\tvork\t1\tbestek\n2\tlepel\t2\tbestek\n",
        dir.read("rollen-clusters.tsv"));
    // Single linkage; in run 2 vork joins {soep pasta} (cluster 4) first.
    EXPECT_EQ(
        "run\tleft\tright\tdistance\tsize\n"
        "1\t0\t1\t0.125\t2\n1\t2\t3\t0.25\t2\n1\t4\t5\t0.5\t4\n"
        "2\t0\t1\t0.125\t2\n2\t2\t4\t0.25\t3\n2\t3\t5\t0.5\t4\n",
        dir.read("rollen-linkage.tsv"));

    // Again without -f: refused before any output, the tables untouched.
    const Outcome again = analyse(arguments, dir.path());
    EXPECT_EQ(1, again.status);
    EXPECT_EQ(
        "\nError symprop-analyse: Bestand rollen-linkage.tsv bestaat al (-f vervangt het)\n\n",
        again.err);
    EXPECT_EQ("", again.out);
}
