/*
 * Drives run_epochs over tiny corpora and checks when training stops, what it prints and which
 * snapshots it leaves. Most tests set limits, tolerance and verbosity on a small run, let the loop
 * work in a captured child, and compare its text, which ends in the final epoch. Tests that look
 * at weights or errors afterwards call the loop in their own process instead. In either case
 * evaluate_all comes first, so that the loop starts from a filled error table. The last test
 * checks the shuffling of the pattern order by itself.
 */
#include "run/epoch_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/interrupts.h"
#include "support/capture.h"
#include "support/small_run.h"

namespace {

std::string header_for(const char* threshold) {
    return std::string(" Epoch   Totaal  Hoogste >") + threshold +
           "  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n";
}
const std::string header = header_for("0.15");

// Runs the loop in a child; its output, then "|" and the final epoch.
Outcome loop(RunState& run) {
    return run_captured([&] {
        evaluate_all(run);
        run_epochs(run);
        // The child's changes to run do not reach the test, so the epoch has to travel back in the
        // output.
        std::printf("|%li", run.epoch);
    });
}

// Newlines are dropped, so a header must get its newline back before comparison. A last piece
// without one, such as "\a|3", still counts as a line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(RunEpochs, NoEpochLimitOrNothingToLearnEndsAtTheFirstBoundary) {
    TempDir dir;
    for (const bool limit : {true, false}) {
        RunState run = small_run(dir, "a / b\nb / a\n", 2);
        run.settings.verbosity = 1;
        if (limit) {
            run.settings.max_epochs = 0;
        } else {
            // With the tolerance this high, no initial error exceeds it, so the run ends without
            // help from the epoch limit.
            run.settings.quit_error = 0.99f;
        }
        const Outcome outcome = loop(run);
        // Header, bell and epoch 0, with no statistics line between: the stop comes before any is
        // printed.
        EXPECT_EQ(header_for(limit ? "0.15" : "2.97") + "\a|0", outcome.out);
    }
}

TEST(RunEpochs, AnInitialErrorEqualToTheToleranceEndsAtEpochZero) {
    // The tolerance set to the largest error before training, to the bit:
    // nothing exceeds it, so the run ends at the first boundary untrained;
    // one float step below it, epoch 0 trains.
    TempDir dir;
    for (const bool equal : {true, false}) {
        RunState run = small_run(dir, "a / b\nb / a\n", 2);
        const float largest = evaluate_all(run);
        ASSERT_GT(largest, 0.0f);
        run.settings.quit_error = equal ? largest : std::nextafter(largest, 0.0f);
        // Only the case that trains needs this bound; the other must stop before it matters.
        run.settings.max_epochs = 5;
        // A copy taken before training, as run_epochs changes the weights in place.
        const Table<float> W2 = run.network.W2;
        run_epochs(run);
        if (equal) {
            EXPECT_EQ(0, run.epoch);
            EXPECT_EQ(W2.cells, run.network.W2.cells);
        } else {
            EXPECT_LT(0, run.epoch);
            EXPECT_NE(W2.cells, run.network.W2.cells);
        }
    }
}

TEST(RunEpochs, AnEpochLimitOfThreeTrainsEpochsZeroToTwo) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\nb / a\n", 2);
    run.settings.verbosity = 1;
    run.settings.max_epochs = 3;
    // A tolerance of zero leaves the epoch limit as the thing that ends the run.
    run.settings.quit_error = 0.0f;
    const std::vector<std::string> lines = lines_of(loop(run).out);
    // The header, one statistics line for each of epochs 0, 1 and 2, and the unterminated tail
    // with bell and epoch.
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(header_for("0.00"), lines[0] + "\n");
    EXPECT_EQ("     0", lines[1].substr(0, 6));
    EXPECT_EQ("     1", lines[2].substr(0, 6));
    EXPECT_EQ("     2", lines[3].substr(0, 6));
    EXPECT_EQ("\a|3", lines[4]);
}

