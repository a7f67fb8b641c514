// The tables of symprop-analyse read back as other tools read them, and the
// figures across several runs against a plain computation.
#include "analyse/measures/run_statistics.h"
#include "analyse/outputs/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analyse/jobs/decoding_job.h"
#include "analyse/jobs/vectors_job.h"
#include "analyse/measures/decoding.h"
#include "analyse/outputs/decoding_summary.h"
#include "analyse/outputs/vectors_table.h"
#include "support/capture.h"
#include "support/tables.h"
#include "support/temp_dir.h"

namespace {

// The whole cell has to be a numeral: `end` must stop at the terminating null, so "12.5%" fails on
// the percent sign. An empty cell also stops there and reads as 0.
double number(const std::string& cell) {
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    EXPECT_EQ('\0', *end) << cell;
    return value;
}

// The whole numbers of the first "<label> ... (a van b)" line after `from`.
std::pair<long, long> counts(const std::string& out, const std::string& label,
                             std::size_t from = 0) {
    // The match keeps iterators into the string it searched, so the tail of `out` is held in
    // `rest` until both groups are converted. The label is pasted into the pattern as it stands,
    // so a label with characters special to a regular expression would need escaping.
    std::smatch match;
    const std::string rest = out.substr(from);
    EXPECT_TRUE(std::regex_search(rest, match,
                                  std::regex(label + " +[0-9.]+% \\(([0-9]+) van ([0-9]+)\\)")))
        << label;
    // The check above does not stop the function, which has to return a value. When no line
    // matched, the groups are empty and stol throws, so the test still fails rather than going on
    // with made-up counts.
    return {std::stol(match[1]), std::stol(match[2])};
}

// The cells after the label of the line that starts with "  <label>".
std::vector<std::string> row_after(const std::string& out, const std::string& label) {
    // The newline and two spaces tie the label to the start of a line, and the space after it
    // keeps a longer label with the same beginning from matching.
    const std::size_t at = out.find("\n  " + label + " ");
    EXPECT_NE(std::string::npos, at) << label;
    // The cells start past the newline, the two spaces and the label, and run to the next newline.
    // With `at` 10, a label of 10 characters and the line's end at 60, they start at 23 and are 60
    // - 10 - 3 - 10 = 37 characters long.
    std::istringstream line(
        out.substr(at + 3 + label.size(), out.find('\n', at + 1) - at - 3 - label.size()));
    std::vector<std::string> words;
    std::string word;
    // Splitting at white space drops the column padding, so the callers compare figures without
    // knowing the widths. A cell that itself held a space would come out as two.
    while (line >> word)
        words.push_back(word);
    return words;
}

// Settings for a test job on files the caller writes into `dir` under fixed names: zinnen.pat,
// net.vec and a .wt file for each net. The weights and vectors lists are matched by position, so
// the one vectors file is entered again for each net. The number of nets decides whether the job
// reports a single run or compares several.
AnalyseSettings test_settings(const TempDir& dir, const std::vector<std::string>& nets) {
    AnalyseSettings settings;
    settings.job = Job::test;
    settings.pattern_file = dir.path("zinnen.pat");
    for (const std::string& net : nets) {
        settings.weights_files.push_back(dir.path(net + ".wt"));
        settings.vectors_files.push_back(dir.path("net.vec"));
    }
    // The base for the table files: the job adds -slots.tsv, -woorden.tsv and -runs.tsv to it, and
    // -categorieen.tsv when categories are given.
    settings.table_base = dir.path("uit");
    return settings;
}

}  // namespace

