// The projection job as a user runs it: two runs' snapshot directories (as
// symprop -u writes them) with categories, tables and the picture; one
// vectors file by classical scaling; the vectors of a trained run, where both
// methods must agree; and words that differ between snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

struct Place {
    const char* word;
    double x, y;
};

// A vectors file of length 2: the reserved symbols, then the words each at
// (0.5, 0.5) + `reach` times its offset (values a float holds exactly).
std::string vectors(const std::vector<Place>& offsets, double reach) {
    std::string text = "2\n!NILL\n0.05\n0.05\n!ANY\n0.5\n0.5\n";
    for (const Place& p : offsets) {
        char line[96];
        std::snprintf(line, sizeof line, "%s\n%16f\n%16f\n", p.word, 0.5 + reach * p.x,
                      0.5 + reach * p.y);
        text += line;
    }
    return text;
}

// The corners of a 0.5 x 0.25 rectangle; the second run has soep and lepel
// changed round.
const std::vector<Place> first_run = {{"soep", 0.25, 0.125},
                                      {"pasta", -0.25, 0.125},
                                      {"vork", -0.25, -0.125},
                                      {"lepel", 0.25, -0.125}};
const std::vector<Place> second_run = {{"soep", 0.25, -0.125},
                                       {"pasta", -0.25, 0.125},
                                       {"vork", -0.25, -0.125},
                                       {"lepel", 0.25, 0.125}};

// Snapshots at epochs 0, 10 and 20: every word at the centre, half-way, and
// at its corner.
void write_snapshots(const TempDir& dir, const std::string& name, const std::vector<Place>& run) {
    std::filesystem::create_directory(dir.path(name));
    const struct {
        const char* file;
        double reach;
    } snapshots[] = {{"00000000", 0}, {"00000010", 0.5}, {"00000020", 1}};
    for (const auto& s : snapshots) {
        dir.write(name + "/" + s.file + ".vec", vectors(run, s.reach));
        dir.write(name + "/" + s.file + ".wt", "(weights, not read)\n");
    }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

const char* const categories = "soep\tvoedsel\npasta\tvoedsel\nvork\tbestek\nlepel\tbestek\n";

}  // namespace

