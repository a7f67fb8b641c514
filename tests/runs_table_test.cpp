#include "analyse/outputs/runs_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

const char* const figures =
    "Fouten over 60 patronen * 24 uitvoercellen:\n"
    "  Totaal:                   12.34\n"
    "  Gemiddeld:                0.00857\n"
    "  Standaarddeviatie s(n-1): 1.5e-07\n"
    "  Aantal groter dan 0.05:   17\n";

// A weights file of 2 input, 3 hidden and 1 output unit: 3 x 3 + 4 x 1 weights.
std::string weights_file() {
    std::string text = "# Net :\n 2 3 1\n";
    for (int w = 0; w < 13; ++w)
        text += "        0.100000\n";
    return text;
}

}  // namespace

TEST(RunsTable, ARowHoldsTheSettingsTheRunUsed) {
    TempDir dir;
    // Values attached and apart, a later -h overriding an earlier one and
    // read as symprop reads it (12x is 12), reals as floats.
    dir.write("zinne000.log",
              std::string("# symprop -p zinnen.txt -h 5 -h12x -v3 -e .25 -r 1e-1 -n 2 -m 500 "
                          "-q 0 -s 10 -w a.wt -l a.vec -S 7 -V\n"
                          "# 500 epochs\n# begintoestand 7\n") +
                  figures);
    EXPECT_EQ(
        "run\tseed\tp\th\tv\te\tr\tn\tm\tq\ts\tw\tl\tepochs\teinde\ttotaal\tgemiddeld\t"
        "standaarddeviatie\tboven\tu\ttussenstanden\n",
        runs_table_header());
    EXPECT_EQ(dir.path("zinne000") +
                  "\t7\tzinnen.txt\t12\t3\t0.25\t0.1\t2\t500\t0\t10\ta.wt\ta.vec\t500\tmaximum\t"
                  "12.34\t0.00857\t1.5e-07\t17\t0\t\n",
              runs_table_row(dir.path("zinne000.vec"), nullptr));
}

TEST(RunsTable, OptionsNotGivenShowSymPropsDefaultsAndTheDerivedHiddenUnits) {
    TempDir dir;
    // Without -h the hidden units come from the weights file beside the log;
    // without one, and where an older log lacks a line, the cell is empty.
    dir.write("x_pat000.log",
              "# symprop -p x.pat\n# 12 epochs\n# begintoestand 99\n" + std::string(figures));
    dir.write("x_pat000.wt", weights_file());
    dir.write("x_pat001.log", "# symprop -p x.pat -S 3\n# 4 epochs\n");
    EXPECT_EQ(dir.path("x_pat000") +
                  "\t99\tx.pat\t3\t6\t0.5\t0.3\t0.3\t10000\t0.05\t1\t\t\t12\tsignaal\t12.34\t"
                  "0.00857\t1.5e-07\t17\t0\t\n",
              runs_table_row(dir.path("x_pat000"), nullptr));
    EXPECT_EQ(dir.path("x_pat001") +
                  "\t3\tx.pat\t\t6\t0.5\t0.3\t0.3\t10000\t0.05\t1\t\t\t4\tonbekend\t\t\t\t\t0\t\n",
              runs_table_row(dir.path("x_pat001.log"), nullptr));
}

TEST(RunsTable, TheSnapshotIntervalAndTheSnapshotsOfTheRunsDirectory) {
    // A run with -u 50 whose directory holds three snapshots (and a file of
    // another name, not counted).
    TempDir dir;
    dir.write("zinne000.log", std::string("# symprop -p zinnen.txt -m 150 -u 50 -S 7\n"
                                          "# 150 epochs\n# begintoestand 7\n") +
                                  figures);
    std::filesystem::create_directory(dir.path("zinne000"));
    for (const char* file : {"00000050.vec", "00000100.vec", "00000150.vec", "run.log"})
        dir.write(std::string("zinne000/") + file, "");
    const std::string row = runs_table_row(dir.path("zinne000.log"), nullptr);
    EXPECT_EQ("\t17\t50\t3\n", row.substr(row.size() - 9)) << row;
}