// Raising the first output unit's bias from -2 to -1.7 pushes that component up, so some words
// land nearer to a neighbour while others stay right. The slots table is then added up by hand and
// has to give the same figures as the printout, the runs table and the words table.
TEST(TestTables, SlotsAndWordsReadBackAsTheSummaryCountsThem) {
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("scheef.wt", copying_weights("-1.7"));
    dir.write("net.vec", copying_vectors);
    const Outcome outcome = run_captured([&] { run_test_job(test_settings(dir, {"scheef"})); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("Tabel bewaard in " + dir.path("uit-slots.tsv") + "\nTabel bewaard in " +
                  dir.path("uit-woorden.tsv") + "\nTabel bewaard in " + dir.path("uit-runs.tsv") +
                  "\n",
              outcome.err);
    // The counts come from the printed summary, so everything compared with them below ties a
    // table to what the user reads.
    const auto [words_right, words] = counts(outcome.out, "Woorden goed:");
    const auto [patterns_right, patterns] = counts(outcome.out, "Patronen geheel goed:");
    ASSERT_LT(words_right, words);  // the fixture gets some words wrong

    // Nine patterns of one slot each give nine rows under the header, and row r belongs to pattern
    // r.
    const Rows slots = table_rows(dir.read("uit-slots.tsv"));
    ASSERT_EQ(1u + 9, slots.size());
    EXPECT_EQ((std::vector<std::string>{"pattern", "slot", "input", "target", "decoded", "right",
                                        "distance_decoded", "distance_target", "mean_error",
                                        "largest_error"}),
              slots[0]);
    long right = 0;
    double error_sum = 0, largest_error = 0;
    for (std::size_t r = 1; r < slots.size(); ++r) {
        const auto& row = slots[r];
        ASSERT_EQ(10u, row.size());
        // The slot's errors: its mean at most its largest; over all slots
        // (one a pattern, of equal width) they give the summary's figures.
        EXPECT_LE(number(row[8]), number(row[9]));
        // The mean errors are added up here and divided by 9 below; the largest error is the
        // maximum of the rows' maxima, which needs no such weighting.
        error_sum += number(row[8]);
        largest_error = std::max(largest_error, number(row[9]));
        EXPECT_EQ(std::to_string(r), row[0]);
        EXPECT_EQ("1", row[1]);
        EXPECT_EQ(row[2], row[3]);  // the network copies its input word
        // The flag must follow from the two names in the same row, so a table whose flag and words
        // came from different slots would fail here.
        EXPECT_EQ(row[3] == row[4] ? "1" : "0", row[5]);
        right += row[5] == "1";
        // The decoded word is the nearest: no farther than the target.
        const double decoded = number(row[6]), target = number(row[7]);
        // When the decoded word is the target, both columns hold the same distance and must be
        // equal to the last digit. When it is not, the decoded word must be strictly nearer, or
        // the target would have had an equal claim.
        if (row[5] == "1") {
            EXPECT_EQ(decoded, target);
        } else {
            EXPECT_LT(decoded, target);
        }
        // The network only comes near a word's vector, so a distance of exactly 0 would mean that
        // the column was not filled from the output.
        EXPECT_GT(decoded, 0.0);
    }
    EXPECT_EQ(words_right, right);
    EXPECT_EQ(patterns_right, right);  // one slot: a pattern is right when its word is
    EXPECT_EQ(patterns, 9);
    EXPECT_NE(std::string::npos,
              outcome.out.find(printed("  Gemiddelde fout:      %.6f\n", error_sum / 9)));
    EXPECT_NE(std::string::npos,
              outcome.out.find(printed("  Grootste fout:        %.6f\n", largest_error)));

    // The runs table: the summary's every figure, the run named by its
    // result base and, without a log beside it, "geen log".
    const Rows runs = table_rows(dir.read("uit-runs.tsv"));
    ASSERT_EQ(2u, runs.size());
    const std::vector<std::string> columns = {
        "run",         "seed",          "patterns",        "slots",
        "slot_1_right", "slot_1_right_pct", "words",      "words_right",
        "words_right_pct", "patterns_right", "patterns_right_pct", "mean_error",
        "largest_error", "tolerance",   "above"};
    EXPECT_EQ(columns, runs[0]);
    // The width is asserted before the cells are read by index, the last of them being 14,
    // "above".
    ASSERT_EQ(columns.size(), runs[1].size());
    EXPECT_EQ(dir.path("scheef"), runs[1][0]);
    EXPECT_EQ("geen log", runs[1][1]);
    EXPECT_EQ("9", runs[1][2]);
    EXPECT_EQ("1", runs[1][3]);
    EXPECT_EQ(std::to_string(words_right), runs[1][4]);
    EXPECT_DOUBLE_EQ(100.0 * words_right / 9, number(runs[1][5]));
    EXPECT_EQ(std::to_string(words), runs[1][6]);
    EXPECT_EQ(std::to_string(words_right), runs[1][7]);
    EXPECT_EQ(std::to_string(patterns_right), runs[1][9]);
    // Adding nine slot means and dividing by 9 can round differently from the job's own sum, so
    // the mean gets a tiny margin. The largest error is picked, not computed, and has to read back
    // exactly.
    EXPECT_NEAR(error_sum / 9, number(runs[1][11]), 1e-15);
    EXPECT_EQ(largest_error, number(runs[1][12]));
    // The tolerance is a float, and its cell is the short numeral 0.05. Read as a double that
    // differs from 0.05f widened to double, so the cell is narrowed to float before comparing.
    EXPECT_EQ(0.05f, static_cast<float>(number(runs[1][13])));
    EXPECT_NE(std::string::npos,
              outcome.out.find("  Aantal groter dan 0.05: " + runs[1][14] + "\n"));
    EXPECT_NE(std::string::npos,
              outcome.out.find("Patroon 1\n  Invoer:   a1\n  Doel:     a1\n  Uitvoer:  *a2*\n"));
    EXPECT_EQ((std::vector<std::string>{"1", "1", "a1", "a1", "a2", "0"}),
              std::vector<std::string>(slots[1].begin(), slots[1].begin() + 6));

    // With one run the table has no run and seed columns, so the word is column 0; with several
    // runs both come before it.
    const Rows per_word = table_rows(dir.read("uit-woorden.tsv"));
    EXPECT_EQ((std::vector<std::string>{"word", "target_count", "right_count"}), per_word[0]);
    ASSERT_EQ(1u + 9, per_word.size());  // every word of the fixture is a target once
    long targets = 0, rights = 0;
    for (std::size_t r = 1; r < per_word.size(); ++r) {
        targets += std::stol(per_word[r][1]);
        rights += std::stol(per_word[r][2]);
        // The slots table's rows for this word agree.
        for (std::size_t s = 1; s < slots.size(); ++s) {
            // Since each word is a target once, its right count is 0 or 1 and can be compared as
            // text with the flag of its only slot.
            if (slots[s][3] == per_word[r][0]) {
                EXPECT_EQ(slots[s][5], per_word[r][2]);
            }
        }
    }
    EXPECT_EQ(words, targets);
    EXPECT_EQ(words_right, rights);
}

// Three copying networks, skewed more and more by biases of -2, -1.7 and -1.4, are reported in one
// job. The printed summaries are read back run by run, the mean and deviation are worked out again
// from them, and the closing overview and the three tables must agree.
TEST(TestTables, SeveralRunsGiveEachRunsFiguresThenTheirMeanAndDeviation) {
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("net.vec", copying_vectors);
    const std::vector<std::string> nets = {"kopie", "scheef", "schever"};
    dir.write("kopie.wt", copying_weights("-2"));
    dir.write("scheef.wt", copying_weights("-1.7"));
    dir.write("schever.wt", copying_weights("-1.4"));
    // One run's log gives its seed, one gives none, one is missing.
    dir.write("kopie.log", "# symprop -p zinnen.pat -S 12\n# 10 epochs\n# begintoestand 4711\n");
    // This log has no begintoestand line, so its seed is unknown, which is kept apart from a run
    // without a log, as schever is. In kopie.log the seed is the 4711 of that line, not the 12
    // given with -S.
    dir.write("scheef.log", "# symprop -p zinnen.pat\n# 10 epochs\n");
    const std::vector<std::string> seeds = {"4711", "onbekend", "geen log"};
    // The same three cases as the summary headings word them: a seed gets "begintoestand" before
    // it there, while the table cells and the overview column hold it bare.
    const std::vector<std::string> phrases = {"begintoestand 4711", "begintoestand onbekend",
                                              "geen log"};
    // Filled inside the captured child process, so the figures reach the parent only through the
    // printed output. They are marked with # to be found again, and 17 significant digits bring a
    // double back exactly.
    std::vector<TestSummary> summaries;
    const Outcome outcome = run_captured([&] {
        summaries = run_test_job(test_settings(dir, nets));
        // The child's figures, for the parent to recompute.
        for (const TestSummary& s : summaries)
            std::printf("#%li %li %.17g %li %.17g\n", s.right_per_slot[0], s.patterns_right,
                        s.error_total, s.units, s.largest_error);
    });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // The pattern by pattern listing belongs to a job with a single run; the first test finds it
    // there.
    EXPECT_EQ(std::string::npos, outcome.out.find("Patroon 1\n"));  // no listing
    // Each run's summary in turn, naming it by its result base and seed, and
    // its files.
    std::size_t at = 0;
    std::vector<double> words, patterns, mean_errors, largest;
    // The reading starts at the # of the first marked line, one past the newline that was searched
    // for. The extractions below skip white space, so they pass from one run's line to the next by
    // themselves.
    std::istringstream figures(outcome.out.substr(outcome.out.find("\n#") + 1));
    for (std::size_t r = 0; r < nets.size(); ++r) {
        const std::string head = "Run " + dir.path(nets[r]) + " (" + phrases[r] +
                                 "): " + dir.path(nets[r] + ".wt") + " met " +
                                 dir.path("net.vec") + "\nSamenvatting over 9 patronen";
        // Each search starts where the previous heading was found, so the summaries must come in
        // the order of the nets. `at` also makes the next line count this run's words and not the
        // first run's.
        at = outcome.out.find(head, at);
        ASSERT_NE(std::string::npos, at) << head;
        const auto [right, all] = counts(outcome.out, "Woorden goed:", at);
        char hash;
        long slot_right, patterns_right, units;
        double error_total, largest_error;
        // The fields are read in the order in which the child printed them; the two have to be
        // changed together.
        figures >> hash >> slot_right >> patterns_right >> error_total >> units >> largest_error;
        EXPECT_EQ(right, slot_right);
        words.push_back(100.0 * right / all);
        patterns.push_back(100.0 * patterns_right / 9);
        mean_errors.push_back(error_total / units);
        largest.push_back(largest_error);
    }
    // Were all runs alike, each deviation would be 0 and the comparisons below would show little.
    EXPECT_NE(words[0], words[2]);  // the runs differ

    // The mean and the sample standard deviation, computed plainly.
    const auto mean = [](const std::vector<double>& v) { return (v[0] + v[1] + v[2]) / 3; };
    // The sample deviation of exactly three values: the squared distances from the mean are
    // divided by 2, one less than the number of runs.
    const auto deviation = [&](const std::vector<double>& v) {
        const double m = mean(v);
        return std::sqrt(
            ((v[0] - m) * (v[0] - m) + (v[1] - m) * (v[1] - m) + (v[2] - m) * (v[2] - m)) / 2);
    };
    // The names share a directory and schever is the longest of the three, so it sets the width of
    // the first column. The heading "run" is filled up by that width less its own 3 characters.
    const std::size_t name_width = dir.path("schever").size();
    EXPECT_NE(std::string::npos,
              outcome.out.find("Over 3 runs:\n  run" + std::string(name_width - 3, ' ') +
                               "  begintoestand   slot 1  woorden patronen     gem. fout "
                               "grootste fout\n"));
    // The seed column is 13 wide, the length of "begintoestand", so 4711 is followed by 9 spaces.
    // The figure checked after it is that of slot 1, which equals the words' share because there
    // is only one slot.
    for (std::size_t r = 0; r < nets.size(); ++r) {
        const std::string name = dir.path(nets[r]);
        EXPECT_NE(std::string::npos,
                  outcome.out.find("\n  " + name + std::string(name_width - name.size(), ' ') +
                                   "  " + seeds[r] + std::string(13 - seeds[r].size(), ' ') +
                                   " " + printed("%7.1f%%", words[r])))
            << name;
    }
    // The five cells are slot 1, words, patterns, mean error and largest error. The seed column is
    // blank in these two rows and leaves no word, otherwise there would be six.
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

    // The tables hold every run, named by its result base and seed.
    const Rows slots = table_rows(dir.read("uit-slots.tsv"));
    // The runs follow one another under a single header, with run and seed put before the other
    // columns. That moves the flag for a right word from column 5 to column 7.
    ASSERT_EQ(1u + 3 * 9, slots.size());
    EXPECT_EQ("run", slots[0][0]);
    EXPECT_EQ("seed", slots[0][1]);
    for (std::size_t r = 0; r < nets.size(); ++r) {
        long right = 0;
        // Run r has the rows 1 + 9r up to 9(r + 1): for the second run, r = 1, these are rows 10
        // to 18.
        for (std::size_t row = 1 + 9 * r; row < 1 + 9 * (r + 1); ++row) {
            EXPECT_EQ(dir.path(nets[r]), slots[row][0]);
            EXPECT_EQ(seeds[r], slots[row][1]);
            right += slots[row][7] == "1";
        }
        EXPECT_DOUBLE_EQ(words[r], 100.0 * right / 9);
    }
    const Rows per_word = table_rows(dir.read("uit-woorden.tsv"));
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "word", "target_count", "right_count"}),
              per_word[0]);
    EXPECT_EQ(1u + 3 * 9, per_word.size());

    // The runs table: a row per run, then the mean and the deviation rows
    // with the values the printout rounds.
    const Rows runs = table_rows(dir.read("uit-runs.tsv"));
    // The header, three runs and two closing rows: the mean is row 4 and the deviation row 5.
    // Columns 8, 10, 11 and 12 hold the words' and patterns' percentages, the mean error and the
    // largest error.
    ASSERT_EQ(1u + 3 + 2, runs.size());
    for (std::size_t r = 0; r < nets.size(); ++r) {
        EXPECT_EQ(dir.path(nets[r]), runs[1 + r][0]);
        EXPECT_EQ(seeds[r], runs[1 + r][1]);
        EXPECT_DOUBLE_EQ(words[r], number(runs[1 + r][8]));
        EXPECT_DOUBLE_EQ(mean_errors[r], number(runs[1 + r][11]));
    }
    EXPECT_EQ((std::vector<std::string>{"gemiddelde", ""}),
              std::vector<std::string>(runs[4].begin(), runs[4].begin() + 2));
    EXPECT_EQ("standaardafwijking", runs[5][0]);
    // The cells are compared as numbers and not as the rounded text of the printout, so a table
    // that stored 1 or 6 decimals would fail.
    EXPECT_DOUBLE_EQ(mean(words), number(runs[4][8]));
    EXPECT_DOUBLE_EQ(deviation(words), number(runs[5][8]));
    EXPECT_DOUBLE_EQ(mean(patterns), number(runs[4][10]));
    EXPECT_NEAR(mean(mean_errors), number(runs[4][11]), 1e-15);
    EXPECT_NEAR(deviation(largest), number(runs[5][12]), 1e-15);
}