TEST(RunEpochs, HeaderComesAgainAfterTwentyThreeStatisticsLines) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 1);
    run.settings.verbosity = 1;
    run.settings.max_epochs = 120;
    // Epochs 0, 5, ... 110 give 110 / 5 + 1 = 23 lines; with the header at index 0, epoch 110
    // stands at index 23.
    run.settings.stats_interval = 5;
    run.settings.quit_error = 0.0f;
    const std::vector<std::string> lines = lines_of(loop(run).out);
    ASSERT_EQ(27u, lines.size());  // header, 0..110, header, 115, bell
    EXPECT_EQ(header_for("0.00"), lines[0] + "\n");
    EXPECT_EQ("   110", lines[23].substr(0, 6));
    EXPECT_EQ(header_for("0.00"), lines[24] + "\n");  // printed at the boundary of epoch 111
    EXPECT_EQ("   115", lines[25].substr(0, 6));
    EXPECT_EQ("\a|120", lines[26]);
}

TEST(RunEpochs, AnEpochThatChangesNothingEndsTraining) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\nb / a\n", 2);
    run.settings.quit_error = 0.01f;
    // A ceiling far beyond what this corpus needs: reaching it would mean that the loop never
    // noticed an epoch without changes, and the check below fails.
    run.settings.max_epochs = 30000;
    evaluate_all(run);
    run_epochs(run);
    EXPECT_GT(run.epoch, 1);
    EXPECT_LT(run.epoch, 30000);
    // The last epoch presented every pattern within tolerance.
    for (float e : run.patterns.error_table.cells)
        EXPECT_LE(e, 0.01f);
}

TEST(RunEpochs, VerboseProgressCountsEpochAndPosition) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\nb / a\n", 2);
    run.settings.verbosity = 2;
    run.settings.max_epochs = 1;
    run.settings.quit_error = 0.0f;
    const Outcome outcome = loop(run);
    // The first two counters, three wide and each ended by a carriage return, come from
    // evaluate_all, one per pattern. The header and the line of epoch 0 follow from the loop.
    const std::string start = "  0\r  1\r" + header_for("0.00") + "     0";
    EXPECT_EQ(start, outcome.out.substr(0, start.size()));
    // Each presentation writes the epoch in six places and the position in four. Two patterns give
    // positions 0 and 1; then come the bell and the completed epoch count, 1.
    EXPECT_NE(std::string::npos, outcome.out.find("\n     0   0\r     0   1\r\a|1"));
}

TEST(RunEpochs, AnInterruptEndsTrainingAfterThePresentationUnderWay) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\nb / a\nb / b\n", 2);
    run.settings.verbosity = 2;
    run.settings.max_epochs = 30000;
    run.settings.quit_error = 0.0f;
    const Outcome outcome = run_captured([&] {
        // The handler must be in place before the signal is raised, or SIGINT would by default end
        // the child before it printed anything.
        catch_interrupts();
        raise(SIGINT);  // noted only: the loop looks after each presentation
        evaluate_all(run);
        run_epochs(run);
        std::printf("|%li", run.epoch);
    });
    // The header and the statistics line of epoch 0, one presentation, no
    // bell; epoch 0 is not completed.
    const std::string start = "  0\r  1\r  2\r" + header_for("0.00") + "     0 ";
    const std::string end = "\n     0   0\r|0";
    EXPECT_EQ(start, outcome.out.substr(0, start.size()));
    EXPECT_EQ(end, outcome.out.substr(outcome.out.size() - end.size()));
    // One newline from the header and one from the statistics line of epoch 0; a third would mean
    // that the loop went on to print more.
    EXPECT_EQ(2, std::count(outcome.out.begin(), outcome.out.end(), '\n'));
    EXPECT_EQ(std::string::npos, outcome.out.find('\a'));
}

