// Which set of a seed counts when a study holds several: the one whose run
// was not stopped, else the last given; other seeds and settings untouched.
#include "analyse/jobs/one_set_per_seed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

// A log of `command` that trained `epochs` epochs and left `above` errors
// above the tolerance.
std::string log_text(const std::string& command, long epochs, long above) {
    return "# symprop " + command + "\n# " + std::to_string(epochs) +
           " epochs\n# begintoestand " + command.substr(command.rfind(' ') + 1) +
           "\nFouten over 3 patronen * 6 uitvoercellen:\n  Totaal:                   1\n"
           "  Gemiddeld:                0.05\n  Standaarddeviatie s(n-1): 0.01\n"
           "  Aantal groter dan 0.05:   " +
           std::to_string(above) + "\n";
}

// sets_counted_once() in a child process: the positions counted on standard
// output, the notices on standard error.
Outcome counted_once(const std::vector<GivenSet>& sets) {
    return run_captured([&] {
        for (const std::size_t position : sets_counted_once(sets))
            std::printf("%zu ", position);
    });
}

}  // namespace

TEST(OneSetPerSeed, TheSetThatFinishedOrElseTheLastCountsAndEachLeftOutIsNamed) {
    TempDir dir;
    const struct {
        const char* base;
        std::string log;  // empty: no log
    } given[] = {
        // Seed 3: stopped by a signal at epoch 500, then finished.
        {"rolle000", log_text("-p rollen.pat -m 2000 -S 3", 500, 7)},
        {"rolle001", log_text("-p rollen.pat -m 2000 -S 1", 2000, 0)},
        {"rolle002", log_text("-p rollen.pat -m 2000 -s 10 -S 3", 2000, 2)},
        // Seed 3 with other settings is another run.
        {"rolle003", log_text("-p rollen.pat -m 2000 -h 16 -S 3", 700, 4)},
        // Seed 1 again, both finished: the last counts.
        {"rolle004", log_text("-p rollen.pat -m 2000 -S 1", 2000, 0)},
        {"rolle005", ""},
        // Seed 9 twice, both stopped: the last counts.
        {"rolle006", log_text("-p rollen.pat -m 2000 -S 9", 10, 3)},
        {"rolle007", log_text("-p rollen.pat -m 2000 -S 9", 20, 3)},
    };
    std::vector<GivenSet> sets;
    for (const auto& g : given) {
        if (!g.log.empty()) dir.write(std::string(g.base) + ".log", g.log);
        sets.push_back({g.base, dir.path(std::string(g.base) + ".log")});
    }
    const Outcome outcome = counted_once(sets);
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("2 3 4 5 7 ", outcome.out);
    EXPECT_EQ("rolle000 weggelaten: dezelfde run (begintoestand 3) als rolle002\n"
              "rolle001 weggelaten: dezelfde run (begintoestand 1) als rolle004\n"
              "rolle006 weggelaten: dezelfde run (begintoestand 9) als rolle007\n",
              outcome.err);
}

TEST(OneSetPerSeed, ACaptureTellsAStoppedRunThatTheLogCannot) {
    TempDir dir;
    // Both within the tolerance below -m: only the capture shows that the
    // later one was stopped.
    dir.write("a.log", log_text("-p x.pat -m 50 -S 4", 30, 0));
    dir.write("b.log", log_text("-p x.pat -m 50 -S 4", 31, 0));
    CapturedRun finished{"a.log", true, std::nullopt};
    CapturedRun stopped{"b.log", false, 15};
    const std::vector<GivenSet> sets = {{"a", dir.path("a.log"), &finished},
                                        {"b", dir.path("b.log"), &stopped}};
    const Outcome outcome = counted_once(sets);
    EXPECT_EQ("0 ", outcome.out);
    EXPECT_EQ("b weggelaten: dezelfde run (begintoestand 4) als a\n", outcome.err);
}