TEST(TestTables, WithCategoriesTheDecodedWordsCategoryIsCountedPerRun) {
    // A skewed copying network decodes some words to a neighbour. Their
    // categories: the a's and b's as groups, c1 and c2 "c" with a1, and c3
    // none, so that its slot is not counted.
    TempDir dir;
    dir.write("zinnen.pat", copying_patterns);
    dir.write("net.vec", copying_vectors);
    dir.write("scheef.wt", copying_weights("-1.4"));
    // The a1 line comes first and gives c, so the order in which the file first names the
    // categories is c, a, b and not alphabetical; the confusion table must keep it. The word niet
    // is no target in the patterns, so its line may not change any count.
    dir.write("woorden.cat",
              "a1\tc\na2\ta\na3\ta\nb1\tb\nb2\tb\nb3\tb\nc1\tc\nc2\tc\nniet\tb\n");
    AnalyseSettings settings = test_settings(dir, {"scheef"});
    settings.categories_file = dir.path("woorden.cat");
    const Outcome outcome = run_captured([&] { run_test_job(settings); });
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::map<std::string, std::string> category = {
        {"a1", "c"}, {"a2", "a"}, {"a3", "a"}, {"b1", "b"}, {"b2", "b"},
        {"b3", "b"}, {"c1", "c"}, {"c2", "c"}};
    long counted = 0, same = 0, wrong = 0;
    const Rows slots = table_rows(dir.read("uit-slots.tsv"));
    for (std::size_t r = 1; r < slots.size(); ++r) {
        const auto target = category.find(slots[r][3]);
        // A target without a category is left out altogether, so the share is taken over 8 slots
        // and not 9.
        if (target == category.end()) continue;
        ++counted;
        const auto decoded = category.find(slots[r][4]);
        // A word decoded right counts as the same category, and so does a wrong one from the
        // target's group. A decoded word without a category counts as a different one.
        same += decoded != category.end() && decoded->second == target->second;
        wrong += slots[r][5] == "0";
    }
    ASSERT_EQ(8, counted);
    ASSERT_GT(wrong, 0);
    ASSERT_LT(same, counted);  // the fixture decodes some word into another category
    EXPECT_NE(std::string::npos,
              outcome.out.find(printed("  Zelfde categorie:     %5.1f%%", 100.0 * same / 8) +
                               " (" + std::to_string(same) + " van 8)\n"))
        << outcome.out;
    const Rows runs = table_rows(dir.read("uit-runs.tsv"));
    ASSERT_EQ(2u, runs.size());
    // The category columns are looked up by name, so the test does not depend on where they stand
    // in the row; the name must be in the header.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(
            std::find(runs[0].begin(), runs[0].end(), name) - runs[0].begin());
    };
    EXPECT_EQ("8", runs[1][column("categorised")]);
    EXPECT_EQ(std::to_string(same), runs[1][column("same_category")]);
    EXPECT_DOUBLE_EQ(100.0 * same / 8, number(runs[1][column("same_category_pct")]));

    // The confusion of categories, counted again from the slots table: a
    // row per target category that was a target (c, a, b: the file's order)
    // and decoded category (c, a, b, then none, empty), with its share of
    // the target category's slots.
    std::map<std::pair<std::string, std::string>, long> cells;
    std::map<std::string, long> totals;
    for (std::size_t r = 1; r < slots.size(); ++r) {
        const auto target = category.find(slots[r][3]);
        if (target == category.end()) continue;
        const auto decoded = category.find(slots[r][4]);
        // An empty name stands for a decoded word without a category, as in the table, so the
        // counts of a target category add up to its total.
        ++cells[{target->second, decoded == category.end() ? "" : decoded->second}];
        ++totals[target->second];
    }
    Rows expected = {{"target_category", "decoded_category", "count", "share"}};
    for (const char* target : {"c", "a", "b"}) {
        if (totals[target] == 0) continue;
        // Each target category gets all four rows, also where the count is 0: reading a pair that
        // never occurred makes a zero entry. With three targets in c, two in a and three in b,
        // that is 12 rows under the header.
        for (const char* decoded : {"c", "a", "b", ""}) {
            const long count = cells[{target, decoded}];
            expected.push_back({target, decoded, std::to_string(count),
                                exact_number(static_cast<double>(count) / totals[target])});
        }
    }
    EXPECT_EQ(expected, table_rows(dir.read("uit-categorieen.tsv")));
    EXPECT_NE(std::string::npos,
              outcome.out.find("  Categorie van het doel (regels) tegen die van het "
                               "gedecodeerde woord:\n    doel"));
}

