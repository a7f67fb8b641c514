// The analyser's pictures and tables of one job as one set: published all
// together or not at all, a name given twice refused, and of two jobs started
// together on overlapping names one complete set and the other job refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/race_peers.h"
#include "support/temp_dir.h"

namespace {

// A captured run of `lines` statistics lines whose first field after the
// epoch is `total`: each capture's table and picture tell which it was.
std::string capture(int lines, const char* total) {
    std::string text =
        " Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n";
    for (int epoch = 0; epoch < lines; ++epoch) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "%6i%9s    0.639    18   0.178   0.176  -0.002   0.008   0.040   0.499\n",
                      epoch, total);
        text += line;
    }
    return text;
}

}  // namespace

TEST(AnalyseSets, APictureNamedLikeATableIsRefusedBeforeAnyWork) {
    TempDir dir;
    dir.write("a.txt", capture(3, "1.00"));
    for (const char* picture : {"uit-curve.tsv", "./uit-curve.tsv"}) {
        const Outcome twice = analyse({"-k", "-i", "a.txt", "-g", picture, "-o", "uit"}, dir.path());
        EXPECT_EQ(1, twice.status);
        EXPECT_EQ("", twice.out);
        EXPECT_EQ("\nError symprop-analyse: Bestand uit-curve.tsv is twee keer opgegeven\n\n",
                  twice.err);
    }
    EXPECT_EQ(std::set<std::string>{"a.txt"}, dir.entries());
}

TEST(AnalyseSets, AJobThatFailsOnALaterFileLeavesNone) {
    TempDir dir;
    dir.write("a.txt", capture(3, "1.00"));
    // The table is written first; the picture cannot be.
    const Outcome curve =
        analyse({"-k", "-i", "a.txt", "-o", "uit", "-g", "geen/map.svg"}, dir.path());
    EXPECT_EQ(1, curve.status);
    EXPECT_EQ(
        "\nError symprop-analyse: Kan bestand geen/map.svg niet schrijven: No such file or "
        "directory\n\n",
        curve.err);
    // The second run's vectors cannot be read once the first is clustered.
    dir.write("een.vec", "2\n!NILL\n0.05\n0.05\n!ANY\n0.5\n0.5\nsoep\n0.1\n0.9\nvis\n0.8\n0.2\n");
    const Outcome cluster = analyse({"-c", "-l", "een.vec", "-l", "twee.vec", "-o", "uit"},
                                    dir.path());
    EXPECT_EQ(1, cluster.status);
    EXPECT_EQ("\nError symprop-analyse: Bestand niet gevonden: twee.vec\n\n", cluster.err);
    EXPECT_EQ((std::set<std::string>{"a.txt", "een.vec"}), dir.entries());
}

TEST(AnalyseSets, TwoJobsOnOverlappingNamesEndWithOneCompleteSet) {
    // Captures long enough that both jobs are at work at once.
    const std::string first = capture(4000, "1.00"), second = capture(4000, "2.00");
    const struct {
        std::vector<std::string> a, b;
    } cases[] = {
        // The same picture and table.
        {{"-g", "uit.svg", "-o", "uit"}, {"-g", "uit.svg", "-o", "uit"}},
        // Pictures of their own, one table.
        {{"-g", "a.svg", "-o", "uit"}, {"-g", "b.svg", "-o", "uit"}},
        // The same picture, tables of their own.
        {{"-g", "uit.svg", "-o", "a"}, {"-g", "uit.svg", "-o", "b"}},
        // Each job's picture named like the other's table: the two jobs write
        // the same two names in opposite orders.
        {{"-g", "y-curve.tsv", "-o", "x"}, {"-g", "x-curve.tsv", "-o", "y"}},
    };
    int raced = 0;  // trials where both jobs passed the check before any work
    for (const auto& c : cases) {
        for (int trial = 0; trial < 25; ++trial) {
            TempDir dir;
            dir.write("a.txt", first);
            dir.write("b.txt", second);
            std::vector<std::string> a = {"-k", "-i", "a.txt"}, b = {"-k", "-i", "b.txt"};
            a.insert(a.end(), c.a.begin(), c.a.end());
            b.insert(b.end(), c.b.begin(), c.b.end());
            const Started job_a = start_program_at(SYMPROP_ANALYSE_BINARY, a, dir.path());
            const Started job_b = start_program_at(SYMPROP_ANALYSE_BINARY, b, dir.path());
            const Outcome outcome_a = finish(job_a), outcome_b = finish(job_b);
            ASSERT_EQ(1, (outcome_a.status == 0) + (outcome_b.status == 0))
                << outcome_a.err << outcome_b.err;
            const bool a_won = outcome_a.status == 0;
            const Outcome& loser = a_won ? outcome_b : outcome_a;
            EXPECT_EQ(1, loser.status);
            EXPECT_NE(std::string::npos, loser.err.find(" bestaat al (-f vervangt het)") +
                                             loser.err.find(" niet schrijven: File exists") + 1)
                << loser.err;
            if (loser.err.find("File exists") != std::string::npos) ++raced;
            // The winner's files, each with the winner's own figures; none of
            // the loser's, no temporary either.
            const std::vector<std::string>& won = a_won ? c.a : c.b;
            const std::string svg = won[1], table = won[3] + "-curve.tsv";
            EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", svg, table}), dir.entries());
            const std::string capture_name = a_won ? "a.txt" : "b.txt";
            EXPECT_NE(std::string::npos, dir.read(svg).find("Leercurve van " + capture_name));
            EXPECT_NE(std::string::npos,
                      dir.read(table).find(a_won ? "\n3999\t1\t" : "\n3999\t2\t"));
        }
    }
    RecordProperty("raced", raced);
}

