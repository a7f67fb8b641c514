/*
 * Checks how the results of a run are named, what its log says, and that weights, vectors and log
 * are saved as one set. A test builds a RunState with small_run, turns it into results with
 * results_of and lets write_log or save_results work on it inside run_captured; afterwards it
 * compares the exit status, the output and the names left in a temporary directory. Tests that
 * need trouble during a save hand save_results their own FileCalls, through which its file
 * operations pass, so that a call can fail or a signal can arrive at a chosen moment.
 */
#include "data/result_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/interrupts.h"
#include "support/capture.h"
#include "support/failing_calls.h"
#include "support/small_run.h"

namespace {

// A finished run over `patterns` whose error table holds `errors` row by row.
RunState finished(const TempDir& dir, const std::string& patterns, long vector_length,
                  std::vector<float> errors) {
    // The errors replace the table as they stand, so their number must be patterns times output
    // cells: "a / b c\nb / c\n" with vectors of length 1 has 2 patterns of 2 cells and needs 4
    // values.
    RunState run = small_run(dir, patterns, vector_length, 2);
    run.epoch = 7;
    // The largest 32-bit value: the log has to print it unsigned, not as -1.
    run.starting_state = 4294967295u;
    run.patterns.error_table.cells = std::move(errors);
    return run;
}

std::string log_of(const RunState& run) {
    TempDir out;
    // The log is expected to name the program without its directory, as symprop, followed by the
    // arguments as given. The null pointer ends the list and is not counted in the 5.
    char program[] = "./build/symprop", p[] = "-p", file[] = "x.pat", m[] = "-m", seven[] = "7";
    char* argv[] = {program, p, file, m, seven, nullptr};
    const Outcome outcome = run_captured([&] {
        // The log is closed before the captured call returns, so that the whole text is in the
        // file when it is read back below.
        OutputFile log(out.path("x.log"));
        write_log(log, results_of(run, 5, argv));
        log.close();
    });
    EXPECT_EQ("", outcome.err);
    return out.read("x.log");
}

}  // namespace

TEST(ResultSet, TheStemTakesEightCharactersOfTheFileNameAndKeepsTheDirectory) {
    // The stem is exactly eight characters: dots in the file name become underscores, a longer
    // name is cut and a shorter one is filled up with zeros, so a.b.c gives a_b_c000. The
    // directory part keeps its dots, as d.x/ shows.
    const struct {
        const char* pattern_file;
        const char* stem;
    } cases[] = {
        {"zinnen.txt", "zinnen_t"},
        {"C:\\DATA\\zinnen.txt", "C:\\DATA\\zinnen_t"},
        {"a.b.c", "a_b_c000"},
        {"ab", "ab000000"},
        {"data/set1.pat", "data/set1_pat"},
        {"..\\data\\set1.pat", "..\\data\\set1_pat"},
        {"d.x/langenaam", "d.x/langenaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stem, result_stem(c.pattern_file)) << c.pattern_file;
}

TEST(ResultSet, TheCounterSkipsEveryNameOfWhichAnyFileExists) {
    TempDir dir;
    const std::string pattern_file = dir.path("zinnen.txt");
    // The counter takes the place of the last three characters of the stem: zinnen_t becomes
    // zinne000.
    EXPECT_EQ(dir.path("zinne000"), choose_result_base(pattern_file));
    dir.write("zinne000.wt", "");
    EXPECT_EQ(dir.path("zinne001"), choose_result_base(pattern_file));
    dir.write("zinne001.log", "");
    // A link to nowhere still occupies its name, although a test that follows links would find no
    // file there. The directory made next, named like a weights file, has to count as taken too.
    ASSERT_EQ(0, symlink("nergens", dir.path("zinne002.vec").c_str()));  // dangling
    std::filesystem::create_directory(dir.path("zinne003.wt"));
    EXPECT_EQ(dir.path("zinne004"), choose_result_base(pattern_file));
    // The directory data has not been made here; a missing directory leaves every name in it free,
    // and the counter starts at 000.
    EXPECT_EQ(dir.path("data/set1_000"), choose_result_base(dir.path("data/set1.pat")));

    // One file for each value of the three-digit counter, 000 to 999, uses up all names of the
    // stem ab000000.
    for (int n = 0; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ab000%03i.vec", n);
        dir.write(name, "");
    }
    const std::string taken = dir.path("ab");
    // With no name left the call ends the process with a report, hence the captured run.
    const Outcome outcome = run_captured([&] { choose_result_base(taken); });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Geen vrije naam voor de resultaten van " + taken), outcome.err);
}

TEST(ResultSet, ADirectoryNamedLikeTheBaseTakesItAndARunGivenUClaimsOneSo) {
    TempDir dir;
    const std::string pattern_file = dir.path("zinnen.txt");
    std::filesystem::create_directory(dir.path("zinne000"));  // another run's claim
    EXPECT_EQ(dir.path("zinne001"), choose_result_base(pattern_file));
    dir.write("zinne001.log", "");
    // The first claim makes the directory zinne002, and that directory is what pushes the second
    // claim on to zinne003 and the choice after it to zinne004. Claims by runs that start together
    // are kept apart in the same way.
    const Outcome outcome = run_captured([&] {
        std::printf("%s|", claim_result_base(pattern_file).c_str());
        std::printf("%s|", claim_result_base(pattern_file).c_str());
        std::printf("%s", choose_result_base(pattern_file).c_str());
    });
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ(dir.path("zinne002") + "|" + dir.path("zinne003") + "|" + dir.path("zinne004"),
              outcome.out);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("zinne002")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("zinne003")));

    // No directory can be made under /proc/self/fd. Only the start of the report is compared,
    // since the reason after the colon is left to the system.
    const Outcome unmade = run_captured([] { claim_result_base("/proc/self/fd/x"); });
    EXPECT_EQ(1, unmade.status);
    EXPECT_EQ(0u, unmade.err.find("\nError symprop: Kan map /proc/self/fd/x0000000 niet maken: "))
        << unmade.err;
}

