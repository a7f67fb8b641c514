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
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

Outcome symprop(const std::vector<std::string>& arguments, const std::string& cwd) {
    return run_program_at(SYMPROP_BINARY, arguments, cwd);
}
Outcome analyse(const std::vector<std::string>& arguments, const std::string& cwd) {
    return run_program_at(SYMPROP_ANALYSE_BINARY, arguments, cwd);
}

const char* const corpus =
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet de pasta / meisje eet pasta\n"
    "de man ziet de hond / man ziet hond\n"
    "de hond ziet het meisje / hond ziet meisje\n"
    "de soep kookt / !NILL kookt soep\n";

const char* const categories =
    "jongen\tmens\nmeisje\tmens\nman\tmens\nhond\tdier\nsoep\tvoedsel\npasta\tvoedsel\n"
    "eet\tdoen\nziet\tdoen\nkookt\tdoen\n";

// Two runs of the corpus: rolle000 with a snapshot every 2 epochs up to 6,
// rolle001 every 3, so that they share epochs 0 and 6 only.
void train_two_runs(const TempDir& dir) {
    dir.write("rollen.pat", corpus);
    for (const char* snapshots : {"2", "3"}) {
        const Outcome run = symprop({"-p", "rollen.pat", "-m", "6", "-s", "6", "-q", "0", "-S",
                                     snapshots, "-u", snapshots, "-z"},
                                    dir.path());
        ASSERT_EQ(0, run.status) << run.err;
    }
}

// The cells of table `rows` whose first three cells are run, seed and epoch.
const std::vector<std::string>* row_of(const Rows& rows, const std::string& run,
                                       const std::string& epoch) {
    for (const std::vector<std::string>& row : rows) {
        if (row[0] == run && row[2] == epoch) return &row;
    }
    return nullptr;
}

}  // namespace

TEST(SnapshotTestProgram, EverySnapshotAsTestedAloneAndTheMeanOfEachEpoch) {
    TempDir dir;
    train_two_runs(dir);
    dir.write("rollen.cat", categories);
    const Outcome outcome = analyse({"-t", "-p", "rollen.pat", "-u", "rolle000", "-u", "rolle001/",
                                     "-K", "rollen.cat", "-o", "ontw", "-g", "ontw.svg"},
                                    dir.path());
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Tabel bewaard in ontw-tussenstanden.tsv\nFiguur bewaard in ontw.svg\n", outcome.err);
    EXPECT_EQ(0u, outcome.out.find("Run rolle000 (begintoestand 2): 4 tussenstanden in rolle000\n"))
        << outcome.out;
    EXPECT_NE(std::string::npos,
              outcome.out.find("\nRun rolle001 (begintoestand 3): 3 tussenstanden in rolle001/\n"));
    EXPECT_NE(
        std::string::npos,
        outcome.out.find("\nOver 2 runs (per epoch over de runs met een tussenstand daar):\n"));

    const Rows rows = table_rows(dir.read("ontw-tussenstanden.tsv"));
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string>& header = rows.front();
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "epoch"}),
              std::vector<std::string>(header.begin(), header.begin() + 3));
    // 4 + 3 snapshot rows, then a mean and a deviation row for each of the
    // epochs 0, 2, 3, 4, 6.
    ASSERT_EQ(1u + 7 + 2 * 5, rows.size());

    // Each snapshot's row holds the figures of the runs table of that
    // snapshot tested on its own, from the column patterns on.
    const struct {
        const char* run;
        const char* seed;
        const char* epoch;
    } snapshots[] = {{"rolle000", "2", "0"},
                     {"rolle000", "2", "2"},
                     {"rolle000", "2", "6"},
                     {"rolle001", "3", "3"},
                     {"rolle001", "3", "6"}};
    for (const auto& s : snapshots) {
        const std::string base = std::string(s.run) + "/0000000" + s.epoch;
        const Outcome alone = analyse({"-t", "-p", "rollen.pat", "-w", base + ".wt", "-l",
                                       base + ".vec", "-K", "rollen.cat", "-o", "alleen", "-f"},
                                      dir.path());
        ASSERT_EQ(0, alone.status) << alone.err;
        const Rows runs = table_rows(dir.read("alleen-runs.tsv"));
        ASSERT_EQ(2u, runs.size());
        const std::vector<std::string>* row = row_of(rows, s.run, s.epoch);
        ASSERT_NE(nullptr, row) << s.run << " " << s.epoch;
        EXPECT_EQ(s.seed, (*row)[1]);
        EXPECT_EQ(std::vector<std::string>(runs[1].begin() + 2, runs[1].end()),
                  std::vector<std::string>(row->begin() + 3, row->end()))
            << s.run << " " << s.epoch;
        EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 2, runs[0].end()),
                  std::vector<std::string>(header.begin() + 3, header.end()));
    }

    // The mean of an epoch is over the runs that have it: both at 0 and 6,
    // one at 2, 3 and 4 (its deviation then 0).
    const long pct = std::find(header.begin(), header.end(), "words_right_pct") - header.begin();
    ASSERT_LT(static_cast<std::size_t>(pct), header.size());
    for (const char* epoch : {"0", "2", "3", "4", "6"}) {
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
            if (const std::vector<std::string>* row = row_of(rows, run, epoch))
                values.push_back(std::stod((*row)[pct]));
        }
        ASSERT_EQ(std::string(epoch) == "0" || std::string(epoch) == "6" ? 2u : 1u, values.size());
        double expected_mean = 0;
        for (double v : values)
            expected_mean += v / values.size();
        double expected_deviation = 0;
        if (values.size() == 2)
            expected_deviation = std::fabs(values[0] - values[1]) / std::sqrt(2.0);
        EXPECT_NEAR(expected_mean, std::stod((*mean)[pct]), 1e-9) << epoch;
        EXPECT_NEAR(expected_deviation, std::stod((*deviation)[pct]), 1e-9) << epoch;
    }

    // The picture: a line per run in each of its three panels, the mean and
    // its band in each.
    const std::string svg = dir.read("ontw.svg");
    const auto count = [&](const std::string& piece) {
        long n = 0;
        for (std::size_t at = svg.find(piece); at != std::string::npos;
             at = svg.find(piece, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(2 * 3, count("<polyline class=\"run\""));
    EXPECT_EQ(3, count("<polyline class=\"gemiddelde\""));
    EXPECT_EQ(3, count("<polygon "));
    for (const char* label : {"Woorden goed (%)", "Patronen goed (%)", "Zelfde categorie (%)"})
        EXPECT_NE(std::string::npos, svg.find(label)) << label;
}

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
        EXPECT_EQ(std::string("\nError symprop-analyse: ") + c.message + "\n\n", outcome.err);
    }
}