TEST(ProjectionJobProgram, SnapshotPathsOfTwoRuns) {
    TempDir dir;
    write_snapshots(dir, "rolle000", first_run);
    write_snapshots(dir, "rolle001", second_run);
    // The first run's directory names its seed (in the run.log symprop
    // leaves in it); the second has none, and the log beside it is another
    // run's.
    dir.write("rolle000/run.log",
              "# symprop -p rollen.pat -u 10\n# 20 epochs\n# begintoestand 31\n");
    dir.write("rolle001.log", "# symprop -p rollen.pat -u 10\n# 20 epochs\n# begintoestand 99\n");
    dir.write("rollen.cat", categories);
    const Outcome outcome = analyse({"-j", "-u", "rolle000", "-u", "rolle001", "-K", "rollen.cat",
                                     "-o", "rollen", "-g", "paden.svg"},
                                    dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(
        "Tabel bewaard in rollen-projectie.tsv\nTabel bewaard in rollen-assen.tsv\n"
        "Figuur bewaard in paden.svg\n",
        outcome.err);
    // The rectangle's variances 0.25 and 0.0625 along x and y; soep on the
    // positive side of both axes.
    EXPECT_EQ(0u, outcome.out.find(
                      "Projectie van 4 woorden uit rolle000 (begintoestand 31) (3 tussenstanden, "
                      "epoch 0 tot 20) op "
                      "de hoofdcomponenten:\n"
                      "  as 1: 80.00% van de variantie, as 2: 20.00%\n"
                      "  de assen van epoch 20, de eerdere tussenstanden erop geplaatst\n"
                      "  soep      0.2500     0.1250  voedsel\n"
                      "  pasta    -0.2500     0.1250  voedsel\n"
                      "  vork     -0.2500    -0.1250  bestek\n"
                      "  lepel     0.2500    -0.1250  bestek\n"
                      "\nProjectie van 4 woorden uit rolle001 (geen log)"))
        << outcome.out;
    // Run 2's own fit puts soep at (0.25, 0.125) too (the sign rule) and
    // pasta and vork on the other side of y; no turn brings them back (a turn
    // by 180 degrees or a reflection is no nearer), so it stays as fitted,
    // pasta and vork 0.25 from their places in run 1.
    EXPECT_NE(std::string::npos, outcome.out.find("  gedraaid op run rolle000 (Procrustes), rest 0.125\n"
                                                  "  soep      0.2500     0.1250  voedsel\n"
                                                  "  pasta    -0.2500    -0.1250  voedsel\n"))
        << outcome.out;
    std::string expected = "run\tseed\tepoch\tword\tcategory\tx\ty\n";
    const double reach[] = {0, 0.5, 1};
    const long epochs[] = {0, 10, 20};
    const Place* fitted[2][4] = {{&first_run[0], &first_run[1], &first_run[2], &first_run[3]},
                                 {&second_run[0], &second_run[1], &second_run[2], &second_run[3]}};
    const char* category[] = {"voedsel", "voedsel", "bestek", "bestek"};
    for (int run = 0; run < 2; ++run) {
        for (int f = 0; f < 3; ++f) {
            for (int w = 0; w < 4; ++w) {
                const Place& p = *fitted[run][w];
                // Run 2's axes: its fitted y turned round by the sign rule.
                const double y = run == 0 ? p.y : -p.y;
                expected += std::string(run == 0 ? "rolle000\t31" : "rolle001\tgeen log") + "\t" +
                            std::to_string(epochs[f]) + "\t" +
                            p.word + "\t" + category[w] + "\t" +
                            printed("%g", reach[f] * p.x + 0.0) + "\t" +
                            printed("%g", reach[f] * y + 0.0) + "\n";
            }
        }
    }
    EXPECT_EQ(expected, dir.read("rollen-projectie.tsv"));
    EXPECT_EQ(
        "run\tseed\tsource\tmethod\tepoch\tshare_x\tshare_y\tprocrustes_residual\n"
        "rolle000\t31\trolle000\tpca\t20\t0.8\t0.2\t0\n"
        "rolle001\tgeen log\trolle001\tpca\t20\t0.8\t0.2\t0.125\n",
        dir.read("rollen-assen.tsv"));

    // The picture: a path per word and run, each label once, the legend.
    const std::string svg = dir.read("paden.svg");
    EXPECT_EQ(8u, occurrences(svg, "<polyline"));
    // The markers: for each word and run a path's open start (a circle) and
    // a dot at epoch 10; the last places of run 1 circles, of run 2 squares;
    // one for each category and each run in the legend.
    EXPECT_EQ(2u * 4 + 2u * 4 + 4 + 2 + 1, occurrences(svg, "<circle"));
    EXPECT_EQ(4u + 1, occurrences(svg, "<polygon class=\"marker\""));
    EXPECT_NE(std::string::npos, svg.find(">rolle000 (begintoestand 31)<"));
    EXPECT_NE(std::string::npos, svg.find(">rolle001 (geen log)<"));
    EXPECT_NE(std::string::npos,
              svg.find(">open: epoch 0, gevuld: epoch 20, stippen: epoch 10 (van run 1)<"));
    EXPECT_NE(std::string::npos, svg.find("Paden van de woorden in 2 runs (hoofdcomponenten)"));
    EXPECT_NE(std::string::npos, svg.find("hoofdcomponent 1 (80.0% van de variantie in run 1)"));
    // pasta and vork have one mean place, (-0.25, 0): one label for both, in
    // neither's colour.
    for (const char* label :
         {">soep<", ">pasta, vork<", ">lepel<", ">voedsel<", ">bestek<"}) {
        const std::size_t at = svg.find(label);
        EXPECT_NE(std::string::npos, at) << label;
        EXPECT_EQ(std::string::npos, svg.find(label, at + 1)) << label;
    }
    EXPECT_NE(std::string::npos, svg.find("fill=\"#404040\">pasta, vork<"));
    EXPECT_NE(std::string::npos, svg.find("fill=\"#cc6677\">voedsel<"));
    EXPECT_NE(std::string::npos, svg.find("fill=\"#332288\">bestek<"));
}

TEST(ProjectionJobProgram, OneFileByClassicalScaling) {
    TempDir dir;
    dir.write("rolle000.vec", vectors(first_run, 1));
    const Outcome outcome =
        analyse({"-j", "-Y", "mds", "-l", "rolle000.vec", "-o", "mds"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos,
              outcome.out.find("Projectie van 4 woorden uit rolle000.vec (geen log) met klassieke "
                               "schaling:\n"
                               "  as 1: 80.00% van de variantie, as 2: 20.00%\n"
                               "  soep      0.2500     0.1250\n"))
        << outcome.out;
    const Rows rows = table_rows(dir.read("mds-projectie.tsv"));
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"word", "x", "y"}), rows[0]);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(first_run[w].word, rows[w + 1][0]);
        EXPECT_NEAR(first_run[w].x, std::stod(rows[w + 1][1]), 1e-7);
        EXPECT_NEAR(first_run[w].y, std::stod(rows[w + 1][2]), 1e-7);
    }
    const Rows axes = table_rows(dir.read("mds-assen.tsv"));
    ASSERT_EQ(2u, axes.size());
    EXPECT_EQ((std::vector<std::string>{"source", "method", "share_x", "share_y"}), axes[0]);
    EXPECT_EQ("rolle000.vec", axes[1][0]);
    EXPECT_EQ("mds", axes[1][1]);
    EXPECT_NEAR(0.8, std::stod(axes[1][2]), 1e-7);
}