TEST(AnalyseSets, TwoJobsReplacingTheSameNamesLeaveTheWholeSetOfOne) {
    const std::string first = capture(4000, "1.00"), second = capture(4000, "2.00");
    for (int trial = 0; trial < 25; ++trial) {
        TempDir dir;
        dir.write("a.txt", first);
        dir.write("b.txt", second);
        dir.write("uit.svg", "oud");
        dir.write("uit-curve.tsv", "oud");
        std::vector<Started> jobs;
        for (const char* capture_name : {"a.txt", "b.txt"})
            jobs.push_back(start_program_at(
                SYMPROP_ANALYSE_BINARY,
                {"-k", "-i", capture_name, "-g", "uit.svg", "-o", "uit", "-f"}, dir.path()));
        for (const Started& job : jobs) {
            const Outcome outcome = finish(job);
            EXPECT_EQ(0, outcome.status) << outcome.err;
        }
        // The set published last holds both names.
        const bool a_last = dir.read("uit.svg").find("Leercurve van a.txt") != std::string::npos;
        EXPECT_NE(std::string::npos,
                  dir.read("uit-curve.tsv").find(a_last ? "\n3999\t1\t" : "\n3999\t2\t"));
        EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", "uit.svg", "uit-curve.tsv"}),
                  dir.entries());
    }
}

TEST(AnalyseSets, AJobWaitingForAFifosReaderOrALockedDirectoryEndsCleanlyOnASignal) {
    TempDir dir;
    dir.write("a.txt", capture(3, "1.00"));
    ASSERT_EQ(0, mkfifo(dir.path("curve.svg").c_str(), 0600));
    const auto signalled_once_waiting = [&](const std::vector<std::string>& arguments,
                                            int signal_number, bool says_it_waits) {
        const Started started = start_program_at(SYMPROP_ANALYSE_BINARY, arguments, dir.path());
        // Waiting once its table's temporary is there, or once it says so.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < give_up &&
               (says_it_waits ? std::filesystem::file_size(started.err_path) == 0
                              : dir.entries().size() < 3))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(started.pid, signal_number);
        return finish(started);
    };
    // A FIFO picture without a reader.
    const Outcome no_reader =
        signalled_once_waiting({"-k", "-i", "a.txt", "-o", "uit", "-g", "curve.svg"}, SIGINT, false);
    EXPECT_EQ(130, no_reader.status);
    EXPECT_EQ("Onderbroken door signaal 2 tijdens het wachten op curve.svg; er is niets bewaard.\n",
              no_reader.err);
    EXPECT_EQ((std::set<std::string>{"a.txt", "curve.svg"}), dir.entries());

    // A directory another process holds locked.
    dir.write("uit-curve.tsv", "oud");
    const int held = open(dir.path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const Outcome locked =
        signalled_once_waiting({"-k", "-i", "a.txt", "-o", "uit", "-f"}, SIGTERM, true);
    close(held);
    EXPECT_EQ(143, locked.status);
    EXPECT_EQ(
        "Map . is vergrendeld door een ander proces; er wordt gewacht.\n"
        "Onderbroken door signaal 15 tijdens het wachten op .; er is niets bewaard.\n",
        locked.err);
    EXPECT_EQ((std::set<std::string>{"a.txt", "curve.svg", "uit-curve.tsv"}), dir.entries());
    EXPECT_EQ("oud", dir.read("uit-curve.tsv"));
}

