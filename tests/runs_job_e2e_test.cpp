// The runs job as a user runs it: real runs of symprop, their captured
// output given or not, the table on standard output and in a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

// Each test saves this as zinnen.txt, from which symprop derives the names zinne000, zinne001 and
// so on, in the order of the runs.
const char* const corpus =
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet / meisje eet\n"
    "de soep kookt / !NILL kookt soep\n";

// The cells of the table's row `row` (the header is row 0).
std::vector<std::string> cells(const std::string& table, int row) {
    // Moves past one newline per row skipped. The row must exist: a failed find gives npos, and
    // npos + 1 is 0, which starts again at the header.
    std::size_t start = 0;
    for (int r = 0; r < row; ++r)
        start = table.find('\n', start) + 1;
    const std::string line = table.substr(start, table.find('\n', start) - start);
    std::vector<std::string> result;
    // Empty cells are kept, also at the end of the line, so that a cell's index is its column:
    // "a\t\t" gives "a", "" and "". For the last cell the length reaches past the line, and substr
    // cuts it off there.
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        result.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) return result;
        from = tab + 1;
    }
}

}  // namespace

// Follows two real runs into the table, then checks the file output and the refusals. The runs
// come one after the other because the second gets number 001 only once the files of the first are
// there.
TEST(RunsJobProgram, ListsEveryRunWithHowItEnded) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // One run to the tolerance, one to -m; their output captured with
    // standard error as a scheduler captures it.
    const Outcome first = symprop({"-p", "zinnen.txt", "-S", "11", "-q", "0.2"}, dir.path());
    ASSERT_EQ(0, first.status) << first.err;
    dir.write("uitvoer-1.txt", first.out + first.err);
    const Outcome second = symprop({"-p", "zinnen.txt", "-S", "12", "-m", "3", "-h3"}, dir.path());
    ASSERT_EQ(0, second.status) << second.err;
    dir.write("uitvoer-2.txt", second.out + second.err);
    dir.write("mislukt.txt", "\nError symprop: Bestand niet gevonden: zinnen.txt\n\n");

    // The captures are given in the opposite order to the runs, so they can only be matched by the
    // log name they mention. The third mentions none: that gives a notice, not a failure.
    const Outcome table = analyse({"-R", "zinne000.log", "zinne001.vec", "-i", "uitvoer-2.txt",
                                   "-i", "uitvoer-1.txt", "-i", "mislukt.txt"},
                                  dir.path());
    ASSERT_EQ(0, table.status) << table.err;
    EXPECT_EQ("Geen bewaarde resultaten genoemd in mislukt.txt\n", table.err);
    const std::vector<std::string> header = cells(table.out, 0);
    // Asserted before any cell is read, since the indexes below go up to 20.
    ASSERT_EQ(21u, header.size());
    const std::vector<std::string> one = cells(table.out, 1);
    const std::vector<std::string> two = cells(table.out, 2);
    ASSERT_EQ(header.size(), one.size());
    ASSERT_EQ(header.size(), two.size());
    EXPECT_EQ("zinne000", one[0]);
    EXPECT_EQ("11", one[1]);
    EXPECT_EQ("zinnen.txt", one[2]);
    EXPECT_EQ("0.2", one[9]);
    // Only the capture can tell this. A log that stops before -m with no errors above the
    // tolerance gives "onbekend" by itself.
    EXPECT_EQ("tolerantie", one[14]);
    EXPECT_EQ("0", one[18]);
    EXPECT_EQ("zinne001", two[0]);
    EXPECT_EQ("12", two[1]);
    EXPECT_EQ("3", two[3]);
    EXPECT_EQ("3", two[13]);
    // The 3 epochs of the log equal the 3 of -m.
    EXPECT_EQ("maximum", two[14]);
    // No -u: interval 0, and no snapshot directory.
    EXPECT_EQ("u", header[19]);
    EXPECT_EQ("tussenstanden", header[20]);
    EXPECT_EQ("0", two[19]);
    EXPECT_EQ("", two[20]);
    // The header and two rows, so the notice about mislukt.txt did not end up on standard output.
    EXPECT_EQ(3u, std::count(table.out.begin(), table.out.end(), '\n'));

    // Into a file; one in the way is refused before any work, the same
    // run's output given twice cannot be placed.
    ASSERT_EQ(0, analyse({"-R", "-o", "studie", "zinne000.wt"}, dir.path()).status);
    EXPECT_TRUE(dir.exists("studie-runs.tsv"));
    // The same command again, without -f, now meets the table it has just written.
    const Outcome again = analyse({"-R", "-o", "studie", "zinne000.wt"}, dir.path());
    EXPECT_EQ("\nError symprop-analyse: Bestand studie-runs.tsv bestaat al (-f vervangt het)\n\n",
              again.err);
    const Outcome twice =
        analyse({"-R", "zinne000", "-i", "uitvoer-1.txt", "-i", "uitvoer-1.txt"}, dir.path());
    EXPECT_EQ(1, twice.status);
    EXPECT_EQ(
        "\nError symprop-analyse: De uitvoer van zinne000.log staat in uitvoer-1.txt en in "
        "uitvoer-1.txt\n\n",
        twice.err);
}