TEST(ProjectionJobProgram, BothMethodsAgreeOnATrainedRun) {
    TempDir dir;
    dir.write("zinnen.txt",
              "de jongen eet de soep / jongen eet soep\n"
              "het meisje eet / meisje eet\n"
              "de soep kookt / !NILL kookt soep\n"
              "de jongen ziet het meisje / jongen ziet meisje\n");
    const Outcome run = run_program_at(
        SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "300", "-s", "50", "-S", "7"}, dir.path());
    ASSERT_EQ(0, run.status) << run.err;
    for (const char* method : {"pca", "mds"}) {
        const Outcome outcome =
            analyse({"-j", "-Y", method, "-l", "zinne000.vec", "-o", method}, dir.path());
        ASSERT_EQ(0, outcome.status) << outcome.err;
    }
    const Rows pca = table_rows(dir.read("pca-projectie.tsv"));
    const Rows mds = table_rows(dir.read("mds-projectie.tsv"));
    ASSERT_EQ(pca.size(), mds.size());
    ASSERT_GT(pca.size(), 5u);
    double largest = 0;
    for (std::size_t r = 1; r < pca.size(); ++r) {
        EXPECT_EQ(pca[r][0], mds[r][0]);
        for (int c = 1; c <= 2; ++c) {
            EXPECT_NEAR(std::stod(pca[r][c]), std::stod(mds[r][c]), 1e-5) << pca[r][0];
            largest = std::max(largest, std::fabs(std::stod(pca[r][c])));
        }
    }
    EXPECT_GT(largest, 0.01);  // the words did move apart
}