TEST(ResultLog, SummarisesTheErrorTable) {
    TempDir dir;
    // Total 2 over 4 errors gives the mean 0.5. The squared deviations 0.0625, 0.0625, 0 and 0 add
    // up to 0.125; divided by 3 that is 0.041667, with the root 0.204124. All four errors exceed
    // 0.05.
    EXPECT_EQ(
        "# symprop -p x.pat -m 7\n"
        "# 7 epochs\n"
        "# begintoestand 4294967295\n"
        "Fouten over 2 patronen * 2 uitvoercellen:\n"
        "  Totaal:                   2\n"
        "  Gemiddeld:                0.5\n"
        "  Standaarddeviatie s(n-1): 0.204124\n"
        "  Aantal groter dan 0.05:   4\n",
        log_of(finished(dir, "a / b c\nb / c\n", 1, {0.25f, 0.75f, 0.5f, 0.5f})));
    // Two errors leave a divisor of 1: both lie 0.390625 from the mean, and the root of twice its
    // square is 0.552427. With one output cell the heading uses the singular uitvoercel.
    EXPECT_EQ(
        "# symprop -p x.pat -m 7\n"
        "# 7 epochs\n"
        "# begintoestand 4294967295\n"
        "Fouten over 2 patronen * 1 uitvoercel:\n"
        "  Totaal:                   0.78125\n"
        "  Gemiddeld:                0.390625\n"
        "  Standaarddeviatie s(n-1): 0.552427\n"
        "  Aantal groter dan 0.05:   1\n",
        log_of(finished(dir, "a / b\nb / c\n", 1, {0.78125f, 0.0f})));
    // A run given -u names its snapshots after the starting state.
    RunState snapshotted = finished(dir, "a / b\n", 1, {0.125f});
    snapshotted.claimed_base = "data/x0000000";
    snapshotted.snapshots = 3;
    EXPECT_EQ(0u, log_of(snapshotted)
                      .find("# symprop -p x.pat -m 7\n# 7 epochs\n# begintoestand 4294967295\n"
                            "# 3 tussenstanden in data/x0000000\nFouten over 1 patronen * 1 "
                            "uitvoercel:\n"));
    // A single error has no spread.
    const std::string single = log_of(finished(dir, "a / b\n", 1, {0.125f}));
    // With one error n - 1 is 0; the log must show 0 here and not the outcome of dividing zero by
    // zero.
    EXPECT_NE(std::string::npos, single.find("Standaarddeviatie s(n-1): 0\n"));
}

TEST(SaveResults, WritesWeightsVectorsAndLogWithNotices) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    run.settings.pattern_file = dir.path("zinnen.txt");
    run.settings.verbosity = 2;
    char program[] = "symprop";
    char* argv[] = {program, nullptr};
    const Outcome outcome = run_captured([&] { save_results(run, 1, argv); });
    const std::string base = dir.path("zinne000");
    // The notices come once the whole set is published, after the counters of
    // the log's passes.
    EXPECT_EQ("  0\r  0\rGewichten bewaard in " + base + ".wt\nVectoren bewaard in " + base +
                  ".vec\nResultaten bewaard in " + base + ".log\n",
              outcome.out);
    EXPECT_TRUE(dir.exists("zinne000.wt"));
    EXPECT_TRUE(dir.exists("zinne000.vec"));
    // The two header lines are together 22 characters long. The epoch is -1 because this run was
    // set up but not trained.
    EXPECT_EQ("# symprop\n# -1 epochs\n", dir.read("zinne000.log").substr(0, 22));

    run.settings.no_save = true;
    // zinne000 is taken by the save above, so a second set would appear as zinne001; with no_save
    // set there is neither a file nor a notice.
    const Outcome none = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ("", none.out);
    EXPECT_FALSE(dir.exists("zinne001.wt"));
}

