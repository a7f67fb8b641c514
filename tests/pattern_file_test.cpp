/*
 * Writes small pattern files to a temporary directory, loads them and checks the symbols, the slot
 * tables, the network sizes and the starting vectors. Loading numbers the words in order of first
 * appearance, after two reserved symbols, and the tables hold those numbers. The widest line on
 * each side sets the slots, and slots times vector length gives the units. Bad files are loaded
 * inside a capture, so that the refusal can be compared.
 */
#include "data/pattern_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_state.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

// Sets the two settings the tests need and skips option parsing. The default length of 6 explains
// the unit counts below: 3 input slots give 18 units.
RunState loaded(const std::string& path, long vector_length = 6) {
    RunState run;
    run.settings.pattern_file = path;
    run.settings.vector_length = vector_length;
    load_patterns(run);
    return run;
}

// Copies the cells of row p, so that a failure prints the whole row.
std::vector<long> row(const Table<long>& table, long p) {
    return std::vector<long>(table[p], table[p] + table.columns);
}

}  // namespace

// Five lines count as patterns: a line of blanks is one, and so is the last line without a
// newline. A # opens a comment only in the first column; after a blank it is a word. The slash in
// a/b has no blanks around it and does not separate.
TEST(PatternFile, SkipsCommentsAndEmptyLinesAndPadsShortLines) {
    TempDir dir;
    const std::string path = dir.write("zinnen.txt",
                                       "# rollen\n"
                                       "\n"
                                       "\r\n"
                                       "De Jongen eet / jongen eet\r\n"
                                       "de soep / SOEP\n"
                                       "   \n"
                                       " # / x\n"
                                       "a/b / x");
    const RunState run = loaded(path);
    const std::vector<std::string> names = {"!NILL", "!ANY", "De", "Jongen", "eet",
                                            "soep",  "#",    "x",  "a/b"};
    EXPECT_EQ(names, run.symbols.names);
    const PatternSet& patterns = run.patterns;
    EXPECT_EQ(5, patterns.pattern_count);
    EXPECT_EQ(3, patterns.input_slots);
    EXPECT_EQ(2, patterns.output_slots);
    EXPECT_EQ(18, run.network.input_units);
    EXPECT_EQ(12, run.network.output_units);
    EXPECT_EQ((std::vector<long>{2, 3, 4}), row(patterns.input_symbols, 0));
    EXPECT_EQ((std::vector<long>{3, 4}), row(patterns.output_symbols, 0));
    // "de" finds De at 2, soep is new and gets 5, and the missing third word becomes 0, the !NILL
    // symbol.
    EXPECT_EQ((std::vector<long>{2, 5, 0}), row(patterns.input_symbols, 1));
    EXPECT_EQ((std::vector<long>{5, 0}), row(patterns.output_symbols, 1));
    EXPECT_EQ((std::vector<long>{0, 0, 0}), row(patterns.input_symbols, 2));  // blanks only
    EXPECT_EQ((std::vector<long>{0, 0}), row(patterns.output_symbols, 2));
    EXPECT_EQ((std::vector<long>{6, 0, 0}), row(patterns.input_symbols, 3));
    EXPECT_EQ((std::vector<long>{8, 0, 0}), row(patterns.input_symbols, 4));
    // A row for each pattern and a column for each output unit.
    EXPECT_EQ(5, patterns.error_table.rows);
    EXPECT_EQ(12, patterns.error_table.columns);
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4}), patterns.order);
}

// The widest input side and the widest output side are on different lines, so neither line alone
// gives both counts.
TEST(PatternFile, SlotsFollowTheWidestLineOnEachSide) {
    TempDir dir;
    const RunState run = loaded(dir.write("p", "a b / c\na / c d\n"));
    EXPECT_EQ(2, run.patterns.input_slots);
    EXPECT_EQ(2, run.patterns.output_slots);
    EXPECT_EQ(12, run.network.input_units);
    EXPECT_EQ(12, run.network.output_units);
    EXPECT_EQ((std::vector<long>{2, 3}), row(run.patterns.input_symbols, 0));
    EXPECT_EQ((std::vector<long>{4, 0}), row(run.patterns.output_symbols, 0));
    EXPECT_EQ((std::vector<long>{2, 0}), row(run.patterns.input_symbols, 1));
    EXPECT_EQ((std::vector<long>{4, 5}), row(run.patterns.output_symbols, 1));
}

