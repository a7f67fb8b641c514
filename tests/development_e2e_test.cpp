// How the representations develop, as a user looks at it: runs trained with
// -u, their snapshots tested on the patterns (-t -u) and scored against
// categories (-c -K -u), each snapshot's row checked against the job run on
// that snapshot's files alone, and the mean of each epoch over the runs that
// have it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

// Five patterns over eleven distinct words, so a table of patterns has five rows under its header.
// The last pattern has two words after the article, and !NILL fills the first place of its target.
// The second word differs in each pattern, which the tests of input slot 2 rely on.
const char* const corpus =
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet de pasta / meisje eet pasta\n"
    "de man ziet de hond / man ziet hond\n"
    "de hond ziet het meisje / hond ziet meisje\n"
    "de soep kookt / !NILL kookt soep\n";

// Nine of the eleven words in four categories. The articles de and het are left out on purpose of
// the counts below: the cluster job must report 11 words, 9 with a category, and 4 categories.
const char* const categories =
    "jongen\tmens\nmeisje\tmens\nman\tmens\nhond\tdier\nsoep\tvoedsel\npasta\tvoedsel\n"
    "eet\tdoen\nziet\tdoen\nkookt\tdoen\n";

// Two runs of the corpus: rolle000 (-S 2) with a snapshot every 20 epochs
// up to 60, rolle001 (-S 3) every 30, so that they share epochs 0 and 60
// only.
void train_two_runs(const TempDir& dir) {
    // The snapshots fall at 0, 20, 40 and 60 for rolle000 and at 0, 30 and 60 for rolle001. The 4
    // + 3 rows, the five distinct epochs and the two shared ones expected by the tests all follow
    // from these steps, so changing -u or -m here changes those numbers too.
    dir.write("rollen.pat", corpus);
    for (const char* seed : {"2", "3"}) {
        // The comparison with std::string("2") compares text. Comparing seed with a literal
        // directly would compare pointers.
        const Outcome run = symprop({"-p", "rollen.pat", "-m", "60", "-s", "60", "-q", "0", "-S",
                                     seed, "-u", seed == std::string("2") ? "20" : "30", "-z"},
                                    dir.path());
        // A failed ASSERT returns from this helper only. The calling test goes on, and then fails
        // on the files that were not made.
        ASSERT_EQ(0, run.status) << run.err;
    }
}

// The snapshot file of `run` at `epoch` with `extension`.
std::string snapshot_file(const std::string& run, const std::string& epoch, const char* extension) {
    // Pads the epoch with zeros to eight digits: run rolle000, epoch 20 and .vec give
    // rolle000/00000020.vec. The subtraction is unsigned, so an epoch may have at most eight
    // digits.
    return run + "/" + std::string(8 - epoch.size(), '0') + epoch + extension;
}

// The cells of table `rows` whose first three cells are run, seed and epoch.
const std::vector<std::string>* row_of(const Rows& rows, const std::string& run,
                                       const std::string& epoch) {
    // The seed in cell 1 is not compared, as run and epoch already single out a snapshot. The
    // header row is searched too, but its first cell is the word run, which matches no run name
    // used here.
    for (const std::vector<std::string>& row : rows) {
        if (row[0] == run && row[2] == epoch) return &row;
    }
    // The result points into the caller's rows, so it holds only as long as they are kept
    // unchanged. A null result means that the run has no snapshot at that epoch, which the mean
    // check below uses to skip a run.
    return nullptr;
}

}  // namespace