TEST(ProjectionJobProgram, SnapshotsThatDoNotMatchTheLastAreRefused) {
    std::vector<Place> more = first_run;
    more.push_back({"mes", 0.125, 0.125});
    const struct {
        std::string snapshot;
        const char* message;
    } cases[] = {
        {vectors(more, 0.5),
         "Woorden van rolle000/00000010.vec verschillen van die van rolle000/00000020.vec"},
        {"3\nsoep\n0.1\n0.1\n0.1\npasta\n0.2\n0.2\n0.2\nvork\n0.3\n0.3\n0.3\nlepel\n0.4\n0.4\n0."
         "4\n",
         "Vectorlengte 3 van rolle000/00000010.vec verschilt van 2 van rolle000/00000020.vec"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_snapshots(dir, "rolle000", first_run);
        dir.write("rolle000/00000010.vec", c.snapshot);
        const Outcome outcome = analyse({"-j", "-u", "rolle000"}, dir.path());
        EXPECT_EQ(1, outcome.status);
        EXPECT_EQ(std::string("\nError symprop-analyse: ") + c.message + "\n\n", outcome.err);
        EXPECT_EQ("", outcome.out);
    }
}

TEST(ProjectionJobProgram, RunsFollowTheFirstRunsWordOrder) {
    // The same places, the words listed the other way round: the second run
    // comes out in the first run's order, on the same places, residual 0.
    TempDir dir;
    dir.write("run1.vec", vectors(first_run, 1));
    dir.write("run2.vec", vectors({first_run.rbegin(), first_run.rend()}, 1));
    const Outcome outcome =
        analyse({"-j", "-l", "run1.vec", "-l", "run2.vec", "-o", "twee"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const Rows rows = table_rows(dir.read("twee-projectie.tsv"));
    ASSERT_EQ(9u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "word", "x", "y"}), rows[0]);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ("run2", rows[5 + w][0]);
        EXPECT_EQ(first_run[w].word, rows[5 + w][2]);
        EXPECT_EQ(rows[1 + w][3], rows[5 + w][3]);
        EXPECT_EQ(rows[1 + w][4], rows[5 + w][4]);
    }
    EXPECT_EQ(
        "run\tseed\tsource\tmethod\tshare_x\tshare_y\tprocrustes_residual\n"
        "run1\tgeen log\trun1.vec\tpca\t0.8\t0.2\t0\n"
        "run2\tgeen log\trun2.vec\tpca\t0.8\t0.2\t0\n",
        dir.read("twee-assen.tsv"));
}

TEST(ProjectionJobProgram, AWordWithoutACategoryIsProjectedAndDrawnInGrey) {
    TempDir dir;
    dir.write("rolle000.vec", vectors(first_run, 1));
    dir.write("deels.cat", "soep\tvoedsel\npasta\tvoedsel\nvork\tbestek\n");
    const Outcome outcome = analyse(
        {"-j", "-l", "rolle000.vec", "-K", "deels.cat", "-o", "deels", "-g", "deels.svg"},
        dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_NE(std::string::npos, outcome.out.find("  lepel     0.2500    -0.1250\n")) << outcome.out;
    const Rows rows = table_rows(dir.read("deels-projectie.tsv"));
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"lepel", "", "0.25", "-0.125"}), rows[4]);
    EXPECT_NE(std::string::npos, dir.read("deels.svg").find("fill=\"#767676\">lepel<"));
}