TEST(PatternFile, NamesIgnoreTheCaseOfAsciiLettersOnly) {
    TempDir dir;
    const RunState run =
        loaded(dir.write("p", "Dog dog DOG !nill !Any / \xC3\x89\xC3\xA9n \xC3\xA9\xC3\xA9n\n"));
    const std::vector<std::string> names = {"!NILL", "!ANY", "Dog", "\xC3\x89\xC3\xA9n",
                                            "\xC3\xA9\xC3\xA9n"};
    EXPECT_EQ(names, run.symbols.names);
    // The first spelling is kept as the name, and !nill and !Any find the reserved symbols 0 and 1
    // instead of adding new ones.
    EXPECT_EQ((std::vector<long>{2, 2, 2, 0, 1}), row(run.patterns.input_symbols, 0));
}

TEST(PatternFile, LongLinesAndNamesStayWhole) {
    TempDir dir;
    const std::string long_name(6000, 'w');
    std::string line;
    for (int n = 0; n < 3000; ++n)
        line += "a ";
    // The comment is over 6000 characters long as well: if it were read in pieces, its tail could
    // pass for another pattern.
    const RunState run = loaded(dir.write("p", line + long_name + " / b\n# " + line + "\n"));
    EXPECT_EQ(1, run.patterns.pattern_count);
    EXPECT_EQ(3001, run.patterns.input_slots);
    // Index 3 comes after !NILL, !ANY and a.
    EXPECT_EQ(long_name, run.symbols.names[3]);
}

// The message repeats the line with its newline if it has one, but without the carriage return. A
// slash at the very end counts as a second separator.
TEST(PatternFile, ASecondSeparatorIsReportedWithItsLine) {
    TempDir dir;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a / b\nc / d / e\n", "Ongeldige vector: c / d / e\n"},
        {"c / d / e\r\n", "Ongeldige vector: c / d / e\n"},
        {"c / d /", "Ongeldige vector: c / d /"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("p", c.text);
        const Outcome outcome = run_captured([&] { loaded(path); });
        EXPECT_EQ(1, outcome.status);
        EXPECT_EQ(report(c.message), outcome.err);
    }
}

// In each text one side has no words on any line, so there would be no input or no output slots.
// Blank or comment lines alone do not help.
TEST(PatternFile, NothingUsableIsReported) {
    TempDir dir;
    const char* texts[] = {"", "# only\n\n# comments\n", "a b c\nd e\n", "/ b\n", "a /\n"};
    for (const char* text : texts) {
        const std::string path = dir.write("p", text);
        const Outcome outcome = run_captured([&] { loaded(path); });
        EXPECT_EQ(1, outcome.status) << text;
        EXPECT_EQ(report("Geen geldige vectoren gevonden"), outcome.err) << text;
    }
}

// On Linux a directory can be opened for reading and fails at the first read, so a successful open
// is not enough.
TEST(PatternFile, ADirectoryCannotBeRead) {
    TempDir dir;
    const Outcome outcome = run_captured([&] { loaded(dir.path()); });
    EXPECT_EQ(report("Bestand niet gevonden: " + dir.path()), outcome.err);
}

// The eight draws from state 0x5678 are 30874 10618 27756 2824 20539 1973
// 14837 28750; by hand, x = float((d - 16383) / 16383 * 0.3f) and component =
// float(1 / (1 + exp(-x))) give the components below for the symbols a and b.
TEST(PatternFile, EverySymbolGetsARandomVectorInIndexOrder) {
    TempDir dir;
    RunState run;
    run.settings.pattern_file = dir.write("p", "a / b\n");
    run.settings.vector_length = 2;
    // Must be set before loading, which draws. Four symbols of length 2 take eight numbers: the
    // first four go to the reserved symbols, so a starts at the fifth, 20539.
    run.random.state = 0x5678;
    load_patterns(run);
    const Table<float>& vectors = run.symbols.vectors;
    ASSERT_EQ(4, vectors.rows);
    // 20539 gives x = 4156 / 16383 * 0.3, about 0.0761, and a component of about 0.5190.
    EXPECT_EQ(0x1.09bc8cp-1f, vectors[2][0]);
    EXPECT_EQ(0x1.bcd696p-2f, vectors[2][1]);
    EXPECT_EQ(0x1.f8c0d0p-2f, vectors[3][0]);
    EXPECT_EQ(0x1.1cdd1ap-1f, vectors[3][1]);
    // The reserved symbols drew too, and set_reserved_vectors overrides them.
    EXPECT_NE(0.05f, vectors[0][0]);
    set_reserved_vectors(run.symbols);
    // The cells lie row by row, so the first four are the two reserved vectors.
    EXPECT_EQ((std::vector<float>{0.05f, 0.05f, 0.5f, 0.5f}),
              std::vector<float>(vectors.cells.begin(), vectors.cells.begin() + 4));
    EXPECT_EQ(0x1.09bc8cp-1f, vectors[2][0]);
}
