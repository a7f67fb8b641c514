// symprop-analyse: decoding a network whose answers are known, clustering
// points whose tree is known, reading a captured run, and the bad inputs.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "analyse/inputs/curve_parser.h"
#include "analyse/jobs/cluster_job.h"
#include "analyse/jobs/curve_job.h"
#include "analyse/jobs/decoding_job.h"
#include "analyse/measures/decoding.h"
#include "analyse/measures/dendrogram.h"
#include "analyse/measures/learning_curve.h"
#include "analyse/measures/linkage.h"
#include "analyse/outputs/decoding_summary.h"
#include "analyse/outputs/dendrogram_text.h"
#include "support/capture.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

// Points every test at the same three names inside its own temporary directory. Nothing is opened
// here, so a test may write the files before or after this call, leave one out, or override single
// fields as the bad-input test does.
AnalyseSettings test_settings(const TempDir& dir) {
    AnalyseSettings settings;
    settings.job = Job::test;
    settings.pattern_file = dir.path("zinnen.pat");
    settings.weights_files = {dir.path("net.wt")};
    settings.vectors_files = {dir.path("net.vec")};
    return settings;
}

}  // namespace

// The vectors and weights are chosen so that the output equals the input. The test therefore
// expects the full score in each form the report gives: per pattern, per slot, per word and per
// whole pattern.
TEST(TestJob, ACopyingNetworkDecodesEveryWordRight) {
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("net.wt", copying_weights());
    dir.write("net.vec", copying_vectors);
    TestSummary summary;
    const Outcome outcome = run_captured([&] { summary = run_test_job(test_settings(dir)).front(); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos,
              outcome.out.find("Patroon 2\n  Invoer:   a2\n  Doel:     a2\n  Uitvoer:  a2\n"));
    // A wrongly decoded word is printed between asterisks, so one asterisk anywhere in the output
    // would mean at least one error.
    EXPECT_EQ(std::string::npos, outcome.out.find('*'));
    EXPECT_NE(std::string::npos, outcome.out.find("  Goed per slot:        100.0%\n"
                                                  "  Woorden goed:         100.0% (9 van 9)\n"
                                                  "  Patronen geheel goed: 100.0% (9 van 9)\n"));
    // Stricter than the scores above: a word counts as right when its vector is merely the
    // nearest, whereas this count also requires that no deviation exceeds 0.05.
    EXPECT_NE(std::string::npos, outcome.out.find("  Aantal groter dan 0.05: 0\n"));
}

// Wrong words are a result and not a failure, so the job must still end with status 0. The checks
// pin two words that tip over to a neighbour and one, b1, that stays right under the same shift.
TEST(TestJob, APerturbedWeightMakesSpecificWordsWrong) {
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("net.wt", copying_weights("-1.7"));  // pushes the first component up
    dir.write("net.vec", copying_vectors);
    const Outcome outcome = run_captured([&] { run_test_job(test_settings(dir)); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // a1 (0.32) now comes out near a2 (0.38), a3 near nothing of its own group
    // but still nearest a3; b2 (0.62) comes out near b1 (0.68).
    EXPECT_NE(std::string::npos,
              outcome.out.find("Patroon 1\n  Invoer:   a1\n  Doel:     a1\n  Uitvoer:  *a2*\n"));
    EXPECT_NE(std::string::npos,
              outcome.out.find("Patroon 5\n  Invoer:   b2\n  Doel:     b2\n  Uitvoer:  *b1*\n"));
    EXPECT_NE(std::string::npos,
              outcome.out.find("Patroon 4\n  Invoer:   b1\n  Doel:     b1\n  Uitvoer:  b1\n"));
    // Both the word score and the whole-pattern score would print this text when full. Its absence
    // shows that the errors reach the totals as well as the pattern listing.
    EXPECT_EQ(std::string::npos, outcome.out.find("(9 van 9)"));
}

// Each case must end with status 1 and exactly one message. The third case is wrong in two ways,
// its patterns too wide and its vectors of length 3, and expects the vector message: the network
// is matched to the vectors before the patterns are measured against it.
TEST(TestJob, BadInputsGetAClearMessage) {
    TempDir dir;
    dir.write("net.wt", copying_weights());
    dir.write("net.vec", copying_vectors);
    // Two input words and one target word, which the message gives as (2/1) against the network's
    // (1/1).
    dir.write("breed.pat", "a1 a2 / a1\n");
    dir.write("onbekend.pat", "a1 / zz\n");
    dir.write("ander.vec", "3\na1\n0.1\n0.2\n0.3\n");
    const struct {
        const char* patterns;
        const char* vectors;
        std::string message;
    } cases[] = {
        {"breed.pat", "net.vec",
         "De patronen in D/breed.pat zijn breder (2/1) dan het netwerk in D/net.wt (1/1)"},
        {"onbekend.pat", "net.vec", "Onbekend woord in D/onbekend.pat: zz"},
        {"breed.pat", "ander.vec",
         "Het netwerk in D/net.wt past niet bij vectorlengte 3 van D/ander.vec"},
        {"nergens.pat", "net.vec", "Bestand niet gevonden: D/nergens.pat"},
    };
    for (const auto& c : cases) {
        AnalyseSettings settings = test_settings(dir);
        settings.pattern_file = dir.path(c.patterns);
        settings.vectors_files = {dir.path(c.vectors)};
        const Outcome outcome = run_captured([&] { run_test_job(settings); });
        EXPECT_EQ(1, outcome.status);
        // "D/" in the table stands for the temporary directory, whose name is known only at run
        // time. Every occurrence is replaced, since some messages name two files; a new message
        // must not contain "D/" in any other sense.
        EXPECT_EQ(report(std::regex_replace(c.message, std::regex("D/"), dir.path() + "/")),
                  outcome.err);
    }
}

TEST(Clustering, AverageLinkageJoinsTheGroupsFirstAndInOrder) {
    // Three groups on a line: {0, 1, 3}, {10, 11.5}, {30, 32}.
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g"};
    // The groups are interleaved on purpose: input order is a, b, c, d and so on, while the groups
    // are {a d f}, {b e} and {c g}. A tree that merely followed input order would fail.
    const std::vector<std::vector<double>> points = {{0}, {10}, {30}, {1}, {11.5}, {3}, {32}};
    const Dendrogram tree = average_linkage(names, points);
    // Seven points give six merges. This has to be an ASSERT because the loop below indexes all
    // six.
    ASSERT_EQ(6u, tree.merges.size());
    // Leaves are numbered 0 to 6 in input order and merge m becomes node 7 + m, so 7 is {a d}, 8
    // is {b e}, 9 is {c g} and 10 is {a d f}. The distance is the mean over all pairs: {a d f} to
    // {b e} gives (10 + 11.5 + 9 + 10.5 + 7 + 8.5) / 6 = 9.4167. In each row the left side holds
    // the earliest leaf, even where its node number is higher, as in {7, 5}.
    const struct {
        long left, right;
        double distance;
    } expected[] = {
        {0, 3, 1.0},        // a + d
        {1, 4, 1.5},        // b + e
        {2, 6, 2.0},        // c + g
        {7, 5, 2.5},        // {a d} + f: (3 + 2) / 2
        {10, 8, 56.5 / 6},  // {a d f} + {b e}
        {11, 9, (30 + 29 + 27 + 20 + 18.5 + 32 + 31 + 29 + 22 + 20.5) / 10},
    };
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(expected[m].left, tree.merges[m].left) << m;
        EXPECT_EQ(expected[m].right, tree.merges[m].right) << m;
        EXPECT_DOUBLE_EQ(expected[m].distance, tree.merges[m].distance) << m;
    }
    // Left subtree before right, all the way down: node 10 yields 0, 3, 5, node 8 yields 1, 4 and
    // node 9 yields 2, 6. With this order no branches cross in the drawing.
    EXPECT_EQ((std::vector<long>{0, 3, 5, 1, 4, 2, 6}), leaf_order(tree));
    const std::string text = dendrogram_text(tree);
    // The largest distance, 25.9, spans 50 columns counted from the first dash, and each join is
    // rounded to a column. So 1.0 lands at 1.93, column 2, 2.5 at 4.83, column 5, and 9.4167 at
    // 18.18, column 18.
    EXPECT_EQ(0u, text.find("a --+--+------------+-------------------------------+\n"
                            "d --+  |            |                               |\n"
                            "f -----+            |                               |\n"
                            "b ---+--------------+                               |\n"
                            "e ---+                                              |\n"
                            "c ----+---------------------------------------------+\n"
                            "g ----+\n"
                            "  0                                                 25.9000\n"));
    EXPECT_NE(std::string::npos, text.find("    1.0000: {a} + {d}\n"));
    EXPECT_NE(std::string::npos, text.find("    9.4167: {a d f} + {b e}\n"));
}

TEST(ClusterJob, ListsNeighboursAndDrawsThePicture) {
    TempDir dir;
    dir.write("net.vec", copying_vectors);
    AnalyseSettings settings;
    settings.job = Job::cluster;
    settings.vectors_files = {dir.path("net.vec")};
    settings.picture_file = dir.path("boom.svg");
    const Outcome outcome = run_captured([&] { run_cluster_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(std::string::npos, outcome.out.find("!NILL"));  // reserved left out
    // Neighbours are listed nearest first with their distances. a2 and a3 tie at 0.0600, so this
    // line also fixes the order in which the tie is printed.
    EXPECT_NE(std::string::npos, outcome.out.find("\n  a1  a2 0.0600  a3 0.0600  b2 0.3000\n"));
    const std::string svg = dir.read("boom.svg");
    EXPECT_EQ(0u, svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    std::size_t paths = 0;
    for (std::size_t at = svg.find("<path d="); at != std::string::npos;
         at = svg.find("<path d=", at + 1))
        ++paths;
    EXPECT_EQ(8u, paths);  // one per merge of the nine words

    // The picture is not replaced without -f (the program checks its files
    // before it starts the job).
    const Outcome again = run_captured([&] {
        // The check must come first and end the captured call, otherwise the job would go on to
        // write the picture. The exact comparison below also fails if anything else reaches
        // standard error.
        check_files_free(settings);
        run_cluster_job(settings);
    });
    EXPECT_EQ(report("Bestand " + dir.path("boom.svg") + " bestaat al (-f vervangt het)"),
              again.err);
    settings.replace = true;
    settings.reserved_too = true;
    EXPECT_EQ(0, run_captured([&] { run_cluster_job(settings); }).status);
    // The first picture had only the nine ordinary words, so finding this label shows that the old
    // file was really replaced and that reserved words are now drawn.
    EXPECT_NE(std::string::npos, dir.read("boom.svg").find(">!NILL<"));
}

TEST(LearningCurve, ReadsEveryStatisticsLineOfACapturedRun) {
    TempDir dir;
    // Progress counters end in a carriage return, so a statistics line may follow several of them
    // on one physical line, and for epoch 2 a bell as well. Only the three full rows may count as
    // points; the counters, the settings and the closing message must be skipped.
    const std::string run =
        "  0\r  1\r Eta:           0.500000\n Netwerk:       6/3/6\n"
        " Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n"
        "     0     9.02    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499\n"
        "     0   0\r     0   1\r     1     8.51    0.342    32   0.178   0.178  -0.030  -0.047   "
        "0.040   0.499\n"
        "     1   0\r     1   1\r\a  0\r  1\r     2     7.88    0.379    29   0.179   0.182  "
        "-0.054  -0.060   0.041   0.500\n"
        "Gewichten bewaard in x000.wt\n";
    dir.write("run.txt", run);
    const std::vector<CurvePoint> points = read_learning_curve(dir.path("run.txt"));
    ASSERT_EQ(3u, points.size());
    EXPECT_EQ(1, points[1].epoch);
    EXPECT_FLOAT_EQ(8.51f, points[1].total);
    EXPECT_FLOAT_EQ(0.379f, points[2].highest);
    EXPECT_EQ(29, points[2].above);
    EXPECT_FLOAT_EQ(0.5f, points[2].mean_vec);

    AnalyseSettings settings;
    settings.job = Job::curve;
    settings.run_outputs = {dir.path("run.txt")};
    const Outcome outcome = run_captured([&] { run_curve_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // Without a picture or an output name the table goes to standard output. Numbers lose their
    // trailing zeros: 0.040 becomes 0.04 and 0.500 becomes 0.5.
    EXPECT_EQ(
        "epoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_vec\n"
        "0\t9.02\t0.639\t18\t0.178\t0.176\t-0.002\t0.008\t0.04\t0.499\n"
        "1\t8.51\t0.342\t32\t0.178\t0.178\t-0.03\t-0.047\t0.04\t0.499\n"
        "2\t7.88\t0.379\t29\t0.179\t0.182\t-0.054\t-0.06\t0.041\t0.5\n",
        outcome.out);
    settings.picture_file = dir.path("curve.svg");
    settings.log_scale = true;
    const Outcome drawn = run_captured([&] { run_curve_job(settings); });
    ASSERT_EQ(0, drawn.status) << drawn.err;
    // Asking for a picture takes the place of the table on standard output.
    EXPECT_EQ("", drawn.out);
    const std::string svg = dir.read("curve.svg");
    for (const char* series : {"Totaal", "Hoogste"}) {
        std::smatch points_attribute;
        // [^>]* keeps the match inside one tag, so the points belong to the element of that class;
        // class must be written before points.
        ASSERT_TRUE(std::regex_search(
            svg, points_attribute,
            std::regex(std::string("class=\"") + series + "\"[^>]*points=\"([^\"]*)\"")));
        const std::string list = points_attribute[1];
        // Each point is an "x,y" pair, so counting commas counts points: three epochs, three
        // commas.
        EXPECT_EQ(3, std::count(list.begin(), list.end(), ',')) << series;
    }

    // A capture with ordinary output but no statistics rows is an error and not an empty curve.
    dir.write("geen.txt", " Eta:           0.500000\nGewichten bewaard in x000.wt\n");
    const Outcome none = run_captured([&] { read_learning_curve(dir.path("geen.txt")); });
    EXPECT_EQ(1, none.status);
    EXPECT_EQ(report("Geen statistiekregels gevonden in " + dir.path("geen.txt")), none.err);
}