// The tables hold the figures computed in double: components near the float
// range give coordinates beyond it, which a float cell would hold as inf,
// and every cell reads back as the figure the printout rounds.
TEST(ProjectionJobProgram, TheTablesHoldTheDoublesComputed) {
    TempDir dir;
    dir.write("groot.vec",
              "2\n!NILL\n0.05\n0.05\n!ANY\n0.5\n0.5\nsoep\n3e38\n3e38\npasta\n-3e38\n-3e38\n"
              "vork\n1e38\n-1e38\n");
    const Outcome outcome = analyse({"-j", "-l", "groot.vec", "-o", "groot"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const Rows rows = table_rows(dir.read("groot-projectie.tsv"));
    ASSERT_EQ(4u, rows.size());
    for (std::size_t w = 1; w < rows.size(); ++w) {
        const double x = std::stod(rows[w][1]), y = std::stod(rows[w][2]);
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << rows[w][1] << " " << rows[w][2];
        char printed[128];
        std::snprintf(printed, sizeof printed, "  %-5s %10.4f %10.4f\n", rows[w][0].c_str(), x, y);
        EXPECT_NE(std::string::npos, outcome.out.find(printed)) << printed << outcome.out;
    }
    // soep lies 4.3e38 from the words' mean (1e38/3, -1e38/3), beyond the
    // largest float, and its place with it.
    EXPECT_GT(std::fabs(std::stod(rows[1][1])), 3.5e38);
    const Rows axes = table_rows(dir.read("groot-assen.tsv"));
    ASSERT_EQ(2u, axes.size());
    const double shares = std::stod(axes[1][2]) + std::stod(axes[1][3]);
    EXPECT_NEAR(1, shares, 1e-15);
}

TEST(ProjectionJobProgram, WordsOnOneSpotShareALabelAndNoLabelLiesOnAnother) {
    // Four of seven words learned one vector: their points coincide, and
    // one label lists them; no two labels' boxes overlap (each box as wide
    // as 0.62 of the font size per letter, the most a letter takes, and 1.2
    // of it high). With -N the picture has no labels; -N asks for -g.
    TempDir dir;
    std::string text = "2\n!NILL\n0.05\n0.05\n!ANY\n0.5\n0.5\n";
    const struct {
        const char* word;
        const char* x;
        const char* y;
    } words[] = {{"man", "0.3", "0.7"},   {"vrouw", "0.3", "0.7"}, {"kind", "0.3", "0.7"},
                 {"meisje", "0.3", "0.7"}, {"soep", "0.8", "0.2"}, {"pasta", "0.79", "0.21"},
                 {"vork", "0.1", "0.1"}};
    for (const auto& w : words)
        text += std::string(w.word) + "\n" + w.x + "\n" + w.y + "\n";
    dir.write("samen.vec", text);
    const Outcome outcome = analyse({"-j", "-l", "samen.vec", "-g", "samen.svg"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::string svg = dir.read("samen.svg");
    struct Box {
        double x, y, width, height;
        std::string text;
    };
    std::vector<Box> boxes;
    const std::string start = "<text x=\"";
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const std::size_t end = svg.find("</text>", at);
        const std::string element = svg.substr(at, end - at);
        if (element.find("class=\"label\"") == std::string::npos) continue;
        double x = 0, y = 0, size = 0;
        ASSERT_EQ(2, std::sscanf(element.c_str(), "<text x=\"%lf\" y=\"%lf\"", &x, &y));
        ASSERT_EQ(1, std::sscanf(element.c_str() + element.find("font-size="),
                                 "font-size=\"%lf\"", &size));
        const std::string label = element.substr(element.find('>') + 1);
        boxes.push_back({x, y - size, 0.62 * size * static_cast<double>(label.size()), 1.2 * size,
                         label});
    }
    ASSERT_EQ(4u, boxes.size());  // the four on one spot, soep, pasta, vork
    EXPECT_EQ("man, vrouw, kind, meisje", boxes[0].text);
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const Box &p = boxes[a], &q = boxes[b];
            EXPECT_FALSE(p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height &&
                         q.y < p.y + p.height)
                << p.text << " on " << q.text;
        }
    }
    const Outcome bare =
        analyse({"-j", "-l", "samen.vec", "-g", "kaal.svg", "-N"}, dir.path());
    ASSERT_EQ(0, bare.status) << bare.err;
    EXPECT_EQ(std::string::npos, dir.read("kaal.svg").find("class=\"label\""));
    const Outcome refused = analyse({"-j", "-l", "samen.vec", "-N"}, dir.path());
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("\nError symprop-analyse: Optie -N vraagt om -g\n\n", refused.err);
}