TEST(RunsJobProgram, ALogWhoseCommandSymPropWouldRefuseIsTabledWithEmptySettings) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // This run must come out as zinne000, the one readable log between the two written by hand.
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-S", "11", "-m", "2", "-z"}, dir.path()).status);
    // An older log's seed, and a log of a version with an option this one
    // does not know.
    dir.write("oud00000.log", "# symprop -p zinnen.txt -S 1e3\n# 40 epochs\n");
    dir.write("nieuw000.log", "# symprop -p zinnen.txt -k 4 -S 5\n# 9 epochs\n# begintoestand 5\n");
    const Outcome table =
        analyse({"-R", "oud00000.log", "zinne000.log", "nieuw000.log"}, dir.path());
    ASSERT_EQ(0, table.status) << table.err;
    // The whole of standard error is compared, so zinne000.log gives no notice. The two notices
    // follow the order of the arguments.
    EXPECT_EQ(
        "Instellingen niet gelezen uit oud00000.log, regel 1: Ongeldige waarde voor -S\n"
        "Instellingen niet gelezen uit nieuw000.log, regel 1: Illegal option '-k'\n",
        table.err);
    // The seed is unknown because 1e3 is not all digits and there is no begintoestand line. The 40
    // epochs still come from the log, but without a usable -m they cannot tell how the run ended.
    // The text is cut out up to the next row, which makes the trailing empty cells count too.
    EXPECT_EQ("oud00000\tonbekend\t\t\t\t\t\t\t\t\t\t\t\t40\tonbekend\t\t\t\t\t\t",
              table.out.substr(table.out.find("oud00000"),
                               table.out.find("\nzinne000") - table.out.find("oud00000")));
    const std::vector<std::string> run = cells(table.out, 2);
    EXPECT_EQ("zinne000", run[0]);
    EXPECT_EQ("11", run[1]);
    EXPECT_EQ("zinnen.txt", run[2]);
    EXPECT_EQ("maximum", run[14]);
    const std::vector<std::string> newer = cells(table.out, 3);
    // The seed comes from the begintoestand line, so the unknown -k empties the settings but not
    // this cell.
    EXPECT_EQ("5", newer[1]);
    EXPECT_EQ("", newer[2]);
    EXPECT_EQ("9", newer[13]);
}

TEST(RunsJobProgram, ASeedRepeatedCountsOnceInTheTableAndAcrossRuns) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Seed 3 twice, as a resubmitted task leaves it, and seed 4.
    for (const char* seed : {"3", "4", "3"})
        ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-S", seed, "-m", "20", "-z"}, dir.path()).status);
    // Of two runs with one seed the later named is kept: zinne000 gives way to zinne002.
    const std::string notice = "zinne000 weggelaten: dezelfde run (begintoestand 3) als zinne002\n";

    const Outcome table =
        analyse({"-R", "zinne000.log", "zinne001.log", "zinne002.log"}, dir.path());
    ASSERT_EQ(0, table.status) << table.err;
    EXPECT_EQ(notice, table.err);
    // The header and two rows for three logs; the rows that remain keep their order.
    EXPECT_EQ(3u, std::count(table.out.begin(), table.out.end(), '\n'));
    EXPECT_EQ("zinne001", cells(table.out, 1)[0]);
    EXPECT_EQ("zinne002", cells(table.out, 2)[0]);

    // The same three runs through the clustering job, named by their vectors this time, must lose
    // the same run with the same notice.
    const Outcome clustered = analyse(
        {"-c", "-l", "zinne000.vec", "-l", "zinne001.vec", "-l", "zinne002.vec", "-o", "c"},
        dir.path());
    ASSERT_EQ(0, clustered.status) << clustered.err;
    // Position 0: the notice comes first, and whatever else the job reports may follow it.
    EXPECT_EQ(0u, clustered.err.find(notice)) << clustered.err;
    const std::string scores = dir.read("c-scores.tsv");
    // The tab ties the match to a whole cell. In the two lines below it also ties each run to its
    // seed, 4 for zinne001 and 3 for zinne002.
    EXPECT_EQ(std::string::npos, scores.find("zinne000\t")) << scores;
    EXPECT_NE(std::string::npos, scores.find("zinne001\t4\t")) << scores;
    EXPECT_NE(std::string::npos, scores.find("zinne002\t3\t")) << scores;
}