TEST(TableNumbers, TheShortestNumeralThatReadsBackAndWholeNumbersWithoutExponent) {
    const struct {
        double value;
        const char* numeral;
    } doubles[] = {{100, "100"}, {0.5, "0.5"}, {1.0 / 3, "0.3333333333333333"}, {-20, "-20"},
                   {1e20, "1e+20"}, {0.0001, "0.0001"}, {1.5e-7, "1.5e-07"}, {0, "0"}};
    for (const auto& c : doubles)
        EXPECT_EQ(c.numeral, exact_number(c.value)) << c.value;
    // The shortest numeral is taken for the type itself: 0.05f gives 0.05, not the longer digits
    // of its value as a double. 3000000 must be written out even though 3e+06 is shorter, while
    // 1e30 keeps its exponent.
    const struct {
        float value;
        const char* numeral;
    } floats[] = {{100.0f, "100"}, {0.05f, "0.05"}, {3000000.0f, "3000000"}, {1e30f, "1e+30"}};
    for (const auto& c : floats)
        EXPECT_EQ(c.numeral, table_number(c.value)) << c.value;
}

TEST(RunSpread, MeanAndSampleDeviation) {
    const RunSpread three = spread_across_runs({2, 4, 9});
    EXPECT_DOUBLE_EQ(5, three.mean);
    // The deviation is optional, so its presence is asserted before it is read.
    ASSERT_TRUE(three.deviation);
    EXPECT_DOUBLE_EQ(std::sqrt(13.0), *three.deviation);  // (9 + 1 + 16) / (3 - 1)
    // Two equal values have a spread of 0; one value has none at all, and no
    // value not even a mean.
    EXPECT_EQ(0.0, spread_across_runs({7, 7}).deviation);
    const RunSpread one = spread_across_runs({7});
    EXPECT_DOUBLE_EQ(7, one.mean);
    EXPECT_FALSE(one.deviation);
    // NaN equals nothing, itself included, so it needs isnan and not a comparison.
    EXPECT_TRUE(std::isnan(spread_across_runs({}).mean));
    EXPECT_FALSE(spread_across_runs({}).deviation);
}

