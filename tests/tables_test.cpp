// The tables of symprop-analyse read back as other tools read them, and the
// figures across several runs against a plain computation.
#include "analyse/run_statistics.h"
#include "analyse/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analyse/decoding.h"
#include "analyse/test_job.h"
#include "analyse/test_summary.h"
#include "analyse/vectors_job.h"
#include "analyse/vectors_table.h"
#include "support/capture.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

double number(const std::string& cell) {
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    EXPECT_EQ('\0', *end) << cell;
    return value;
}

// The whole numbers of the first "<label> ... (a van b)" line after `from`.
std::pair<long, long> counts(const std::string& out, const std::string& label,
                             std::size_t from = 0) {
    std::smatch match;
    const std::string rest = out.substr(from);
    EXPECT_TRUE(std::regex_search(rest, match,
                                  std::regex(label + " +[0-9.]+% \\(([0-9]+) van ([0-9]+)\\)")))
        << label;
    return {std::stol(match[1]), std::stol(match[2])};
}

// The cells after the label of the line that starts with "  <label>".
std::vector<std::string> row_after(const std::string& out, const std::string& label) {
    const std::size_t at = out.find("\n  " + label + " ");
    EXPECT_NE(std::string::npos, at) << label;
    std::istringstream line(
        out.substr(at + 3 + label.size(), out.find('\n', at + 1) - at - 3 - label.size()));
    std::vector<std::string> words;
    std::string word;
    while (line >> word)
        words.push_back(word);
    return words;
}

AnalyseSettings test_settings(const TempDir& dir, const std::vector<std::string>& nets) {
    AnalyseSettings settings;
    settings.job = Job::test;
    settings.pattern_file = dir.path("zinnen.pat");
    for (const std::string& net : nets) {
        settings.weights_files.push_back(dir.path(net + ".wt"));
        settings.vectors_files.push_back(dir.path("net.vec"));
    }
    settings.table_base = dir.path("uit");
    return settings;
}

}  // namespace

