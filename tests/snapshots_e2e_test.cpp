// Snapshots as a user meets them: -u through the real program, the directory
// that claims a result base, and what an interrupt or a failure leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/capture.h"
#include "support/programs.h"
#include "support/corpora.h"
#include "support/temp_dir.h"

namespace {

// Runs the real symprop and symprop-analyse in temporary directories and judges them by exit
// status, output and the files they leave. Most tests check a snapshot directory with
// snapshot_epochs and then compare its files with a result set, often one made by training again
// up to the same epoch. The interrupt tests start the program in the background, wait for a
// certain snapshot to appear, send SIGINT and only then collect the outcome. Result bases are
// numbered by what is already taken, so the order of the runs within a test decides the names it
// expects.
const char* const corpus =
    "de jongen eet de soep / jongen eet soep\n"
    "het meisje eet / meisje eet\n"
    "de soep kookt / !NILL kookt soep\n";

// The epochs of the snapshots in `directory` of `dir`; every entry there but
// the run's run.log must be one of a pair EEEEEEEE.wt and EEEEEEEE.vec.
std::vector<long> snapshot_epochs(const TempDir& dir, const std::string& directory) {
    // A directory is iterated in no particular order. The set sorts the names, and since they all
    // have eight digits the epochs come out ascending, which callers rely on when they compare
    // lists or take the last one.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(directory))) {
        if (entry.path().filename() != "run.log") names.insert(entry.path().filename().string());
    }
    std::vector<long> epochs;
    const std::regex pair_name("([0-9]{8})\\.vec");
    for (const std::string& name : names) {
        std::smatch match;
        if (std::regex_match(name, match, pair_name)) {
            // This catches a .vec without its .wt; the count after the loop catches the reverse.
            // With 00000000.vec, 00000000.wt and 00000003.wt there is one epoch but three names,
            // and 2 is not 3.
            EXPECT_EQ(1u, names.count(match[1].str() + ".wt")) << name;
            epochs.push_back(std::stol(match[1]));
        } else {
            EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{8}\\.wt"))) << name;
        }
    }
    EXPECT_EQ(2 * epochs.size(), names.size()) << directory;
    return epochs;
}

// The snapshot of `epoch` in `directory`, as a file name in `dir`.
std::string snapshot(const std::string& directory, long epoch, const char* extension) {
    // Room for eight digits and the closing zero, with some to spare: epoch 3 becomes 00000003.
    char name[16];
    std::snprintf(name, sizeof name, "%08ld", epoch);
    return directory + "/" + name + extension;
}

// Runs symprop again with `arguments` but -m `epoch` and -z, and compares its
// result files (under `base`) with the snapshot of that epoch.
void expect_snapshot_is_run_stopped_at(const TempDir& dir, std::vector<std::string> arguments,
                                       long epoch, const std::string& directory,
                                       const std::string& base) {
    // The list is a copy, so the caller can pass the same arguments for the next epoch. They must
    // not hold -m yet, because it is added here.
    arguments.insert(arguments.end(), {"-m", std::to_string(epoch), "-z"});
    const Outcome stopped = symprop(arguments, dir.path());
    // A failed assertion leaves only this helper, not the test that called it. The run takes the
    // next free base, so `base` has to be the name that is next in turn when the call is made.
    ASSERT_EQ(0, stopped.status) << stopped.err;
    EXPECT_EQ(dir.read(base + ".wt"), dir.read(snapshot(directory, epoch, ".wt"))) << epoch;
    EXPECT_EQ(dir.read(base + ".vec"), dir.read(snapshot(directory, epoch, ".vec"))) << epoch;
}

}  // namespace