// One analysis of both runs is the subject. Its tables are then checked in three ways: against
// separate analyses of single snapshots, against means and deviations worked out here from its own
// rows, and against counts of elements in the picture.
TEST(SnapshotTestProgram, EverySnapshotAsTestedAloneAndTheMeanOfEachEpoch) {
    TempDir dir;
    train_two_runs(dir);
    dir.write("rollen.cat", categories);
    // The second directory is given with a closing slash. The run must still be called rolle001,
    // while the directory is printed as it was given.
    const Outcome outcome = analyse({"-t", "-p", "rollen.pat", "-u", "rolle000", "-u", "rolle001/",
                                     "-K", "rollen.cat", "-o", "ontw", "-g", "ontw.svg"},
                                    dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(
        "Tabel bewaard in ontw-tussenstanden.tsv\nTabel bewaard in ontw-categorieen.tsv\n"
        "Figuur bewaard in ontw.svg\n",
        outcome.err);
    // A position of 0, not just a match, requires the output to begin with this line.
    EXPECT_EQ(0u, outcome.out.find("Run rolle000 (begintoestand 2): 4 tussenstanden in rolle000\n"))
        << outcome.out;
    EXPECT_NE(std::string::npos,
              outcome.out.find("\nRun rolle001 (begintoestand 3): 3 tussenstanden in rolle001/\n"));
    EXPECT_NE(
        std::string::npos,
        outcome.out.find("\nOver 2 runs (per epoch over de runs met een tussenstand daar):\n"
                         "       epoch  runs  woorden       sd patronen       sd categorie       sd"
                         "     gem. fout        sd grootste fout        sd\n"));
    const Rows confusion = table_rows(dir.read("ontw-categorieen.tsv"));
    ASSERT_FALSE(confusion.empty());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "epoch", "target_category",
                                        "decoded_category", "count", "share"}),
              confusion[0]);
    // The rows of a snapshot, or of the runs' sum at an epoch (run "samen").
    const auto confusion_of = [&](const std::string& run, const std::string& epoch) {
        // The three leading cells are dropped, which leaves target category, decoded category,
        // count and share. That is the form of the table of a snapshot tested alone, so the two
        // can be compared whole, and the count is cell 2 of what remains.
        Rows cells;
        for (const std::vector<std::string>& row : confusion) {
            if (row[0] == run && row[2] == epoch)
                cells.push_back(std::vector<std::string>(row.begin() + 3, row.end()));
        }
        return cells;
    };
    // An epoch one run alone reaches has no spread: "—", not 0.
    const std::size_t at_20 = outcome.out.find("\n          20     1 ");
    ASSERT_NE(std::string::npos, at_20) << outcome.out;
    // at_20 is the position of the newline before the row, so the search for the end of the row
    // starts one further on. The piece taken keeps that leading newline and stops before the next
    // one.
    const std::string line_20 =
        outcome.out.substr(at_20, outcome.out.find('\n', at_20 + 1) - at_20);
    // The three percentages for words, patterns and category each carry a sign. Their deviations
    // are dashes here, so a fourth % would mean that a spread was printed for a single run.
    EXPECT_EQ(3u, std::count(line_20.begin(), line_20.end(), '%')) << line_20;
    EXPECT_NE(std::string::npos, line_20.find("%        \xe2\x80\x94 ")) << line_20;
    // The dash takes three bytes in UTF-8, so a last dash at size - 3 is the very end of the row:
    // the deviation of the largest error is a dash too, with nothing after it.
    EXPECT_EQ(line_20.size() - 3, line_20.rfind("\xe2\x80\x94")) << line_20;

    const Rows rows = table_rows(dir.read("ontw-tussenstanden.tsv"));
    // Stops the test before front() is called on an empty table, which would be undefined. The
    // size check on the header below does the same for begin() + 3.
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string>& header = rows.front();
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "epoch"}),
              std::vector<std::string>(header.begin(), header.begin() + 3));
    // 4 + 3 snapshot rows, then a mean and a deviation row for each of the
    // epochs 0, 20, 30, 40, 60.
    ASSERT_EQ(1u + 7 + 2 * 5, rows.size());

    // Each snapshot's row holds the figures of the runs table of that
    // snapshot tested on its own, from the column patterns on.
    const struct {
        const char* run;
        const char* seed;
        const char* epoch;
    } snapshots[] = {{"rolle000", "2", "0"},
                     {"rolle000", "2", "20"},
                     {"rolle000", "2", "60"},
                     {"rolle001", "3", "30"},
                     {"rolle001", "3", "60"}};
    // The snapshots are taken from both runs, and from shared as well as unshared epochs, so that
    // a row filled from the wrong run or epoch would show.
    for (const auto& s : snapshots) {
        // Each pass writes to the same name alleen, so -f is needed: without it the second pass
        // would be refused because the tables exist already.
        const Outcome alone = analyse(
            {"-t", "-p", "rollen.pat", "-w", snapshot_file(s.run, s.epoch, ".wt"), "-l",
             snapshot_file(s.run, s.epoch, ".vec"), "-K", "rollen.cat", "-o", "alleen", "-f"},
            dir.path());
        ASSERT_EQ(0, alone.status) << alone.err;
        const Rows runs = table_rows(dir.read("alleen-runs.tsv"));
        // The header and one row, as one pair of -w and -l is one run. The cells runs[0] and
        // runs[1] are used below.
        ASSERT_EQ(2u, runs.size());
        const std::vector<std::string>* row = row_of(rows, s.run, s.epoch);
        ASSERT_NE(nullptr, row) << s.run << " " << s.epoch;
        EXPECT_EQ(s.seed, (*row)[1]);
        // The runs table has two leading cells and the snapshot table three, hence + 2 against +
        // 3. The cells are compared as text, so the printed digits must agree as well as the
        // values.
        EXPECT_EQ(std::vector<std::string>(runs[1].begin() + 2, runs[1].end()),
                  std::vector<std::string>(row->begin() + 3, row->end()))
            << s.run << " " << s.epoch;
        // With the column names equal as well, equal cells above are known to be the same figures
        // in the same order.
        EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 2, runs[0].end()),
                  std::vector<std::string>(header.begin() + 3, header.end()));
        // And its confusion of categories that of the snapshot alone.
        const Rows alone_confusion = table_rows(dir.read("alleen-categorieen.tsv"));
        // The table of the single snapshot loses its header here, since confusion_of gives rows
        // without one.
        EXPECT_EQ(Rows(alone_confusion.begin() + 1, alone_confusion.end()),
                  confusion_of(s.run, s.epoch))
            << s.run << " " << s.epoch;
    }
    // At epoch 60 both runs: their sum, cell by cell; at 20 rolle000's alone.
    const Rows sum = confusion_of("samen", "60"), first = confusion_of("rolle000", "60"),
               second = confusion_of("rolle001", "60");
    ASSERT_FALSE(sum.empty());
    // Equal sizes come first because the loop below uses one index for the three tables. It takes
    // their rows to be in the same order of category pairs.
    ASSERT_EQ(first.size(), sum.size());
    ASSERT_EQ(second.size(), sum.size());
    // Cell 2 is the count. Counts add up over runs, while shares do not, so the shares are left
    // out of the sum.
    for (std::size_t r = 0; r < sum.size(); ++r)
        EXPECT_EQ(std::stol(first[r][2]) + std::stol(second[r][2]), std::stol(sum[r][2])) << r;
    // With one run at epoch 20 the sum over runs is that run's own table, shares included.
    EXPECT_EQ(confusion_of("rolle000", "20"), confusion_of("samen", "20"));

    // If the column is missing, find gives end() and pct becomes the size of the header. The next
    // check stops the test then, before pct is used as an index into the rows.
    const long pct = std::find(header.begin(), header.end(), "words_right_pct") - header.begin();
    ASSERT_LT(static_cast<std::size_t>(pct), header.size());
    // Training moved the figures, so that the rows above were worth comparing.
    ASSERT_NE(nullptr, row_of(rows, "rolle000", "0"));
    ASSERT_NE(nullptr, row_of(rows, "rolle000", "60"));
    // Both rows were just shown to exist, so the pointers can be followed here.
    EXPECT_NE((*row_of(rows, "rolle000", "0"))[pct], (*row_of(rows, "rolle000", "60"))[pct]);

    // The mean of an epoch is over the runs that have it: both at 0 and 60,
    // one at 20, 30 and 40 (its deviation then an empty cell: one value has
    // no spread).
    for (const char* epoch : {"0", "20", "30", "40", "60"}) {
        // The mean and deviation rows carry their name in the run column and the epoch in the
        // usual place. They are looked up again for each epoch, and a row that is not found leaves
        // a null pointer for the checks below.
        const std::vector<std::string>* mean = nullptr;
        const std::vector<std::string>* deviation = nullptr;
        for (const std::vector<std::string>& row : rows) {
            if (row[2] != epoch) continue;
            if (row[0] == "gemiddelde") mean = &row;
            if (row[0] == "standaardafwijking") deviation = &row;
        }
        ASSERT_NE(nullptr, mean) << epoch;
        ASSERT_NE(nullptr, deviation) << epoch;
        std::vector<double> values;
        for (const char* run : {"rolle000", "rolle001"}) {
            // A run without a snapshot at this epoch adds nothing, so the mean below divides by
            // the number of runs present: by 2 at epochs 0 and 60, by 1 at 20, 30 and 40.
            if (const std::vector<std::string>* row = row_of(rows, run, epoch))
                values.push_back(std::stod((*row)[pct]));
        }
        ASSERT_EQ(std::string(epoch) == "0" || std::string(epoch) == "60" ? 2u : 1u, values.size());
        double expected_mean = 0;
        for (double v : values)
            expected_mean += v / values.size();
        EXPECT_NEAR(expected_mean, std::stod((*mean)[pct]), 1e-9) << epoch;
        // One value has no sample deviation, and values[1] does not exist, so the loop must go on
        // to the next epoch before the formula for two values.
        if (values.size() == 1) {
            EXPECT_EQ("", (*deviation)[pct]) << epoch;
            continue;
        }
        // For two values the sample deviation comes down to |a - b| / sqrt(2). With 60 and 80 the
        // mean is 70, the squares are 100 + 100, divided by 2 - 1 that is 200, and its root 14.14
        // is 20 / sqrt(2).
        EXPECT_NEAR(std::fabs(values[0] - values[1]) / std::sqrt(2.0), std::stod((*deviation)[pct]),
                    1e-9)
            << epoch;
    }

    // The picture: a line per run in each of its three panels, the mean in
    // each, and the band only where both runs give the figure: at epochs 0
    // and 60 alone, a bar at each.
    const std::string svg = dir.read("ontw.svg");
    const auto count = [&](const std::string& piece) {
        // Each search starts one character after the last match. The loop ends at npos, so a piece
        // that does not occur counts as 0, which the check on the polygons needs.
        long n = 0;
        for (std::size_t at = svg.find(piece); at != std::string::npos;
             at = svg.find(piece, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(2 * 3, count("<polyline class=\"run\""));
    EXPECT_EQ(3, count("<polyline class=\"gemiddelde\""));
    // A filled band needs neighbouring epochs that both runs have. Epochs 20, 30 and 40 lie
    // between the shared 0 and 60 and belong to one run each, so no polygon may be drawn and the
    // two bars in each of three panels stand in for it.
    EXPECT_EQ(0, count("<polygon fill="));
    EXPECT_EQ(2 * 3, count("stroke-width=\"6\" stroke-opacity=\"0.15\""));
    for (const char* label : {"Woorden goed (%)", "Patronen goed (%)", "Zelfde categorie (%)",
                              ">rolle000 (begintoestand 2)<", ">rolle001 (begintoestand 3)<"})
        EXPECT_NE(std::string::npos, svg.find(label)) << label;
}

// Nothing is written to the directory, so the named files do not exist. The first two messages are
// nevertheless about the options, which are thus checked before a file is opened. In the third
// case the missing directory is reported, not the missing pattern file.
TEST(SnapshotTestProgram, RefusalsOfSnapshotsWithTheTestJob) {
    TempDir dir;
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-t", "-p", "x.pat", "-u", "rolle000", "-w", "x.wt", "-l", "x.vec"},
         "Geef bij -t runs met -w en -l of met -u, niet beide"},
        {{"-t", "-p", "x.pat", "-w", "x.wt", "-l", "x.vec", "-g", "x.svg"},
         "Optie -g vraagt bij -t om -u"},
        {{"-t", "-p", "x.pat", "-u", "nergens"},
         "Kan map nergens niet lezen: No such file or directory"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, outcome.status) << c.message;
        // The whole error output is compared, so nothing else may be printed there, such as a
        // second error or a notice of a saved table.
        EXPECT_EQ(std::string("\nError symprop-analyse: ") + c.message + "\n\n", outcome.err);
    }
}

