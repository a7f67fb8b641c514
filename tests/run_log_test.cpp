/*
 * Checks how the text of a training log becomes a RunLog, and how a run is named after one of its
 * files. The tests write small logs by hand into a temporary directory and read them back by path,
 * so no training is needed. A figure or seed that the log lacks, or that does not fit its type, is
 * expected as an empty optional and not as an error. The seed in a run's name comes from the log
 * that lies beside the named file.
 */
#include "analyse/inputs/run_log.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/temp_dir.h"

TEST(RunLog, ReadsEveryLineSymPropWrites) {
    TempDir dir;
    dir.write("zinne000.log",
              "# symprop -p zinnen.txt -m 500 -h12 -S 4294967295\n"
              "# 500 epochs\n"
              "# begintoestand 4294967295\n"
              "# 3 tussenstanden in zinne000\n"
              "Fouten over 60 patronen * 24 uitvoercellen:\n"
              "  Totaal:                   12.34\n"
              "  Gemiddeld:                0.00857\n"
              "  Standaarddeviatie s(n-1): 1.5e-07\n"
              "  Aantal groter dan 0.05:   17\n");
    const RunLog log = read_run_log(dir.path("zinne000.log"));
    EXPECT_EQ("symprop", log.program);
    // Arguments stay split as they were typed: -h12 is one element, -m and 500 are two.
    EXPECT_EQ(
        (std::vector<std::string>{"-p", "zinnen.txt", "-m", "500", "-h12", "-S", "4294967295"}),
        log.arguments);
    EXPECT_EQ(500, log.epochs);
    // 4294967295 is 2^32 - 1, the largest seed that 32 bits hold.
    EXPECT_EQ(4294967295u, log.seed);
    EXPECT_EQ(3, log.snapshots);
    EXPECT_EQ("zinne000", log.snapshot_directory);
    EXPECT_EQ(60, log.patterns);
    EXPECT_EQ(24, log.output_units);
    EXPECT_EQ(12.34, log.total);
    EXPECT_EQ(0.00857, log.mean);
    EXPECT_EQ(1.5e-07, log.deviation);
    EXPECT_EQ(0.05, log.tolerance);
    EXPECT_EQ(17, log.above);
    // Both spellings are looked up: 'h' finds 12 inside the single argument -h12, 'p' finds the
    // argument that follows -p.
    EXPECT_EQ("12", logged_option(log, 'h'));
    EXPECT_EQ("zinnen.txt", logged_option(log, 'p'));
    EXPECT_EQ(std::nullopt, logged_option(log, 'q'));
}

TEST(RunLog, NonFiniteFiguresAndOlderLogsReadAsTheySay) {
    TempDir dir;
    // A run whose weights overflowed prints inf and nan; a log written before
    // the starting state was recorded gives the seed of its command line.
    dir.write("old.log",
              "# symprop -p x.pat -S7\n# 12 epochs\nFouten over 1 patronen * 1 uitvoercel:\n"
              "  Totaal:                   inf\n  Gemiddeld:                -nan\n"
              "  Standaarddeviatie s(n-1): -inf\n");
    const RunLog old = read_run_log(dir.path("old.log"));
    EXPECT_EQ(7u, old.seed);
    // A single unit is written as "uitvoercel", not "uitvoercellen", and has to be read as well.
    EXPECT_EQ(1, old.output_units);
    EXPECT_EQ(HUGE_VAL, old.total);
    // Asserted, because the next line dereferences it. NaN compares unequal even to itself, so
    // only std::isnan can check it.
    ASSERT_TRUE(old.mean);
    EXPECT_TRUE(std::isnan(*old.mean));
    EXPECT_EQ(-HUGE_VAL, old.deviation);
    EXPECT_EQ(std::nullopt, old.above);
    EXPECT_EQ(std::nullopt, old.snapshots);
    // A NaN written without its sign (as a machine whose arithmetic makes
    // positive NaNs once wrote it) reads the same.
    dir.write("unsigned.log",
              "# symprop -p x.pat -S7\n# 12 epochs\nFouten over 1 patronen * 1 uitvoercel:\n"
              "  Totaal:                   nan\n  Gemiddeld:                -nan\n");
    const RunLog unsigned_nan = read_run_log(dir.path("unsigned.log"));
    ASSERT_TRUE(unsigned_nan.total && unsigned_nan.mean);
    EXPECT_TRUE(std::isnan(*unsigned_nan.total));
    EXPECT_TRUE(std::isnan(*unsigned_nan.mean));

    // With neither a value after -S nor a begintoestand line the seed is empty, not 0.
    dir.write("clock.log", "# symprop -p x.pat -S\n# 0 epochs\n");
    EXPECT_EQ(std::nullopt, read_run_log(dir.path("clock.log")).seed);
    // 4294967296 is 2^32, one past the largest seed; cut to 32 bits it would pass for seed 0.
    dir.write("wide.log", "# symprop -p x.pat\n# 0 epochs\n# begintoestand 4294967296\n");
    EXPECT_EQ(std::nullopt, read_run_log(dir.path("wide.log")).seed);
}

TEST(RunName, NamesARunByItsBaseAndTheSeedOfItsLog) {
    TempDir dir;
    dir.write("rolle000.log", "# symprop -p rollen.pat\n# 9 epochs\n# begintoestand 31337\n");
    dir.write("rolle001.log", "# symprop -p rollen.pat\n# 9 epochs\n");
    // The endings .vec and .wt and a final slash fall away, while .tsv stays part of the base. A
    // missing seed has two texts: "onbekend" when there is a log without one, "geen log" when
    // there is no log.
    const struct {
        std::string file, base, seed_text;
        std::optional<std::uint32_t> seed;
    } cases[] = {
        {dir.path("rolle000.vec"), dir.path("rolle000"), "31337", 31337u},
        {dir.path("rolle000.wt"), dir.path("rolle000"), "31337", 31337u},
        {dir.path("rolle000"), dir.path("rolle000"), "31337", 31337u},
        {dir.path("rolle000/"), dir.path("rolle000"), "31337", 31337u},
        {dir.path("rolle001.vec"), dir.path("rolle001"), "onbekend", std::nullopt},
        {dir.path("rolle002.vec"), dir.path("rolle002"), "geen log", std::nullopt},
        {dir.path("hidden.tsv"), dir.path("hidden.tsv"), "geen log", std::nullopt},
    };
    for (const auto& c : cases) {
        const RunName name = name_run(c.file);
        EXPECT_EQ(c.base, name.base) << c.file;
        EXPECT_EQ(c.seed, name.seed) << c.file;
        EXPECT_EQ(c.seed_text, name.seed_text) << c.file;
    }
}
