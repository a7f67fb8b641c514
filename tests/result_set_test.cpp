#include "data/result_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "base/interrupts.h"
#include "support/capture.h"
#include "support/small_run.h"

namespace {

// A finished run over `patterns` whose error table holds `errors` row by row.
RunState finished(const TempDir& dir, const std::string& patterns, long vector_length,
                  std::vector<float> errors) {
    RunState run = small_run(dir, patterns, vector_length, 2);
    run.epoch = 7;
    run.starting_state = 4294967295u;
    run.patterns.error_table.cells = std::move(errors);
    return run;
}

std::string log_of(const RunState& run) {
    TempDir out;
    char program[] = "./build/symprop", p[] = "-p", file[] = "x.pat", m[] = "-m", seven[] = "7";
    char* argv[] = {program, p, file, m, seven, nullptr};
    const Outcome outcome = run_captured([&] {
        OutputFile log(out.path("x.log"));
        write_log(log, results_of(run, 5, argv));
        log.close();
    });
    EXPECT_EQ("", outcome.err);
    return out.read("x.log");
}

}  // namespace

TEST(ResultSet, TheStemTakesEightCharactersOfTheFileNameAndKeepsTheDirectory) {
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
    EXPECT_EQ(dir.path("zinne000"), choose_result_base(pattern_file));
    dir.write("zinne000.wt", "");
    EXPECT_EQ(dir.path("zinne001"), choose_result_base(pattern_file));
    dir.write("zinne001.log", "");
    ASSERT_EQ(0, symlink("nergens", dir.path("zinne002.vec").c_str()));  // dangling
    std::filesystem::create_directory(dir.path("zinne003.wt"));
    EXPECT_EQ(dir.path("zinne004"), choose_result_base(pattern_file));
    EXPECT_EQ(dir.path("data/set1_000"), choose_result_base(dir.path("data/set1.pat")));

    for (int n = 0; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ab000%03i.vec", n);
        dir.write(name, "");
    }
    const std::string taken = dir.path("ab");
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

    const Outcome unmade = run_captured([] { claim_result_base("/proc/self/fd/x"); });
    EXPECT_EQ(1, unmade.status);
    EXPECT_EQ(0u, unmade.err.find("\nError symprop: Kan map /proc/self/fd/x0000000 niet maken: "))
        << unmade.err;
}

TEST(ResultLog, SummarisesTheErrorTable) {
    TempDir dir;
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
    EXPECT_EQ("# symprop\n# -1 epochs\n", dir.read("zinne000.log").substr(0, 22));

    run.settings.no_save = true;
    const Outcome none = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ("", none.out);
    EXPECT_FALSE(dir.exists("zinne001.wt"));
}

TEST(SaveResults, ARunGivenUSavesUnderTheBaseItClaimedUnlessAnotherProgramTookIt) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    run.settings.pattern_file = dir.path("zinnen.txt");
    run.claimed_base = dir.path("zinne001");
    std::filesystem::create_directory(*run.claimed_base);
    char program[] = "symprop";
    char* argv[] = {program, nullptr};
    const Outcome own = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ(0, own.status) << own.err;
    EXPECT_EQ((std::set<std::string>{"patterns.txt", "zinne001", "zinne001.wt", "zinne001.vec",
                                     "zinne001.log"}),
              dir.entries());

    // Its files taken by a program that knows nothing of the directory: the
    // set goes to the next free base, and its log still names the snapshots.
    run.claimed_base = dir.path("zinne002");
    std::filesystem::create_directory(*run.claimed_base);
    dir.write("zinne002.vec", "van een ander");
    const Outcome moved = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ(0, moved.status) << moved.err;
    EXPECT_EQ("van een ander", dir.read("zinne002.vec"));
    EXPECT_FALSE(dir.exists("zinne002.wt"));
    EXPECT_NE(std::string::npos,
              dir.read("zinne003.log").find("# 0 tussenstanden in " + dir.path("zinne002") + "\n"));
    EXPECT_TRUE(dir.exists("zinne003.vec"));
}

TEST(SaveResults, AResultFileThatCannotBeCreatedEndsTheRun) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    run.settings.pattern_file = "/nonexistent/x";
    char program[] = "symprop";
    char* argv[] = {program, nullptr};
    const Outcome outcome = run_captured([&] { save_results(run, 1, argv); });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Kan bestand /nonexistent/x0000000.wt niet schrijven: No such file or directory"),
              outcome.err);
}

TEST(SaveResults, AnInterruptDuringTheSaveLeavesNothingBehind) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);
    run.settings.pattern_file = dir.path("zinnen.txt");
    char program[] = "symprop";
    char* argv[] = {program, nullptr};
    const Outcome outcome = run_captured([&] {
        catch_interrupts();
        // The signal waits, as it would have if it had come during the save.
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        raise(SIGTERM);
        save_results(run, 1, argv);
    });
    EXPECT_EQ(128 + SIGTERM, outcome.status);
    EXPECT_EQ("Onderbroken door signaal 15; er zijn geen resultaten bewaard.\n", outcome.err);
    EXPECT_EQ("", outcome.out);
    // Only the pattern file the run read.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));
}