// The same plan as for the test job: one analysis over both runs, then single snapshots scored
// alone for comparison. The scores come with chance levels and p-values from shuffles, so the rows
// can agree only if both ways shuffle from the same seed and equally often.
TEST(SnapshotClusterProgram, EverySnapshotScoredAsAloneBesideItsChanceLevels) {
    TempDir dir;
    train_two_runs(dir);
    dir.write("rollen.cat", categories);
    // The linkage is given here and again for each snapshot alone. It is a cell of the compared
    // rows and is also named in the picture, so the two must be the same.
    const Outcome outcome = analyse({"-c", "-K", "rollen.cat", "-u", "rolle000", "-u", "rolle001",
                                     "-M", "complete", "-o", "ontw", "-g", "scores.svg"},
                                    dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Tabel bewaard in ontw-tussenstanden.tsv\nFiguur bewaard in scores.svg\n",
              outcome.err);
    EXPECT_EQ(0u, outcome.out.find("Run rolle000 (begintoestand 2): 4 tussenstanden in rolle000, "
                                   "11 woorden, 9 met een categorie\n"
                                   "Vergelijking met de 4 categorieen uit rollen.cat (toeval "
                                   "tussen haakjes, p uit 999 permutaties):\n"))
        << outcome.out;

    const Rows rows = table_rows(dir.read("ontw-tussenstanden.tsv"));
    ASSERT_EQ(1u + 7 + 2 * 5, rows.size());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "epoch", "linkage"}),
              std::vector<std::string>(rows[0].begin(), rows[0].begin() + 4));
    const struct {
        const char* run;
        const char* epoch;
    } snapshots[] = {{"rolle000", "0"}, {"rolle000", "40"}, {"rolle001", "30"}, {"rolle001", "60"}};
    for (const auto& s : snapshots) {
        const std::string file = snapshot_file(s.run, s.epoch, ".vec");
        const Outcome alone =
            analyse({"-c", "-K", "rollen.cat", "-l", file, "-M", "complete", "-o", "alleen", "-f"},
                    dir.path());
        ASSERT_EQ(0, alone.status) << alone.err;
        const Rows scores = table_rows(dir.read("alleen-scores.tsv"));
        ASSERT_EQ(2u, scores.size());
        // The scores, their chance levels and p-values (the same -P and -S)
        // and the cophenetic correlation, as the single run's table has them.
        const auto scores_part = [](const std::vector<std::string>& cells) {
            // The scores table has two cells before linkage and the snapshot table has three, run,
            // seed and epoch. Cutting at 2 and at 3 makes both start with linkage.
            return std::vector<std::string>(cells.begin() + 2, cells.end());
        };
        EXPECT_EQ(scores_part(scores[0]),
                  std::vector<std::string>(rows[0].begin() + 3, rows[0].end()));
        const std::vector<std::string>* row = row_of(rows, s.run, s.epoch);
        ASSERT_NE(nullptr, row) << s.run << " " << s.epoch;
        EXPECT_EQ(scores_part(scores[1]), std::vector<std::string>(row->begin() + 3, row->end()))
            << s.run << " " << s.epoch;
    }
    // Training moved the scores, so that the rows above were worth comparing.
    const auto scores_of = [&](const char* run, const char* epoch) {
        const std::vector<std::string>* row = row_of(rows, run, epoch);
        // A missing row gives an empty list. If both rows were missing the two lists would be
        // equal and the comparison below would fail, so it cannot pass on absent data.
        return row == nullptr ? std::vector<std::string>{}
                              : std::vector<std::string>(row->begin() + 7, row->end());
    };
    EXPECT_NE(scores_of("rolle000", "0"), scores_of("rolle000", "60"));
    // Epoch 30 is rolle001's alone: its mean row is that run's row, the
    // p-value of the mean of one run its own p-value.
    for (const std::vector<std::string>& row : rows) {
        // Epochs 0 and 60 would not do here: their mean rows combine two runs and need not equal
        // the row of either.
        if (row[0] != "gemiddelde" || row[2] != "30") continue;
        const std::vector<std::string>* own = row_of(rows, "rolle001", "30");
        ASSERT_NE(nullptr, own);
        EXPECT_EQ(std::vector<std::string>(own->begin() + 3, own->end()),
                  std::vector<std::string>(row.begin() + 3, row.end()));
    }
    // The spread rows hold no spread of a p-value.
    const std::size_t first_p = 4 + 10;  // purity_p after the leading cells and the scores
    // Ties the number 14 to the column it stands for. If a score column is added or removed, this
    // fails by name before the loops below read the wrong cells.
    EXPECT_EQ("purity_p", rows[0][first_p]);
    for (const std::vector<std::string>& row : rows) {
        if (row[0] != "standaardafwijking") continue;
        // The p-values fill four neighbouring cells, 14 to 17. An empty cell, not 0, marks that a
        // spread is not given for them.
        for (std::size_t c = first_p; c < first_p + 4; ++c)
            EXPECT_EQ("", row[c]) << row[2] << " " << c;
    }
    const std::string svg = dir.read("scores.svg");
    // The picture is XML text, so the label with <= is looked for in its escaped form. Labels
    // written with > and < around them must be the whole text of their element.
    for (const char* label : {"Zuiverheid", "Aangepaste Rand-index", "Naaste buur zelfde categorie",
                              "Scheiding (binnen / tussen)", ">kans<", "(volledige koppeling)",
                              ">gevuld: p &lt;= 0.05 (bij het gemiddelde: p van het gemiddelde)"})
        EXPECT_NE(std::string::npos, svg.find(label)) << label;

    // -P and -S are the user's here too: -P 0 leaves every p-value 1, another
    // seed gives other shuffles.
    const auto p_cells = [&](const std::vector<std::string>& options) {
        // The function is called three times with the same output name p, so -f must be among the
        // options or the second call would be refused.
        std::vector<std::string> arguments = {"-c", "-K", "rollen.cat", "-u", "rolle000", "-u",
                                              "rolle001", "-o", "p", "-f"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome run = analyse(arguments, dir.path());
        // EXPECT and not ASSERT, because this function returns a value and a failing ASSERT leaves
        // with a plain return, which does not compile here.
        EXPECT_EQ(0, run.status) << run.err;
        std::vector<std::string> cells;
        for (const std::vector<std::string>& row : table_rows(dir.read("p-tussenstanden.tsv"))) {
            // The header has no p-values and the deviation rows have empty cells, so both are
            // skipped. The snapshot rows and the mean rows remain, with four cells each.
            if (row[0] != "run" && row[0] != "standaardafwijking")
                cells.insert(cells.end(), row.begin() + first_p, row.begin() + first_p + 4);
        }
        return cells;
    };
    const std::vector<std::string> none = p_cells({"-P", "0"});
    // Four p-values for each of 7 snapshots and 5 epoch means, 48 cells. Without this count the
    // loop below would pass on an empty list.
    ASSERT_EQ(4u * (7 + 5), none.size());
    for (const std::string& cell : none)
        EXPECT_EQ("1", cell);
    // The number of permutations is the same in both calls, so a difference can come from the seed
    // alone. One differing cell among the 48 is enough.
    EXPECT_NE(p_cells({"-P", "99", "-S", "5"}), p_cells({"-P", "99", "-S", "6"}));
}