TEST(RunEpochs, SnapshotsComeAtEveryUthBoundaryFromEpochZeroOnTheLastOneIncluded) {
    TempDir dir;
    // A limit of 7 ends between two snapshots and a limit of 6 on one; both must leave epochs 0, 3
    // and 6, which shows that the final boundary still gets its snapshot.
    for (const long max_epochs : {7L, 6L}) {
        RunState run = small_run(dir, "a / b\nb / a\n", 2);
        run.settings.max_epochs = max_epochs;
        run.settings.quit_error = 0.0f;
        run.settings.snapshot_interval = 3;
        // Each limit gets its own directory, as both share the temporary one and the files of the
        // first would otherwise count for the second.
        const std::string snapshots = "u" + std::to_string(max_epochs);
        run.claimed_base = dir.path(snapshots);
        std::filesystem::create_directory(*run.claimed_base);
        const Outcome outcome = loop(run);
        EXPECT_EQ("|" + std::to_string(max_epochs), outcome.out);
        EXPECT_EQ("", outcome.err);
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(*run.claimed_base))
            names.insert(entry.path().filename().string());
        // Comparing whole sets makes the directory's listing order irrelevant and also fails on
        // any extra file left behind.
        EXPECT_EQ((std::set<std::string>{"00000000.wt", "00000000.vec", "00000003.wt",
                                         "00000003.vec", "00000006.wt", "00000006.vec"}),
                  names);
    }
}

TEST(RunEpochs, AnInterruptNotedByTheTimeASnapshotIsWholeEndsTrainingThere) {
    TempDir dir;
    for (const bool snapshots : {true, false}) {
        RunState run = small_run(dir, "a / b\nb / a\nb / b\n", 2);
        run.settings.max_epochs = 30000;
        run.settings.quit_error = 0.0f;
        if (snapshots) {
            // A snapshot is due at every boundary, so a count of one shows that the loop stopped
            // at the first.
            run.settings.snapshot_interval = 1;
            run.claimed_base = dir.path("u");
            std::filesystem::create_directory(*run.claimed_base);
        }
        const std::vector<float> before = run.network.W1.cells;
        const Outcome outcome = run_captured([&] {
            catch_interrupts();
            // Noted, as a signal held back while the snapshot was written is
            // once it is whole.
            raise(SIGTERM);
            evaluate_all(run);
            run_epochs(run);
            // The weights are compared inside the child, since the test's own copy of the network
            // is never trained.
            std::printf("|%li %li %d", run.epoch, run.snapshots,
                        static_cast<int>(run.network.W1.cells == before));
        });
        // With a snapshot the run stops before its first presentation, the
        // snapshot its last state; without, after the presentation.
        EXPECT_EQ(snapshots ? "|0 1 1" : "|0 0 0", outcome.out);
        if (snapshots) {
            EXPECT_TRUE(dir.exists("u/00000000.wt"));
            EXPECT_TRUE(dir.exists("u/00000000.vec"));
        }
    }
}

TEST(ShuffleOrder, ExchangesEachPlaceFromTheTopWithARandomOneBelow) {
    PatternSet patterns;
    patterns.pattern_count = 4;
    patterns.order = {0, 1, 2, 3};
    RandomSource random;
    // A fixed state makes the draws, and so the resulting order, known in advance.
    random.state = 0;
    // Draws from state 0: 0, 346, 130. n = 3: j = 0 % 4 = 0 -> 3 1 2 0;
    // n = 2: j = 346 % 3 = 1 -> 3 2 1 0; n = 1: j = 130 % 2 = 0 -> 2 3 1 0.
    shuffle_order(patterns, random);
    EXPECT_EQ((std::vector<long>{2, 3, 1, 0}), patterns.order);

    PatternSet single;
    single.pattern_count = 1;
    single.order = {0};
    random.state = 7;
    shuffle_order(single, random);
    EXPECT_EQ(7u, random.state);  // one pattern takes no draw
}