TEST(Snapshots, EachEqualsTheResultSetOfTheSameRunStoppedAtItsEpoch) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Only what all the runs of this test share. The epoch limit is left out because each run gets
    // its own, and the reruns below get neither -s nor -u, so those options must not influence the
    // training.
    const std::vector<std::string> run = {"-p", "zinnen.txt", "-q", "0", "-S", "7"};
    std::vector<std::string> with_u = run;
    with_u.insert(with_u.end(), {"-m", "10", "-s", "5", "-u", "3"});
    const Outcome snapshotted = symprop(with_u, dir.path());
    ASSERT_EQ(0, snapshotted.status) << snapshotted.err;
    EXPECT_EQ("", snapshotted.err);
    // Snapshots come at epoch 0 and at every multiple of 3. The last epoch, 10, is no multiple, so
    // it has none and the final set exists only as zinne000.wt and zinne000.vec.
    EXPECT_EQ((std::vector<long>{0, 3, 6, 9}), snapshot_epochs(dir, "zinne000"));
    const std::string header =
        "# symprop -p zinnen.txt -q 0 -S 7 -m 10 -s 5 -u 3\n# 10 epochs\n"
        "# begintoestand 7\n# 4 tussenstanden in zinne000\n";
    // A find that returns 0 means the log starts with this text. The error figures follow directly
    // in the log, whereas run.log ends after the header.
    EXPECT_EQ(0u, dir.read("zinne000.log").find(header + "Fouten over "));
    // The directory names its run itself, in the log's first lines.
    EXPECT_EQ(header, dir.read("zinne000/run.log"));

    // The same run without -u prints the same (but for the free memory and
    // the counter of the names) and saves the same set.
    std::vector<std::string> without_u = run;
    without_u.insert(without_u.end(), {"-m", "10", "-s", "5"});
    const Outcome plain = symprop(without_u, dir.path());
    ASSERT_EQ(0, plain.status) << plain.err;
    // Blanks out the two things that may differ between the runs: the amount of free memory, and
    // the base, which is zinne000 for the first run and zinne001 for the second.
    const auto comparable = [](const std::string& out) {
        return std::regex_replace(std::regex_replace(out, std::regex("Vrij geheugen: [0-9]+"), ""),
                                  std::regex("zinne00[01]"), "zinne00N");
    };
    EXPECT_EQ(comparable(plain.out), comparable(snapshotted.out));
    EXPECT_NE(std::string::npos, snapshotted.out.find("Resultaten bewaard in zinne000.log\n"));
    EXPECT_EQ(dir.read("zinne001.wt"), dir.read("zinne000.wt"));
    EXPECT_EQ(dir.read("zinne001.vec"), dir.read("zinne000.vec"));
    EXPECT_EQ(std::string::npos, dir.read("zinne001.log").find("tussenstanden"));

    // Bases 000 and 001 are taken by the two runs above, so the reruns get zinne002 to zinne005 in
    // the order of this loop. Another run placed in between would shift the names.
    int base = 2;
    for (const long epoch : {0L, 3L, 6L, 9L})
        expect_snapshot_is_run_stopped_at(dir, run, epoch, "zinne000",
                                          "zinne00" + std::to_string(base++));
    // The snapshots differ from each other: the comparisons can fail.
    EXPECT_NE(dir.read("zinne000/00000003.wt"), dir.read("zinne000/00000006.wt"));
    EXPECT_NE(dir.read("zinne000/00000003.vec"), dir.read("zinne000/00000006.vec"));

    // A run that stops because it learned everything: its last boundary has
    // a snapshot too, the final set.
    dir.write("zin.txt", "de jongen eet / jongen eet\nhet meisje slaapt / meisje slaapt\n");
    // No -m here: the run has to stop by itself on reaching the -q value, at an epoch the test
    // can't know beforehand.
    const Outcome learned =
        symprop({"-p", "zin.txt", "-q", "0.2", "-S", "3", "-u", "1", "-z"}, dir.path());
    ASSERT_EQ(0, learned.status) << learned.err;
    const std::vector<long> epochs = snapshot_epochs(dir, "zin_t000");
    long last = -1;
    // The epoch count is read from the log. The result is 1 only if the text before the number
    // matches as well, so this also checks the recorded command line.
    ASSERT_EQ(1, std::sscanf(dir.read("zin_t000.log").c_str(),
                             "# symprop -p zin.txt -q 0.2 -S 3 -u 1 -z\n# %ld epochs", &last));
    EXPECT_GT(last, 1);
    EXPECT_LT(last, 10000);
    // With -u 1 every epoch has a snapshot, and so has the start: a run of 12 epochs leaves 13,
    // numbered 0 to 12.
    EXPECT_EQ(static_cast<std::size_t>(last + 1), epochs.size());
    EXPECT_EQ(last, epochs.back());
    EXPECT_EQ(dir.read("zin_t000.wt"), dir.read(snapshot("zin_t000", last, ".wt")));
    EXPECT_EQ(dir.read("zin_t000.vec"), dir.read(snapshot("zin_t000", last, ".vec")));
}