// As with the test job, none of the files exists, so these combinations must be refused on the
// options alone. -C and -b are refused in the presence of -u, although -K is given and would
// satisfy the first check.
TEST(SnapshotClusterProgram, RefusalsOfSnapshotsWithTheClusterJob) {
    TempDir dir;
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-c", "-u", "rolle000"}, "Optie -u vraagt bij -c om -K"},
        {{"-c", "-K", "x.cat", "-u", "rolle000", "-l", "x.vec"},
         "Geef bij -c runs met -l of met -u, niet beide"},
        {{"-c", "-K", "x.cat", "-u", "rolle000", "-C", "3"}, "Optie -C hoort niet bij -c met -u"},
        {{"-c", "-K", "x.cat", "-u", "rolle000", "-b", "2"}, "Optie -b hoort niet bij -c met -u"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, outcome.status) << c.message;
        EXPECT_EQ(std::string("\nError symprop-analyse: ") + c.message + "\n\n", outcome.err);
    }
}

// A snapshot cut at an entry boundary (a copy broken off, a disk that filled)
// holds fewer words than the run's last: scored over those, its figures would
// stand beside the run's line naming all of them. Every job over snapshots
// refuses it, naming the snapshot.
TEST(SnapshotClusterProgram, ASnapshotOverOtherWordsThanTheRunsLastIsRefused) {
    TempDir dir;
    train_two_runs(dir);
    dir.write("rollen.cat", categories);
    const std::string cut = snapshot_file("rolle000", "20", ".vec");
    const std::string whole = dir.read(cut);
    // The length line, then !NILL, !ANY and four words of six lines each.
    std::size_t end = 0;
    for (int line = 0; line < 1 + 6 * 7; ++line)
        end = whole.find('\n', end) + 1;
    // Epoch 20 is neither the first nor the last snapshot of its run. The last one stays whole and
    // is the one the others are compared with.
    dir.write(cut, whole.substr(0, end));
    // The scoring, testing and projection jobs each read the snapshots for a purpose of their own,
    // so each is tried. Here just the name of the damaged snapshot is looked for; the full text is
    // checked once, after the loop.
    for (const std::vector<std::string>& job :
         {std::vector<std::string>{"-c", "-K", "rollen.cat"},
          std::vector<std::string>{"-t", "-p", "rollen.pat"}, std::vector<std::string>{"-j"}}) {
        std::vector<std::string> arguments = job;
        arguments.insert(arguments.end(), {"-u", "rolle000", "-u", "rolle001"});
        const Outcome outcome = analyse(arguments, dir.path());
        EXPECT_EQ(1, outcome.status) << job[0] << outcome.out;
        EXPECT_NE(std::string::npos, outcome.err.find(cut)) << job[0] << outcome.err;
    }
    const Outcome scored =
        analyse({"-c", "-K", "rollen.cat", "-u", "rolle000", "-u", "rolle001"}, dir.path());
    // The message names two files, the one that differs and the run's last snapshot, whose words
    // are the standard.
    EXPECT_EQ("\nError symprop-analyse: Woorden van " + cut + " verschillen van die van " +
                  snapshot_file("rolle000", "60", ".vec") + "\n\n",
              scored.err);
}

