#include "analyse/inputs/captured_runs.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

TEST(CapturedRuns, GiveEachRunItsLogBellAndSignal) {
    TempDir dir;
    // A run that reached its end, then one resumed from it in the same
    // capture and stopped by SIGTERM: standard output to a file is buffered,
    // so the notice on standard error comes before the names of the saved
    // files. Then a run at -V, whose progress counters overwrite the line
    // the name is printed on, and a quiet one that names nothing.
    dir.write("uitvoer.txt",
              " Eta:           0.500000\n Epoch   Totaal\n     0    12.00\n\a    3     1.00\n"
              "Gewichten bewaard in studie/rolle000.wt\n"
              "Resultaten bewaard in studie/rolle000.log\n"
              " Eta:           0.500000\n     0     1.00\n"
              "Onderbroken door signaal 15; de resultaten zijn bewaard.\n"
              "Resultaten bewaard in studie/rolle001.log\n"
              " Eta:           0.500000\n\a     9     1.00\n  0\r  1\rResultaten bewaard in r.log\n"
              " Eta:           0.500000\n");
    const std::vector<CapturedRun> runs = read_captured_runs(dir.path("uitvoer.txt"));
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ("studie/rolle000.log", runs[0].log);
    EXPECT_TRUE(runs[0].bell);
    EXPECT_EQ(std::nullopt, runs[0].signal);
    EXPECT_EQ("studie/rolle001.log", runs[1].log);
    EXPECT_FALSE(runs[1].bell);
    EXPECT_EQ(15, runs[1].signal);
    EXPECT_EQ("r.log", runs[2].log);
    EXPECT_TRUE(runs[2].bell);
}

TEST(CapturedRuns, TheBellAmongTheCountersOfVerboseOutputIsTheBell) {
    // At -V the bell comes after the last epoch's progress counters and
    // before the counters of the final evaluation, on one line (as symprop
    // prints it): the run ended by itself, not by a signal.
    TempDir dir;
    dir.write("uitvoer.txt",
              "  0\r  1\r Eta:           0.500000\n"
              "    29   0\r    29   1\r\a  0\r  1\r    30     0.39    0.063     0\n"
              "  0\r  1\r  0\r  1\rGewichten bewaard in p_txt000.wt\n"
              "Resultaten bewaard in p_txt000.log\n");
    const std::vector<CapturedRun> runs = read_captured_runs(dir.path("uitvoer.txt"));
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ("p_txt000.log", runs[0].log);
    EXPECT_TRUE(runs[0].bell);
    EXPECT_EQ(std::nullopt, runs[0].signal);
}

TEST(CapturedRuns, APrintedLogNameFitsTheGivenOneByItsLastComponents) {
    const struct {
        const char* printed;
        const char* given;
        bool same;
    } cases[] = {
        {"studie/rolle000.log", "studie/rolle000.log", true},
        {"studie/rolle000.log", "rolle000.log", true},
        {"rolle000.log", "/home/an/studie/rolle000.log", true},
        {"./studie/rolle000.log", "studie//rolle000.log", true},
        {"studie/rolle000.log", "studie/rolle001.log", false},
        {"a/rolle000.log", "b/rolle000.log", false},
        {"", "rolle000.log", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.same, same_log(c.printed, c.given)) << c.printed << " " << c.given;
}