TEST(TestTables, SlotsAndWordsReadBackAsTheSummaryCountsThem) {
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("scheef.wt", copying_weights("-1.7"));
    dir.write("net.vec", copying_vectors);
    const Outcome outcome = run_captured([&] { run_test_job(test_settings(dir, {"scheef"})); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Tabel bewaard in " + dir.path("uit-slots.tsv") + "\nTabel bewaard in " +
                  dir.path("uit-woorden.tsv") + "\n",
              outcome.err);
    const auto [words_right, words] = counts(outcome.out, "Woorden goed:");
    const auto [patterns_right, patterns] = counts(outcome.out, "Patronen geheel goed:");
    ASSERT_LT(words_right, words);  // the fixture gets some words wrong

    const Rows slots = table_rows(dir.read("uit-slots.tsv"));
    ASSERT_EQ(1u + 9, slots.size());
    EXPECT_EQ((std::vector<std::string>{"pattern", "slot", "input", "target", "decoded", "right",
                                        "distance_decoded", "distance_target"}),
              slots[0]);
    long right = 0;
    for (std::size_t r = 1; r < slots.size(); ++r) {
        const auto& row = slots[r];
        ASSERT_EQ(8u, row.size());
        EXPECT_EQ(std::to_string(r), row[0]);
        EXPECT_EQ("1", row[1]);
        EXPECT_EQ(row[2], row[3]);  // the network copies its input word
        EXPECT_EQ(row[3] == row[4] ? "1" : "0", row[5]);
        right += row[5] == "1";
        // The decoded word is the nearest: no farther than the target.
        const double decoded = number(row[6]), target = number(row[7]);
        if (row[5] == "1") {
            EXPECT_EQ(decoded, target);
        } else {
            EXPECT_LT(decoded, target);
        }
        EXPECT_GT(decoded, 0.0);
    }
    EXPECT_EQ(words_right, right);
    EXPECT_EQ(patterns_right, right);  // one slot: a pattern is right when its word is
    EXPECT_EQ(patterns, 9);
    EXPECT_NE(std::string::npos,
              outcome.out.find("Patroon 1\n  Invoer:   a1\n  Doel:     a1\n  Uitvoer:  *a2*\n"));
    EXPECT_EQ((std::vector<std::string>{"1", "1", "a1", "a1", "a2", "0"}),
              std::vector<std::string>(slots[1].begin(), slots[1].begin() + 6));

    const Rows per_word = table_rows(dir.read("uit-woorden.tsv"));
    EXPECT_EQ((std::vector<std::string>{"word", "target_count", "right_count"}), per_word[0]);
    ASSERT_EQ(1u + 9, per_word.size());  // every word of the fixture is a target once
    long targets = 0, rights = 0;
    for (std::size_t r = 1; r < per_word.size(); ++r) {
        targets += std::stol(per_word[r][1]);
        rights += std::stol(per_word[r][2]);
        // The slots table's rows for this word agree.
        for (std::size_t s = 1; s < slots.size(); ++s) {
            if (slots[s][3] == per_word[r][0]) {
                EXPECT_EQ(slots[s][5], per_word[r][2]);
            }
        }
    }
    EXPECT_EQ(words, targets);
    EXPECT_EQ(words_right, rights);
}

TEST(TestTables, SeveralRunsGiveEachRunsFiguresThenTheirMeanAndDeviation) {
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("net.vec", copying_vectors);
    const std::vector<std::string> nets = {"kopie", "scheef", "schever"};
    dir.write("kopie.wt", copying_weights("-2"));
    dir.write("scheef.wt", copying_weights("-1.7"));
    dir.write("schever.wt", copying_weights("-1.4"));
    std::vector<TestSummary> summaries;
    const Outcome outcome = run_captured([&] {
        summaries = run_test_job(test_settings(dir, nets));
        // The child's figures, for the parent to recompute.
        for (const TestSummary& s : summaries)
            std::printf("#%li %li %.17g %li %.17g\n", s.right_per_slot[0], s.patterns_right,
                        s.error_total, s.units, s.largest_error);
    });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(std::string::npos, outcome.out.find("Patroon 1\n"));  // no listing
    // Each run's summary in turn, naming its files.
    std::size_t at = 0;
    std::vector<double> words, patterns, mean_errors, largest;
    std::istringstream figures(outcome.out.substr(outcome.out.find("\n#") + 1));
    for (std::size_t r = 0; r < nets.size(); ++r) {
        const std::string head = "Run " + std::to_string(r + 1) + ": " + dir.path(nets[r] + ".wt") +
                                 " met " + dir.path("net.vec") + "\nSamenvatting over 9 patronen";
        at = outcome.out.find(head, at);
        ASSERT_NE(std::string::npos, at) << head;
        const auto [right, all] = counts(outcome.out, "Woorden goed:", at);
        char hash;
        long slot_right, patterns_right, units;
        double error_total, largest_error;
        figures >> hash >> slot_right >> patterns_right >> error_total >> units >> largest_error;
        EXPECT_EQ(right, slot_right);
        words.push_back(100.0 * right / all);
        patterns.push_back(100.0 * patterns_right / 9);
        mean_errors.push_back(error_total / units);
        largest.push_back(largest_error);
    }
    EXPECT_NE(words[0], words[2]);  // the runs differ

    // The mean and the sample standard deviation, computed plainly.
    const auto mean = [](const std::vector<double>& v) { return (v[0] + v[1] + v[2]) / 3; };
    const auto deviation = [&](const std::vector<double>& v) {
        const double m = mean(v);
        return std::sqrt(
            ((v[0] - m) * (v[0] - m) + (v[1] - m) * (v[1] - m) + (v[2] - m) * (v[2] - m)) / 2);
    };
    EXPECT_NE(std::string::npos,
              outcome.out.find("Over 3 runs:\n                       slot 1  woorden patronen "
                               "    gem. fout grootste fout\n"));
    const std::vector<std::string> means = row_after(outcome.out, "gemiddelde");
    const std::vector<std::string> deviations = row_after(outcome.out, "standaardafwijking");
    ASSERT_EQ(5u, means.size());
    ASSERT_EQ(5u, deviations.size());
    EXPECT_EQ(printed("%.1f%%", mean(words)), means[0]);  // the only slot
    EXPECT_EQ(printed("%.1f%%", mean(words)), means[1]);
    EXPECT_EQ(printed("%.1f%%", mean(patterns)), means[2]);
    EXPECT_EQ(printed("%.6f", mean(mean_errors)), means[3]);
    EXPECT_EQ(printed("%.6f", mean(largest)), means[4]);
    EXPECT_EQ(printed("%.1f%%", deviation(words)), deviations[1]);
    EXPECT_EQ(printed("%.1f%%", deviation(patterns)), deviations[2]);
    EXPECT_EQ(printed("%.6f", deviation(mean_errors)), deviations[3]);
    EXPECT_EQ(printed("%.6f", deviation(largest)), deviations[4]);
    EXPECT_NE("0.0%", deviations[1]);

    // The tables hold every run, numbered in the order given.
    const Rows slots = table_rows(dir.read("uit-slots.tsv"));
    ASSERT_EQ(1u + 3 * 9, slots.size());
    EXPECT_EQ("run", slots[0][0]);
    for (std::size_t r = 0; r < nets.size(); ++r) {
        long right = 0;
        for (std::size_t row = 1 + 9 * r; row < 1 + 9 * (r + 1); ++row) {
            EXPECT_EQ(std::to_string(r + 1), slots[row][0]);
            right += slots[row][6] == "1";
        }
        EXPECT_DOUBLE_EQ(words[r], 100.0 * right / 9);
    }
    const Rows per_word = table_rows(dir.read("uit-woorden.tsv"));
    EXPECT_EQ((std::vector<std::string>{"run", "word", "target_count", "right_count"}),
              per_word[0]);
    EXPECT_EQ(1u + 3 * 9, per_word.size());
}

TEST(RunSpread, MeanAndSampleDeviation) {
    const RunSpread three = spread_across_runs({2, 4, 9});
    EXPECT_DOUBLE_EQ(5, three.mean);
    EXPECT_DOUBLE_EQ(std::sqrt(13.0), three.deviation);  // (9 + 1 + 16) / (3 - 1)
    const RunSpread one = spread_across_runs({7});
    EXPECT_DOUBLE_EQ(7, one.mean);
    EXPECT_DOUBLE_EQ(0, one.deviation);
}

TEST(VectorsTable, EveryComponentReadsBackAsTheFileHoldsIt) {
    TempDir dir;
    dir.write("een.vec",
              "3\n!NILL\n0.05\n0.05\n0.05\n!ANY\n0.5\n0.5\n0.5\n"
              "jongen\n0.123457\n-0.000001\n1e-30\nsoep\n0.333333\n0.1\n0.987654\n");
    dir.write("twee.vec", "3\n!NILL\n0.05\n0.05\n0.05\njongen\n1\n2\n3\n");
    AnalyseSettings settings;
    settings.job = Job::vectors;
    settings.vectors_files = {dir.path("een.vec")};
    const Outcome one = run_captured([&] { run_vectors_job(settings); });
    ASSERT_EQ(0, one.status) << one.err;
    const Rows rows = table_rows(one.out);
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ((std::vector<std::string>{"word", "v1", "v2", "v3"}), rows[0]);
    const char* const file_values[4][3] = {{"0.05", "0.05", "0.05"},
                                           {"0.5", "0.5", "0.5"},
                                           {"0.123457", "-0.000001", "1e-30"},
                                           {"0.333333", "0.1", "0.987654"}};
    const char* const names[4] = {"!NILL", "!ANY", "jongen", "soep"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(names[r], rows[r + 1][0]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(std::strtof(file_values[r][c], nullptr),
                      std::strtof(rows[r + 1][c + 1].c_str(), nullptr))
                << names[r] << " " << c;
        }
    }

    settings.vectors_files.push_back(dir.path("twee.vec"));
    settings.table_base = dir.path("uit");
    const Outcome two = run_captured([&] { run_vectors_job(settings); });
    ASSERT_EQ(0, two.status) << two.err;
    EXPECT_EQ("", two.out);
    EXPECT_EQ("Tabel bewaard in " + dir.path("uit-vectoren.tsv") + "\n", two.err);
    const Rows both = table_rows(dir.read("uit-vectoren.tsv"));
    ASSERT_EQ(1u + 4 + 2, both.size());
    EXPECT_EQ((std::vector<std::string>{"run", "word", "v1", "v2", "v3"}), both[0]);
    EXPECT_EQ((std::vector<std::string>{"2", "jongen", "1", "2", "3"}), both[6]);
    EXPECT_EQ("1", both[3][0]);

    // One table has one set of columns.
    dir.write("kort.vec", "2\n!NILL\n0.05\n0.05\n");
    settings.vectors_files = {dir.path("een.vec"), dir.path("kort.vec")};
    settings.table_base.reset();
    const Outcome mixed = run_captured([&] { run_vectors_job(settings); });
    EXPECT_EQ(1, mixed.status);
    EXPECT_EQ("", mixed.out);
    EXPECT_EQ(report("Vectorlengte 2 van " + dir.path("kort.vec") + " verschilt van 3 van " +
                     dir.path("een.vec")),
              mixed.err);
}