// Follows the activations from the network to the table per pattern, from there to the vectors
// file as the table job reads it back, and to the means per word. Each step is checked against the
// values of the one before.
TEST(HiddenProgram, ActivationsOfASnapshotAsTablesAndVectorsFilesTheOtherJobsRead) {
    TempDir dir;
    train_two_runs(dir);
    const std::string wt = snapshot_file("rolle000", "40", ".wt"),
                      vec = snapshot_file("rolle000", "40", ".vec");
    const Outcome outcome =
        analyse({"-H", "-p", "rollen.pat", "-w", wt, "-l", vec, "-U", "2", "-o", "h"}, dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // A snapshot has no log of its own beside it, so no seed can be given and the line says geen
    // log. The final files of a run, used in the next tests, do give one. The five words of slot 2
    // are jongen, meisje, man, hond and soep.
    EXPECT_EQ(
        "Verborgen activaties van 5 patronen uit rollen.pat in 15 verborgen eenheden\n"
        "Run rolle000/00000040 (geen log): " +
            wt + " met " + vec + "\nGemiddelde per woord in invoerslot 2: 5 woorden\n",
        outcome.out);
    EXPECT_EQ(
        "Tabel bewaard in h-verborgen.tsv\nVectoren bewaard in h-verborgen.vec\n"
        "Log bewaard in h-verborgen.log\n"
        "Tabel bewaard in h-verborgen-woorden.tsv\nVectoren bewaard in h-verborgen-woorden.vec\n"
        "Log bewaard in h-verborgen-woorden.log\n",
        outcome.err);

    const Rows patterns = table_rows(dir.read("h-verborgen.tsv"));
    ASSERT_EQ(6u, patterns.size());
    ASSERT_EQ(3u + 15, patterns[0].size());
    EXPECT_EQ((std::vector<std::string>{"pattern", "name", "input", "hidden_1"}),
              std::vector<std::string>(patterns[0].begin(), patterns[0].begin() + 4));
    EXPECT_EQ("hidden_15", patterns[0].back());
    // The name is made from the input words with underscores for spaces, since a name has to be
    // one word in the vectors file. The input column keeps the spaces.
    EXPECT_EQ((std::vector<std::string>{"1", "de_jongen_eet_de_soep", "de jongen eet de soep"}),
              std::vector<std::string>(patterns[1].begin(), patterns[1].begin() + 3));
    EXPECT_EQ((std::vector<std::string>{"5", "de_soep_kookt", "de soep kookt"}),
              std::vector<std::string>(patterns[5].begin(), patterns[5].begin() + 3));

    // The vectors file holds the table's values in its own format, and the
    // table, cluster and projection jobs take it.
    const Outcome table = analyse({"-d", "-l", "h-verborgen.vec"}, dir.path());
    ASSERT_EQ(0, table.status) << table.err;
    const Rows entries = table_rows(table.out);
    // The header, the two reserved entries !NILL and !ANY, and one entry for each of the five
    // patterns.
    ASSERT_EQ(1u + 2 + 5, entries.size());
    EXPECT_EQ("!NILL", entries[1][0]);
    EXPECT_EQ("0.05", entries[1][1]);
    EXPECT_EQ("!ANY", entries[2][0]);
    for (std::size_t p = 1; p < patterns.size(); ++p) {
        // Both tables have a header at 0, but the entries have !NILL and !ANY before the first
        // pattern. Pattern 1 is therefore entry 3, and pattern 5 is entry 7.
        const std::vector<std::string>& entry = entries[p + 2];
        EXPECT_EQ(patterns[p][1], entry[0]);
        ASSERT_EQ(1u + 15, entry.size());
        for (std::size_t j = 0; j < 15; ++j) {
            // The table holds more digits than the vectors file, which has six decimals, so the
            // table's value is rounded the same way before comparing: 0.12345678 becomes 0.123457.
            // The padding to 16 places does no harm, as stof skips leading blanks.
            const std::string rounded =
                printed("%16f", static_cast<double>(std::stof(patterns[p][3 + j])));
            EXPECT_EQ(std::stof(rounded), std::stof(entry[1 + j])) << p << " " << j;
        }
    }
    // These jobs are checked for accepting the files, not for their results: the pattern vectors
    // in two jobs and the word means in one.
    for (const std::vector<std::string>& job :
         {std::vector<std::string>{"-c", "-l", "h-verborgen.vec"},
          std::vector<std::string>{"-j", "-l", "h-verborgen.vec"},
          std::vector<std::string>{"-c", "-l", "h-verborgen-woorden.vec"}}) {
        const Outcome read = analyse(job, dir.path());
        EXPECT_EQ(0, read.status) << job[0] << " " << job[2] << ": " << read.err;
    }

    // The words of input slot 2 and their patterns, in the vectors file's
    // order; each mean that of its patterns' rows.
    const Rows means = table_rows(dir.read("h-verborgen-woorden.tsv"));
    ASSERT_EQ(6u, means.size());
    EXPECT_EQ((std::vector<std::string>{"word", "patterns", "hidden_1"}),
              std::vector<std::string>(means[0].begin(), means[0].begin() + 3));
    const struct {
        const char* word;
        // Row numbers count from 1, as row 0 of the patterns table is its header.
        std::vector<int> rows;  // of the patterns table
    } slot_words[] = {{"jongen", {1}}, {"meisje", {2}}, {"man", {3}}, {"hond", {4}}, {"soep", {5}}};
    // The words are collected without the header, so place i in this list is row i + 1 of the
    // means table. The lookup below adds that 1 again, and it leaves the order of the words in the
    // file open.
    std::vector<std::string> listed;
    for (std::size_t w = 1; w < means.size(); ++w)
        listed.push_back(means[w][0]);
    for (const auto& s : slot_words) {
        const auto found = std::find(listed.begin(), listed.end(), s.word);
        ASSERT_NE(listed.end(), found) << s.word;
        const std::vector<std::string>& row = means[1 + (found - listed.begin())];
        EXPECT_EQ(std::to_string(s.rows.size()), row[1]);
        // The first activation is cell 3 after pattern, name and input, but cell 2 after word and
        // patterns. The mean of one value is that value, so the printed text must be identical.
        EXPECT_EQ(patterns[s.rows[0]][3], row[2]) << s.word;  // one pattern: its own value
    }
}

TEST(HiddenProgram, SeveralSlotsAndTheRunsSeedBesideTheVectors) {
    // -U twice: a table and a vectors file per slot, named by the slot. The
    // log beside each vectors file gives the run's seed, which the cluster
    // job then prints; a slot given twice is refused.
    TempDir dir;
    train_two_runs(dir);
    const Outcome outcome = analyse({"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l",
                                     "rolle000.vec", "-U", "1", "-U", "3", "-o", "h"},
                                    dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // Slot 1 holds de or het in each pattern, hence two words. The number for slot 3 is left open,
    // and the text also fixes that the slots are reported in the order given.
    EXPECT_NE(std::string::npos,
              outcome.out.find("Gemiddelde per woord in invoerslot 1: 2 woorden\n"
                               "Gemiddelde per woord in invoerslot 3: "));
    for (const char* file : {"h-verborgen.tsv", "h-verborgen.vec", "h-verborgen.log",
                             "h-verborgen-woorden-1.tsv", "h-verborgen-woorden-1.vec",
                             "h-verborgen-woorden-1.log", "h-verborgen-woorden-3.tsv",
                             "h-verborgen-woorden-3.vec", "h-verborgen-woorden-3.log"})
        EXPECT_TRUE(dir.exists(file)) << file;
    // The file name without a number belongs to a single -U, as in the test before. With several
    // slots each name has its number, so that one slot cannot overwrite another.
    EXPECT_FALSE(dir.exists("h-verborgen-woorden.tsv"));
    // The command in the log has -p, -w and -l, which determine the activations, but not -U or -o.
    // The seed stands on its own line below it.
    EXPECT_EQ("# symprop-analyse -H -p rollen.pat -w rolle000.wt -l rolle000.vec\n"
              "# begintoestand 2\n",
              dir.read("h-verborgen-woorden-3.log"));
    const Outcome clustered = analyse({"-c", "-l", "h-verborgen.vec"}, dir.path());
    ASSERT_EQ(0, clustered.status) << clustered.err;
    EXPECT_NE(std::string::npos, clustered.out.find("h-verborgen.vec (begintoestand 2)"))
        << clustered.out;
    const Outcome twice = analyse({"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l",
                                   "rolle000.vec", "-U", "2", "-U", "2", "-o", "t"},
                                  dir.path());
    EXPECT_EQ(1, twice.status);
    EXPECT_EQ("\nError symprop-analyse: Slot 2 staat twee keer bij -U\n\n", twice.err);
}

TEST(HiddenProgram, NamesFromAFileAndTheRefusals) {
    TempDir dir;
    train_two_runs(dir);
    // One name for each of the five patterns, in their order, to replace the names otherwise made
    // from the words.
    dir.write("namen.txt", "z1\nz2\nz3\nz4\nz5\n");
    const Outcome named = analyse({"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l",
                                   "rolle000.vec", "-Q", "namen.txt", "-o", "n"},
                                  dir.path());
    ASSERT_EQ(0, named.status) << named.err;
    EXPECT_NE(std::string::npos, named.out.find("Run rolle000 (begintoestand 2): "));
    const Rows rows = table_rows(dir.read("n-verborgen.tsv"));
    ASSERT_EQ(6u, rows.size());
    for (int p = 1; p <= 5; ++p)
        EXPECT_EQ("z" + std::to_string(p), rows[p][1]);
    // The newlines on both sides require z5 to be a line of its own in the vectors file, not part
    // of a longer name.
    EXPECT_NE(std::string::npos, dir.read("n-verborgen.vec").find("\nz5\n"));
    // The means per word are made on request: without -U there is no table for them.
    EXPECT_FALSE(dir.exists("n-verborgen-woorden.tsv"));

    // The last case depends on the run above, which wrote n-verborgen.tsv, and so must come after
    // it. Slots count from 1, so 0 is refused as a value, while 6 is refused against the network,
    // which has five input slots for the longest sentence.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l", "rolle000.vec"},
         "Optie -o ontbreekt"},
        {{"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l", "rolle000.vec", "-o", "x", "-U",
          "0"},
         "Ongeldige waarde voor -U"},
        {{"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l", "rolle000.vec", "-o", "x", "-U",
          "6"},
         "Het netwerk in rolle000.wt heeft 5 invoerslots, geen slot 6"},
        {{"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l", "rolle000.vec", "-w", "rolle001.wt",
          "-l", "rolle001.vec", "-o", "x"},
         "Geef bij -H een -w en een -l"},
        {{"-c", "-l", "rolle000.vec", "-U", "1"}, "Optie -U hoort niet bij -c"},
        {{"-H", "-p", "rollen.pat", "-w", "rolle000.wt", "-l", "rolle000.vec", "-o", "n"},
         "Bestand n-verborgen.tsv bestaat al (-f vervangt het)"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, outcome.status) << c.message;
        EXPECT_EQ(std::string("\nError symprop-analyse: ") + c.message + "\n\n", outcome.err);
    }
}

TEST(DevelopmentUsage, TheUsageTextNamesTheNewForms) {
    TempDir dir;
    // Without arguments the program prints its usage on the error stream and ends with status 1.
    const Outcome usage = analyse({}, dir.path());
    EXPECT_EQ(1, usage.status);
    // Each piece is searched for separately, so other lines may be added or moved freely. Within a
    // piece the tabs, line breaks and order of options must match exactly.
    for (
        const char* line :
        {"\tsymprop-analyse -t -p string -u string [-q float] [-K string] [-g string] [-T string]\n"
         "\t\t[-o string] [-f]\n",
         "\tsymprop-analyse -c -u string -K string [-a] [-M string] [-W string] [-P int] [-S int]\n"
         "\t\t[-g string] [-T string] [-o string] [-f]\n",
         "\tsymprop-analyse -H -p string -w string -l string -o string [-U int] [-Q string] [-f]\n",
         "-H : activaties van de verborgen eenheden per patroon\n",
         "-U : invoerslot (vanaf 1) voor de gemiddelde activaties per woord (meer -U: meer slots)\n",
         "-Q : naam bestand met een naam per patroon, een per regel\n"})
        EXPECT_NE(std::string::npos, usage.err.find(line)) << line;
}