TEST(Snapshots, AnInterruptedRunKeepsItsSnapshotsAndSavesItsSetUnderTheSameBase) {
    TempDir dir;
    dir.write("lang.txt", long_corpus());
    const std::vector<std::string> run = {"-p", "lang.txt", "-q", "0", "-S", "5"};
    std::vector<std::string> arguments = run;
    // So many epochs that the interrupt should arrive during training; the check that fewer than
    // 30000 were done confirms that it did.
    arguments.insert(arguments.end(), {"-m", "30000", "-s", "1000", "-u", "10"});
    const Started started = start_program_at(SYMPROP_BINARY, arguments, dir.path());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the third snapshot, so that epoch 20 is certain to be there for the comparison at
    // the end. The deadline keeps a program that never writes it from hanging the test; the checks
    // below then fail.
    while (!dir.exists("lang_000/00000020.vec") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(started.pid, SIGINT);
    const Outcome outcome = finish(started);
    // The usual status for a program ended by a signal: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(130, outcome.status) << outcome.err;
    EXPECT_EQ("Onderbroken door signaal 2; de resultaten zijn bewaard.\n", outcome.err);
    EXPECT_NE(std::string::npos, outcome.out.find("Resultaten bewaard in lang_000.log\n"));
    // The whole directory is compared, so a leftover temporary file or a second base would show up
    // too.
    EXPECT_EQ((std::set<std::string>{"lang.txt", "lang_000", "lang_000.wt", "lang_000.vec",
                                     "lang_000.log"}),
              dir.entries());

    // A snapshot at every tenth boundary up to the epoch it was stopped in
    // (or at, when the interrupt came while a snapshot was written).
    long epochs = -1, snapshots = -1;
    ASSERT_EQ(2, std::sscanf(dir.read("lang_000.log").c_str(),
                             "# symprop -p lang.txt -q 0 -S 5 -m 30000 -s 1000 -u 10\n"
                             "# %ld epochs\n# begintoestand 5\n# %ld tussenstanden in lang_000\n",
                             &epochs, &snapshots))
        << dir.read("lang_000.log");
    EXPECT_LT(epochs, 30000);
    // Integer division counts the boundaries passed, and one is added for epoch 0. Stopped in
    // epoch 47, the run has 47 / 10 + 1 = 5 snapshots: 0, 10, 20, 30 and 40.
    EXPECT_EQ(epochs / 10 + 1, snapshots);
    const std::vector<long> written = snapshot_epochs(dir, "lang_000");
    ASSERT_EQ(static_cast<std::size_t>(snapshots), written.size());
    for (std::size_t n = 0; n < written.size(); ++n)
        EXPECT_EQ(static_cast<long>(10 * n), written[n]);

    const char* const bases[] = {"lang_001", "lang_002", "lang_003"};
    // The start, the snapshot that was waited for and the last one before the interrupt. The last
    // may be 20 again, which only repeats a comparison.
    const long epochs_stopped_at[] = {0L, 20L, written.back()};
    for (int k = 0; k < 3; ++k)
        expect_snapshot_is_run_stopped_at(dir, run, epochs_stopped_at[k], "lang_000", bases[k]);
}

TEST(Snapshots, ARunThatFailsBeforeItsFirstEpochRemovesItsDirectory) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    const Outcome outcome = run_program_at(
        SYMPROP_BINARY, {"-p", "zinnen.txt", "-m", "3", "-u", "1", "-z"}, dir.path(), {}, [] {
            // Writes fail with EFBIG rather than ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            // Ignored signals and resource limits both survive an exec, so what is set here holds
            // in the program itself. No file may grow beyond 4096 bytes, and the weights of epoch
            // 0 already need more.
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(
        "\nError symprop: Kan bestand zinne000/00000000.wt niet schrijven: File too large\n\n",
        outcome.err);
    // Only the corpus is left: the claimed directory has gone, together with whatever part of the
    // snapshot was written in it.
    EXPECT_EQ(std::set<std::string>{"zinnen.txt"}, dir.entries());
}

TEST(Snapshots, ADirectoryTakesItsBaseForEveryRun) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    std::filesystem::create_directory(dir.path("zinne000"));  // another run's, still training
    // An empty directory is enough to make zinne000 taken, even for a run without -u, which
    // therefore saves its set as zinne001. The next run, with -u, has to go on to zinne002.
    ASSERT_EQ(0, symprop({"-p", "zinnen.txt", "-m", "1", "-z"}, dir.path()).status);
    const Outcome claimed = symprop({"-p", "zinnen.txt", "-m", "1", "-u", "1"}, dir.path());
    ASSERT_EQ(0, claimed.status) << claimed.err;
    EXPECT_NE(std::string::npos, claimed.out.find("Gewichten bewaard in zinne002.wt\n"));
    EXPECT_EQ((std::set<std::string>{"zinnen.txt", "zinne000", "zinne001.wt", "zinne001.vec",
                                     "zinne001.log", "zinne002", "zinne002.wt", "zinne002.vec",
                                     "zinne002.log"}),
              dir.entries());
    // The other run's directory must stay as it was, with no file added to it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("zinne000")));
    // Epoch 1 is both the last epoch and a boundary of -u 1, so it has a snapshot besides the
    // final set.
    EXPECT_EQ((std::vector<long>{0, 1}), snapshot_epochs(dir, "zinne002"));
    EXPECT_NE(std::string::npos,
              dir.read("zinne002.log").find("\n# 2 tussenstanden in zinne002\n"));
}

TEST(Snapshots, RunsWithAndWithoutUStartedTogetherEachKeepACompleteSet) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Run n has vector length n + 1 and n + 2 hidden units, so each of its
    // files tells which run wrote it; every other run is given -u.
    const int runs = 16;
    std::vector<Started> started;
    for (int n = 0; n < runs; ++n) {
        std::vector<std::string> arguments = {
            "-p", "zinnen.txt",         "-m", "2", "-z", "-v", std::to_string(n + 1),
            "-h", std::to_string(n + 2)};
        if (n % 2 == 1) arguments.insert(arguments.end(), {"-u", "1"});
        // All the runs are started before any is waited for, so that they compete for the same
        // bases. Finishing each one inside this loop would make them take turns and test nothing.
        started.push_back(start_program_at(SYMPROP_BINARY, arguments, dir.path()));
    }
    for (const Started& run : started) {
        const Outcome outcome = finish(run);
        EXPECT_EQ(0, outcome.status) << outcome.err;
    }
    // A set and a claim that met at one base may both have moved on, so the
    // bases need not be the first sixteen.
    std::vector<std::string> bases;
    // The bases are found from the logs, since it isn't known beforehand which run gets which
    // number.
    for (const std::string& name : dir.entries()) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".log")
            bases.push_back(name.substr(0, name.size() - 4));
    }
    ASSERT_EQ(static_cast<std::size_t>(runs), bases.size());
    std::set<std::string> expected{"zinnen.txt"};
    std::set<int> lengths;
    for (const std::string& base : bases) {
        for (const char* extension : {".wt", ".vec", ".log"})
            expected.insert(base + extension);
        const std::string log = dir.read(base + ".log");
        int length = 0, hidden = 0;
        // The log tells which run owns this base. Its vector length and hidden units then predict
        // what the other files must contain, so a set mixed from two runs is noticed.
        ASSERT_EQ(2, std::sscanf(log.c_str(), "# symprop -p zinnen.txt -m 2 -z -v %d -h %d",
                                 &length, &hidden))
            << base << ": " << log;
        lengths.insert(length);
        char header[64];
        // The expected sizes follow from the options: run 2 has length 3 and 4 hidden units, so
        // its weights file must begin with the sizes 15, 4 and 9.
        std::snprintf(header, sizeof header, "# Net :\n %d %d %d\n", 5 * length, hidden,
                      3 * length);
        EXPECT_EQ(0u, dir.read(base + ".wt").find(header)) << base;
        EXPECT_EQ(0u, dir.read(base + ".vec").find(std::to_string(length) + "\n!NILL\n")) << base;
        const bool snapshotted = length % 2 == 0;  // run n = length - 1 is odd
        EXPECT_EQ(snapshotted, log.find(" -u 1\n# 2 epochs\n") != std::string::npos) << base;
        // No directory is added to the expected names for a run without -u, so one that was
        // claimed and left behind makes the last comparison fail.
        if (!snapshotted) continue;
        // The snapshots beside the set are the same run's.
        expected.insert(base);
        EXPECT_NE(std::string::npos, log.find("\n# 3 tussenstanden in " + base + "\n")) << log;
        EXPECT_EQ((std::vector<long>{0, 1, 2}), snapshot_epochs(dir, base));
        for (const long epoch : {0L, 1L, 2L}) {
            EXPECT_EQ(0u, dir.read(snapshot(base, epoch, ".wt")).find(header)) << base;
            EXPECT_EQ(
                0u,
                dir.read(snapshot(base, epoch, ".vec")).find(std::to_string(length) + "\n!NILL\n"))
                << base;
        }
        // The last epoch, 2, is also a boundary of -u 1, so its snapshot must equal the final
        // weights.
        EXPECT_EQ(dir.read(base + ".wt"), dir.read(snapshot(base, 2, ".wt")));
    }
    EXPECT_EQ(static_cast<std::size_t>(runs), lengths.size());  // every run is there once
    EXPECT_EQ(expected, dir.entries());
}