// A vectors file starts with its vector length, then gives each word followed by that many
// components. The job is run three times: one file to standard output, two files to a table file,
// and two files of unequal length, which it must refuse.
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
    // Both the file's text and the table's cell are read as float, since the table may spell a
    // value differently, such as -0.000001 with an exponent, as long as it gives the same float.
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
    // With a table base the table goes to its file, standard output stays empty, and the notice of
    // the saved file goes to the error output.
    EXPECT_EQ("", two.out);
    EXPECT_EQ("Tabel bewaard in " + dir.path("uit-vectoren.tsv") + "\n", two.err);
    const Rows both = table_rows(dir.read("uit-vectoren.tsv"));
    // Four words of een.vec and two of twee.vec under one header, so row 3 is the first file's
    // jongen and row 6 the second's.
    ASSERT_EQ(1u + 4 + 2, both.size());
    EXPECT_EQ((std::vector<std::string>{"run", "seed", "word", "v1", "v2", "v3"}), both[0]);
    EXPECT_EQ((std::vector<std::string>{dir.path("twee"), "geen log", "jongen", "1", "2", "3"}),
              both[6]);
    EXPECT_EQ(dir.path("een"), both[3][0]);

    // One table has one set of columns.
    dir.write("kort.vec", "2\n!NILL\n0.05\n0.05\n");
    settings.vectors_files = {dir.path("een.vec"), dir.path("kort.vec")};
    // Without a base the table would go to standard output again, so the empty output checked
    // below shows that the lengths are compared before the first row is printed.
    settings.table_base.reset();
    const Outcome mixed = run_captured([&] { run_vectors_job(settings); });
    EXPECT_EQ(1, mixed.status);
    EXPECT_EQ("", mixed.out);
    EXPECT_EQ(report("Vectorlengte 2 van " + dir.path("kort.vec") + " verschilt van 3 van " +
                     dir.path("een.vec")),
              mixed.err);
}