namespace {

// Fails the renaming of one directory, as a file system might.
struct DirectoryStays : FileCalls {
    // Compared with the source path of each rename as a whole string, so it must be the full path;
    // other renames go through to the real call.
    std::string directory;
    int rename(const char* from, const char* to, unsigned int flags) override {
        if (directory == from) {
            // Fails in the manner of the system call, with -1 and the reason in errno.
            errno = EBUSY;
            return -1;
        }
        return FileCalls::rename(from, to, flags);
    }
};

}  // namespace

TEST(SaveResults, ARunGivenUKeepsItsSetAndItsSnapshotsUnderOneBase) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    run.settings.pattern_file = dir.path("zinnen.txt");
    run.starting_state = 4711;
    run.snapshots = 2;
    char program[] = "symprop";
    char* argv[] = {program, nullptr};
    // Both the log of the set and run.log in the snapshot directory must begin with these lines,
    // which differ between the cases below only in the directory they name.
    const auto header = [&](const std::string& directory) {
        return "# symprop\n# -1 epochs\n# begintoestand 4711\n# 2 tussenstanden in " +
               dir.path(directory) + "\n";
    };
    // zinne000 is free, yet the set has to land on zinne001: a claimed base is used as it is and
    // not chosen afresh.
    run.claimed_base = dir.path("zinne001");
    std::filesystem::create_directory(*run.claimed_base);
    const Outcome own = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ(0, own.status) << own.err;
    EXPECT_EQ((std::set<std::string>{"patterns.txt", "zinne001", "zinne001.wt", "zinne001.vec",
                                     "zinne001.log"}),
              dir.entries());
    // The directory names its run with the log's first lines.
    EXPECT_EQ(header("zinne001"), dir.read("zinne001/run.log"));
    // The log goes on with the error summary after the header, whereas run.log was compared whole
    // above and ends there.
    EXPECT_EQ(0u, dir.read("zinne001.log").find(header("zinne001") + "Fouten over "));

    // Its files taken by a program that knows nothing of the directory: the
    // directory moves to the next free base and the set follows it, its log
    // naming the directory's new name.
    run.claimed_base = dir.path("zinne002");
    std::filesystem::create_directory(*run.claimed_base);
    dir.write("zinne002/00000000.vec", "de eerste tussenstand");
    dir.write("zinne002.vec", "van een ander");
    // The search for another base goes upward from the claimed one: zinne000 is still free, but
    // zinne001 has a set and zinne002 a foreign file, so directory and set become zinne003.
    const Outcome moved = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ(0, moved.status) << moved.err;
    EXPECT_EQ((std::set<std::string>{"patterns.txt", "zinne001", "zinne001.wt", "zinne001.vec",
                                     "zinne001.log", "zinne002.vec", "zinne003", "zinne003.wt",
                                     "zinne003.vec", "zinne003.log"}),
              dir.entries());
    // The foreign file keeps its content, and the snapshot written before the save has moved along
    // with its directory.
    EXPECT_EQ("van een ander", dir.read("zinne002.vec"));
    EXPECT_EQ("de eerste tussenstand", dir.read("zinne003/00000000.vec"));
    EXPECT_EQ(header("zinne003"), dir.read("zinne003/run.log"));
    EXPECT_EQ(0u, dir.read("zinne003.log").find(header("zinne003") + "Fouten over "));
    // Two entries, the earlier snapshot and run.log: no temporary file stays behind in the
    // directory.
    EXPECT_EQ(2u, std::distance(std::filesystem::directory_iterator(dir.path("zinne003")),
                                std::filesystem::directory_iterator()));

    // A directory that cannot move keeps its name and says whose snapshots it
    // holds; the set goes to the next free base, its log naming the directory.
    run.claimed_base = dir.path("zinne004");
    std::filesystem::create_directory(*run.claimed_base);
    dir.write("zinne004.wt", "van een ander");
    const Outcome stays = run_captured([&] {
        // The results are passed with these calls, so that the move of zinne004 fails while the
        // other file operations work as usual.
        DirectoryStays calls;
        calls.directory = dir.path("zinne004");
        save_results(results_of(run, 1, argv), calls);
    });
    EXPECT_EQ(0, stays.status) << stays.err;
    EXPECT_EQ(header("zinne004"), dir.read("zinne004/run.log"));
    EXPECT_EQ(0u, dir.read("zinne005.log").find(header("zinne004") + "Fouten over "));
    // The set sits at zinne005 without a directory of that name; the snapshots remain in zinne004,
    // which the log points to.
    EXPECT_FALSE(dir.exists("zinne005"));
    EXPECT_TRUE(dir.exists("zinne005.vec"));
}