TEST(Snapshots, AnotherWriterTakingTheBaseDuringTrainingMovesTheDirectoryWithTheSet) {
    TempDir dir;
    dir.write("lang.txt", long_corpus());
    const Started started = start_program_at(
        SYMPROP_BINARY, {"-p", "lang.txt", "-q", "0", "-S", "5", "-m", "30000", "-u", "10", "-z"},
        dir.path());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The first files of the other writer may only come once the program has its directory.
    // Written earlier, they would just make it choose another base at the start.
    while (!dir.exists("lang_000/00000010.vec") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A program that knows nothing of the directory (an older symprop, a
    // copy) sets another run's files under the claimed base.
    const std::string foreign_log =
        "# symprop -p lang.txt -S 99\n# 3 epochs\n# begintoestand 99\nFouten over 1 patronen\n";
    // There is no .vec among the foreign files: a partly occupied base must already be enough to
    // make the program move its complete set elsewhere.
    dir.write("lang_000.wt", "van een ander");
    dir.write("lang_000.log", foreign_log);
    kill(started.pid, SIGINT);
    const Outcome outcome = finish(started);
    ASSERT_EQ(130, outcome.status) << outcome.err;
    // lang_000 is no longer there as a directory: it has moved to lang_001 along with the set,
    // while the foreign files keep their place.
    EXPECT_EQ((std::set<std::string>{"lang.txt", "lang_000.wt", "lang_000.log", "lang_001",
                                     "lang_001.wt", "lang_001.vec", "lang_001.log"}),
              dir.entries());
    EXPECT_EQ("van een ander", dir.read("lang_000.wt"));
    EXPECT_EQ(foreign_log, dir.read("lang_000.log"));
    long epochs = -1, snapshots = -1;
    // The run.log inside must mention lang_001, so it has to be brought up to date when the
    // directory moves and not merely carried along.
    ASSERT_EQ(2, std::sscanf(dir.read("lang_001/run.log").c_str(),
                             "# symprop -p lang.txt -q 0 -S 5 -m 30000 -u 10 -z\n"
                             "# %ld epochs\n# begintoestand 5\n# %ld tussenstanden in lang_001\n",
                             &epochs, &snapshots))
        << dir.read("lang_001/run.log");
    // The result log starts with exactly the text of run.log, so both give the same base, epochs
    // and number of snapshots.
    EXPECT_EQ(0u, dir.read("lang_001.log").find(dir.read("lang_001/run.log") + "Fouten over "));
    EXPECT_EQ(static_cast<std::size_t>(snapshots), snapshot_epochs(dir, "lang_001").size());

    // The analyser names the snapshots by the run that wrote them, whatever
    // log stands beside their directory.
    std::filesystem::rename(dir.path("lang_001"), dir.path("lang_000"));
    const Outcome tested = analyse({"-t", "-p", "lang.txt", "-u", "lang_000"}, dir.path());
    ASSERT_EQ(0, tested.status) << tested.err;
    EXPECT_EQ(0u, tested.out.find("Run lang_000 (begintoestand 5): " + std::to_string(snapshots) +
                                  " tussenstanden in lang_000\n"))
        << tested.out;
}

TEST(Snapshots, ARunNamedTwiceIsRefusedByEveryJobOverSeveralRuns) {
    TempDir dir;
    dir.write("zinnen.txt", corpus);
    // Leaves both a result set and a snapshot directory called zinne000, so the cases below can
    // name the run by its files or by its directory.
    ASSERT_EQ(
        0, symprop({"-p", "zinnen.txt", "-m", "2", "-u", "1", "-S", "4", "-z"}, dir.path()).status);
    // The same run is given twice, mostly in two spellings: with ./ in front or with a slash at
    // the end. Comparing the arguments as plain text would miss those. The message must repeat
    // each name as it was typed.
    const struct {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"-c", "-l", "zinne000.vec", "-l", "./zinne000.vec"}, "zinne000.vec en ./zinne000.vec"},
        {{"-j", "-l", "zinne000.vec", "-l", "./zinne000.vec"}, "zinne000.vec en ./zinne000.vec"},
        {{"-t", "-p", "zinnen.txt", "-w", "zinne000.wt", "-l", "zinne000.vec", "-w", "zinne000.wt",
          "-l", "zinne000.vec"},
         "-w zinne000.wt -l zinne000.vec en -w zinne000.wt -l zinne000.vec"},
        {{"-t", "-p", "zinnen.txt", "-u", "zinne000", "-u", "zinne000/"}, "zinne000 en zinne000/"},
        {{"-j", "-u", "zinne000", "-u", "zinne000/"}, "zinne000 en zinne000/"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = analyse(c.arguments, dir.path());
        EXPECT_EQ(1, outcome.status) << c.named;
        // Nothing may be printed before the refusal, so the check has to come ahead of any
        // results.
        EXPECT_EQ("", outcome.out) << c.named;
        EXPECT_EQ(std::string("\nError symprop-analyse: Dezelfde run twee keer opgegeven: ") +
                      c.named + "\n\n",
                  outcome.err);
    }
}