TEST(RunsTable, HowARunEndedFromItsLogAndItsCapture) {
    RunLog log;
    const CapturedRun bell{"r.log", true, std::nullopt};
    const CapturedRun term{"r.log", false, 15};
    const CapturedRun bell_then_term{"r.log", true, 15};        // a signal during the save
    const CapturedRun no_notice{"r.log", false, std::nullopt};  // standard error not captured
    const struct {
        std::optional<long> epochs;
        std::optional<long> above;
        std::optional<long> max_epochs;
        const CapturedRun* capture;
        const char* end;
    } cases[] = {
        {500, 0, 500, nullptr, "maximum"},
        {500, 3, 500, nullptr, "maximum"},
        {499, 3, 500, nullptr, "signaal"},
        {499, 0, 500, nullptr, "onbekend"},
        {499, std::nullopt, 500, nullptr, "onbekend"},
        {std::nullopt, 0, 500, nullptr, "onbekend"},
        {0, 0, 0, nullptr, "maximum"},
        {499, 0, 500, &bell, "tolerantie"},
        {500, 0, 500, &bell, "maximum"},
        {499, 0, 500, &term, "signaal 15"},
        {499, 3, 500, &no_notice, "signaal"},
        {499, 0, 500, &bell_then_term, "tolerantie"},
        // No -m (a command line that could not be read): only a capture
        // without its bell tells.
        {499, 3, std::nullopt, nullptr, "onbekend"},
        {500, 0, std::nullopt, &bell, "onbekend"},
        {499, 0, std::nullopt, &term, "signaal 15"},
    };
    for (const auto& c : cases) {
        log.epochs = c.epochs;
        log.above = c.above;
        EXPECT_EQ(c.end, run_end(log, c.max_epochs, c.capture))
            << c.epochs.value_or(-1) << " " << c.above.value_or(-1) << " "
            << c.max_epochs.value_or(-1);
    }
}

TEST(RunsTable, ACommandLineSymPropWouldRefuseLeavesTheSettingsEmptyWithANotice) {
    const struct {
        const char* command;
        const char* reason;
    } cases[] = {
        {"-p zinnen.txt -k 3", "Illegal option '-k'"},         // an option of another version
        {"-p zinnen.txt -S 1e3", "Ongeldige waarde voor -S"},  // an older log's seed
        {"-p zinnen.txt -m 99999999999", "Ongeldige waarde voor -m"},
        {"-p mijn zinnen.txt -m 5", "Illegal argument"},  // a file name with a blank
        {"-p zinnen.txt -w", "Argument voor optie '-w' ontbreekt"},
        {"-p zinnen.txt -u 5 -x", "Optie -u hoort niet bij -x"},
        {"-p zin\tnen.txt", "Ongeldig teken in een bestandsnaam"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("zinne000.log", std::string("# symprop ") + c.command +
                                      "\n# 5 epochs\n# begintoestand 7\n" + figures);
        const Outcome outcome = run_captured(
            [&] { std::printf("%s", runs_table_row(dir.path("zinne000"), nullptr).c_str()); });
        EXPECT_EQ(0, outcome.status) << c.command;
        EXPECT_EQ("Instellingen niet gelezen uit " + dir.path("zinne000.log") +
                      ", regel 1: " + c.reason + "\n",
                  outcome.err)
            << c.command;
        // The seed, the epochs and the figures still come from the log.
        EXPECT_EQ(dir.path("zinne000") +
                      "\t7\t\t\t\t\t\t\t\t\t\t\t\t5\tonbekend\t12.34\t0.00857\t1.5e-07\t17\t\t\n",
                  outcome.out)
            << c.command;
    }
}