TEST(SaveResults, AResultFileThatCannotBeCreatedEndsTheRun) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    // In a missing directory every name looks free, so the trouble shows up only when the first
    // file, the weights, is to be created. The report names the file by its final name.
    run.settings.pattern_file = "/nonexistent/x";
    char program[] = "symprop";
    char* argv[] = {program, nullptr};
    const Outcome outcome = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Kan bestand /nonexistent/x0000000.wt niet schrijven: No such file or directory"),
              outcome.err);
}

namespace {

// Raises `signals` when the save makes its first write: as if they came while
// the set is written.
struct SignalsOnFirstWrite : FileCalls {
    std::vector<int> signals;
    bool raised = false;
    // The flag is set before the signals are raised, so later writes raise none. raise returns
    // after a handler has run, which makes the signals arrive in the listed order; if the process
    // survives them, the write itself still takes place.
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (!raised) {
            raised = true;
            for (int signal_number : signals)
                raise(signal_number);
        }
        return FileCalls::write(fd, data, size);
    }
};

}  // namespace

TEST(SaveResults, AFirstSignalDuringTheSaveLetsItFinishASecondGivesItUp) {
    const struct {
        bool signal_in_training;  // the run's first signal ended training
        std::vector<int> during_save;
        // A run that is given up exits with 128 plus the number of the signal that ended it: 128 +
        // 15 = 143 for SIGTERM, 128 + 2 = 130 for SIGINT. After SIGHUP and then SIGTERM it is the
        // second that counts.
        int status;
        const char* err;
        bool saved;
    } cases[] = {
        {false, {SIGTERM}, 0, "", true},
        {false, {SIGINT}, 0, "", true},
        {false, {SIGHUP}, 0, "", true},
        {false, {SIGHUP, SIGTERM}, 143, "Onderbroken door signaal 15; er zijn geen resultaten bewaard.\n", false},
        {false, {SIGTERM, SIGINT}, 130, "Onderbroken door signaal 2; er zijn geen resultaten bewaard.\n", false},
        {false, {SIGTERM, SIGTERM}, 143, "Onderbroken door signaal 15; er zijn geen resultaten bewaard.\n", false},
        {true, {SIGTERM}, 143, "Onderbroken door signaal 15; er zijn geen resultaten bewaard.\n", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        RunState run = small_run(dir, "a / b\n", 2, 2);
        run.settings.pattern_file = dir.path("zinnen.txt");
        run.settings.verbosity = 0;
        char program[] = "symprop";
        char* argv[] = {program, nullptr};
        const Outcome outcome = run_captured([&] {
            // The handlers must be in place before the first raise; without them SIGINT would end
            // the process at once.
            catch_interrupts();
            // This signal already counts as the first, so a single one during the save is enough
            // to give it up.
            if (c.signal_in_training) raise(SIGINT);
            SignalsOnFirstWrite calls;
            calls.signals = c.during_save;
            save_results(results_of(run, 1, argv), calls);
            // Reached only when the save returns, so empty output in the other cases shows that
            // the process ended inside it.
            std::printf("%d", interrupt_signal());
        });
        const std::string label = std::to_string(c.during_save.size()) + " " + c.err;
        EXPECT_EQ(c.status, outcome.status) << label;
        EXPECT_EQ(c.err, outcome.err) << label;
        if (c.saved) {
            // The run then says it was interrupted and its results are saved.
            EXPECT_EQ(std::to_string(c.during_save.front()), outcome.out);
            EXPECT_EQ((std::set<std::string>{"patterns.txt", "zinne000.wt", "zinne000.vec",
                                             "zinne000.log"}),
                      dir.entries());
            EXPECT_EQ(0u, dir.read("zinne000.log").find("# symprop\n"));
        } else {
            EXPECT_EQ("", outcome.out) << label;
            // Nothing of the set may be left, neither a finished file nor a temporary one.
            EXPECT_EQ(std::set<std::string>{"patterns.txt"}, dir.entries()) << label;
        }
    }
}

TEST(SaveResults, EveryFailingCallOfTheSaveLeavesTheWholeSetOrNothing) {
    const struct {
        // The first row is a file system that takes renames with flags; the next two refuse the
        // flags with different errors but have hard links; the last has neither.
        bool without_rename_flags;
        bool without_links;
        int rename_flags_error;  // NFS: EINVAL; an old kernel: ENOSYS
    } file_systems[] = {{false, false, 0}, {true, false, EINVAL}, {true, false, ENOSYS},
                        {true, true, EINVAL}};
    // A run given -u (claimed) publishes the file naming it in its snapshot
    // directory with the set.
    for (const bool claimed : {false, true}) {
        for (const auto& file_system : file_systems) {
            // Saves a fresh run in dir with call number fail_at failing; 0 lets every call
            // succeed. Patterns, settings and claim are the same each time, so that call n is the
            // same step in each repetition.
            const auto save_through = [&](const TempDir& dir, long fail_at) {
                RunState run = small_run(dir, "a / b c\nb / a\n", 2, 2);
                run.settings.pattern_file = dir.path("zinnen.txt");
                // Keeps counters and notices off standard output, which the test reads for the
                // call count or the kind of call that failed.
                run.settings.verbosity = 0;
                if (claimed) {
                    run.claimed_base = dir.path("zinne000");
                    std::filesystem::create_directory(*run.claimed_base);
                }
                char program[] = "symprop";
                char* argv[] = {program, nullptr};
                return run_captured([&] {
                    FailingCalls calls;
                    calls.without_rename_flags = file_system.without_rename_flags;
                    calls.rename_flags_error = file_system.rename_flags_error;
                    calls.without_links = file_system.without_links;
                    calls.fail_at = fail_at;
                    save_results(results_of(run, 1, argv), calls);
                    std::printf("|%ld", calls.calls);
                });
            };
            // What is there before the save: the pattern file and, for a claimed run, its
            // directory. A failed save has to return to exactly this.
            std::set<std::string> nothing{"patterns.txt"};
            if (claimed) nothing.insert("zinne000");
            std::set<std::string> whole = nothing;
            whole.insert({"zinne000.wt", "zinne000.vec", "zinne000.log"});
            TempDir clean;
            // A save without failures tells how many calls there are; substr skips the bar printed
            // before the number.
            const Outcome counted = save_through(clean, 0);
            ASSERT_EQ(0, counted.status) << counted.err;
            const long call_count = std::stol(counted.out.substr(1));
            ASSERT_EQ(whole, clean.entries());
            EXPECT_EQ(claimed, clean.exists("zinne000/run.log"));
            std::set<std::string> failed_kinds;
            // Each call fails once, in a new directory, so that nothing left by one attempt can
            // change the names or the calls of the next.
            for (long n = 1; n <= call_count; ++n) {
                TempDir dir;
                const Outcome outcome = save_through(dir, n);
                const std::string where =
                    std::to_string(claimed) + std::to_string(file_system.without_rename_flags) +
                    std::to_string(file_system.without_links) + " " +
                    std::to_string(file_system.rename_flags_error) + ", call " + std::to_string(n);
                EXPECT_EQ(1, outcome.status) << where;
                bool named = false;
                // Which file the report names depends on the call that failed, so any of the four
                // will do, with run.log inside the claimed directory. The rest of the text must
                // match in full.
                for (const char* file : {".wt", ".vec", ".log", "/run.log"}) {
                    named = named ||
                            outcome.err == report("Kan bestand " + dir.path("zinne000") + file +
                                                  " niet schrijven: Input/output error");
                }
                EXPECT_TRUE(named) << where << outcome.err;
                EXPECT_EQ(nothing, dir.entries()) << where;
                if (claimed) {
                    // The listing above shows only the top level, so a run.log left in the claimed
                    // directory has to be looked for separately.
                    EXPECT_TRUE(std::filesystem::is_empty(dir.path("zinne000"))) << where;
                }
                // After a failure the process ends before the count is printed, which leaves just
                // the name of the failed call as output.
                failed_kinds.insert(outcome.out);
            }
            std::set<std::string> kinds{"open", "write", "close"};
            // Files are published with link where renames refuse flags but hard links work, and
            // with rename otherwise, also when neither is to be had. The comparison is exact, so
            // it also proves that each kind of call was made to fail at least once.
            kinds.insert(file_system.without_rename_flags && !file_system.without_links ? "link"
                                                                                        : "rename");
            EXPECT_EQ(kinds, failed_kinds);
        }
    }
}