TEST(AnalyseSets, ReplacingAHardLinkedTableLeavesItsOtherNamesTheOldFile) {
    TempDir dir;
    dir.write("een.vec", "1\n!NILL\n0.05\n!ANY\n0.5\nsoep\n0.25\n");
    ASSERT_EQ(0, analyse({"-d", "-l", "een.vec", "-o", "uit"}, dir.path()).status);
    const std::string old_table = dir.read("uit-vectoren.tsv");
    std::filesystem::create_hard_link(dir.path("uit-vectoren.tsv"), dir.path("ander.tsv"));
    dir.write("een.vec", "1\n!NILL\n0.05\n!ANY\n0.5\nsoep\n0.75\n");
    const Outcome replaced = analyse({"-d", "-l", "een.vec", "-o", "uit", "-f"}, dir.path());
    ASSERT_EQ(0, replaced.status) << replaced.err;
    EXPECT_NE(old_table, dir.read("uit-vectoren.tsv"));
    EXPECT_EQ(old_table, dir.read("ander.tsv"));
    EXPECT_EQ(1u, std::filesystem::hard_link_count(dir.path("uit-vectoren.tsv")));
}

TEST(AnalyseSets, ATableIntoAFifoWhoseReaderLeavesFailsTheJobAndLeavesNothing) {
    TempDir dir;
    // A table longer than the FIFO holds.
    dir.write("a.txt", capture(3000, "1.00"));
    ASSERT_EQ(0, mkfifo(dir.path("uit-curve.tsv").c_str(), 0600));
    // The reader takes the first bytes and leaves, as `head -c 10` does.
    std::thread reader([&] {
        const int fd = open(dir.path("uit-curve.tsv").c_str(), O_RDONLY);
        if (fd < 0) return;
        char first[10];
        const ssize_t taken = read(fd, first, sizeof first);
        (void)taken;
        close(fd);
    });
    const Outcome outcome =
        analyse({"-k", "-i", "a.txt", "-o", "uit", "-g", "curve.svg"}, dir.path());
    reader.join();
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(
        "\nError symprop-analyse: Kan bestand uit-curve.tsv niet schrijven: Broken pipe\n\n",
        outcome.err);
    EXPECT_EQ((std::set<std::string>{"a.txt", "uit-curve.tsv"}), dir.entries());
}

TEST(AnalyseSets, ATableLinkFlippedBetweenAFifoAndAFileWhileManyJobsRunNeverChangesTheFile) {
#ifdef PROGRAM_EMULATOR
    GTEST_SKIP() << "the programs run under an emulator (" PROGRAM_EMULATOR
                    "): 1,000 jobs take far more than the 90 seconds given them";
#endif
    TempDir dir;
    dir.write("a.txt", capture(3, "1.00"));
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    dir.write("gewoon", "van een ander");
    ASSERT_EQ(0, symlink("fifo", dir.path("uit-curve.tsv").c_str()));
    const std::string before = dir.read("gewoon");
    struct stat old_entry;
    ASSERT_EQ(0, stat(dir.path("gewoon").c_str(), &old_entry));
    std::fflush(stdout);
    // A reader that reads everything, and a process turning the link between
    // the FIFO and the file as fast as it can.
    DrainingReader reader(dir.path("fifo"));
    TurningLink link(dir.path("uit-curve.tsv"), dir.path(".gedraaid"), "gewoon", "fifo");
    usleep(50000);
    // Jobs with and without -f, eight at a time, for at most 90 seconds: a
    // few on an idle machine, more on two cores under the sanitizers.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::vector<Started> running;
    std::map<int, int> statuses;
    int jobs = 0;
    while ((jobs < 1000 && std::chrono::steady_clock::now() < give_up) || !running.empty()) {
        if (jobs < 1000 && running.size() < 8 && std::chrono::steady_clock::now() < give_up) {
            std::vector<std::string> arguments = {"-k", "-i", "a.txt", "-o", "uit"};
            if (jobs % 2 == 1) arguments.push_back("-f");
            running.push_back(start_program_at(SYMPROP_ANALYSE_BINARY, arguments, dir.path()));
            ++jobs;
            continue;
        }
        const Outcome outcome = finish(running.front());
        running.erase(running.begin());
        ++statuses[outcome.status];
    }
    link.stop();
    reader.stop();
    EXPECT_GE(jobs, 1000);
    struct stat entry;
    ASSERT_EQ(0, stat(dir.path("gewoon").c_str(), &entry));
    EXPECT_EQ(before, dir.read("gewoon"));
    EXPECT_EQ(old_entry.st_mtim.tv_sec, entry.st_mtim.tv_sec);
    EXPECT_EQ(old_entry.st_mtim.tv_nsec, entry.st_mtim.tv_nsec);
    // Each job wrote into the FIFO, replaced the link (-f) or was refused.
    for (const auto& [status, count] : statuses)
        EXPECT_TRUE(status == 0 || status == 1) << status << ": " << count;
    EXPECT_GT(statuses[0], 0);
    for (const std::string& name : dir.entries())
        EXPECT_TRUE(name == "a.txt" || name == "fifo" || name == "gewoon" || name == "uit-curve.tsv" ||
                    name == ".gedraaid")
            << name;
}
