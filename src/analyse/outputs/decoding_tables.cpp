/*
 * Builds the test job's tab-separated tables as text in memory, without writing a file. Slot, word
 * and confusion rows are appended to strings the caller keeps, each after a `row_start` that must
 * match the header chosen for it. The runs table goes another way: summary_figures collects a grid
 * of optional numbers with its header, and runs_table adds the labels for the mean and deviation
 * rows before figure_table_text turns it into text.
 */
#include "analyse/outputs/decoding_tables.h"

#include <algorithm>
#include <cstdlib>

#include "analyse/outputs/decoding_summary.h"
#include "analyse/outputs/tables.h"
#include "base/extended.h"

std::string slots_header(bool with_run) {
    return std::string(with_run ? "run\tseed\t" : "") +
           "pattern\tslot\tinput\ttarget\tdecoded\tright\tdistance_decoded\tdistance_target\t"
           "mean_error\tlargest_error\n";
}

std::string words_header(bool with_run) {
    return std::string(with_run ? "run\tseed\t" : "") + "word\ttarget_count\tright_count\n";
}

void add_slot_rows(TestTables& tables, const std::string& row_start,
                   const DecodedPattern& pattern) {
    // The input words are joined by spaces into a single cell, which is repeated on each slot's
    // row so that a row can be read on its own.
    std::string input;
    for (std::size_t s = 0; s < pattern.input.size(); ++s) {
        if (s > 0) input += ' ';
        input += pattern.input[s];
    }
    for (std::size_t s = 0; s < pattern.target.size(); ++s) {
        // Slots are numbered from 1, and `right` is the inverse of the `wrong` flag. The target's
        // length sets the number of rows, so the other per-slot vectors must be at least as long.
        append_to(tables.slots, "%s%li\t%zu\t%s\t%s\t%s\t%i\t%s\t%s\t%s\t%s\n", row_start.c_str(),
                  pattern.number, s + 1, input.c_str(), pattern.target[s].c_str(),
                  pattern.decoded[s].c_str(), pattern.wrong[s] ? 0 : 1,
                  table_number(pattern.distance_decoded[s]).c_str(),
                  table_number(pattern.distance_target[s]).c_str(),
                  exact_number(pattern.slot_mean_error[s]).c_str(),
                  exact_number(pattern.slot_largest_error[s]).c_str());
    }
}

void add_word_rows(TestTables& tables, const std::string& row_start, const TestSummary& summary) {
    for (const WordCount& word : summary.words)
        append_to(tables.words, "%s%s\t%li\t%li\n", row_start.c_str(), word.word.c_str(),
                  word.targets, word.right);
}

// The header, the `count` flags and each row are built in parallel and must list the same columns
// in the same order. With 2 slots and no categories that is 2 + 4 + 5 + 4 = 15 columns; categories
// add 3. A column added to one must be added to all three.
FigureTable summary_figures(const std::vector<TestSummary>& summaries,
                            const std::string& leading_header,
                            const std::vector<std::string>& leading, float tolerance,
                            bool categories) {
    // The run with the most slots sets the columns for all rows.
    long slots = 0;
    for (const TestSummary& summary : summaries)
        slots = std::max(slots, summary.output_slots);
    FigureTable table;
    table.header = leading_header + "\tpatterns\tslots";
    // True marks a column of whole counts, false one of percentages, errors or the tolerance.
    table.count = {true, true};
    for (long s = 1; s <= slots; ++s) {
        append_to(table.header, "\tslot_%li_right\tslot_%li_right_pct", s, s);
        table.count.insert(table.count.end(), {true, false});
    }
    table.header += "\twords\twords_right\twords_right_pct\tpatterns_right\tpatterns_right_pct";
    table.count.insert(table.count.end(), {true, true, false, true, false});
    if (categories) {
        table.header += "\tcategorised\tsame_category\tsame_category_pct";
        table.count.insert(table.count.end(), {true, true, false});
    }
    table.header += "\tmean_error\tlargest_error\ttolerance\tabove";
    table.count.insert(table.count.end(), {false, false, false, true});
    for (std::size_t r = 0; r < summaries.size(); ++r) {
        const TestSummary& summary = summaries[r];
        std::vector<std::optional<double>> row = {static_cast<double>(summary.patterns),
                                                  static_cast<double>(summary.output_slots)};
        for (long s = 0; s < slots; ++s) {
            if (s < summary.output_slots) {
                row.emplace_back(static_cast<double>(summary.right_per_slot[s]));
                row.emplace_back(percent(summary.right_per_slot[s], summary.patterns));
            } else {
                // Two empty cells, for the count and its percentage, keep the later columns of a
                // run with fewer slots in line.
                row.insert(row.end(), 2, std::nullopt);
            }
        }
        // Uses the run's own slot count, so slots left empty above do not count as wrong words.
        const long words = summary.patterns * summary.output_slots;
        row.emplace_back(static_cast<double>(words));
        row.emplace_back(static_cast<double>(words_right(summary)));
        row.emplace_back(percent(words_right(summary), words));
        row.emplace_back(static_cast<double>(summary.patterns_right));
        row.emplace_back(percent(summary.patterns_right, summary.patterns));
        if (categories) {
            row.emplace_back(static_cast<double>(summary.categorised));
            row.emplace_back(static_cast<double>(summary.same_category));
            row.emplace_back(percent(summary.same_category, summary.categorised));
        }
        row.emplace_back(mean_error(summary));
        row.emplace_back(summary.largest_error);
        // The tolerance as the numeral of -q gives it, not as the float holds it.
        row.emplace_back(decimal_value(table_number(tolerance)));
        row.emplace_back(static_cast<double>(summary.above));
        // Read by the summary's index, so `leading` needs an entry for every summary.
        table.leading.push_back(leading[r]);
        table.figures.push_back(row);
    }
    return table;
}

std::string runs_table(const std::vector<TestSummary>& summaries, const std::vector<RunName>& names,
                       float tolerance, bool categories) {
    std::vector<std::string> leading;
    leading.reserve(names.size());
    for (const RunName& name : names)
        leading.push_back(run_cells(name));
    FigureTable table = summary_figures(summaries, "run\tseed", leading, tolerance, categories);
    // The closing tab leaves the seed cell empty, so that these rows also fill both leading
    // columns, run and seed.
    table.mean_leading = "gemiddelde\t";
    table.deviation_leading = "standaardafwijking\t";
    return figure_table_text(table);
}

std::string confusion_header(const std::string& leading_header) {
    return leading_header + "target_category\tdecoded_category\tcount\tshare\n";
}

void add_confusion_rows(std::string& table, const std::string& row_start,
                        const std::vector<std::string>& names,
                        const std::vector<std::vector<long>>& confusion) {
    for (std::size_t t = 0; t < confusion.size(); ++t) {
        long total = 0;
        for (long count : confusion[t])
            total += count;
        // Skipping a category that was never a target also keeps the division below from having a
        // total of 0.
        if (total == 0) continue;
        for (std::size_t d = 0; d < confusion[t].size(); ++d) {
            const long count = confusion[t][d];
            // The index past the last name stands for words without a category and gives an empty
            // cell.
            const std::string decoded = d < names.size() ? names[d] : "";
            // `count` is converted before the division, as two longs would give 0 for 3 of 4
            // instead of 0.75. Cells with a count of 0 are written too, so each target category
            // shown has a full set of rows.
            append_to(table, "%s%s\t%s\t%li\t%s\n", row_start.c_str(), names[t].c_str(),
                      decoded.c_str(), count,
                      exact_number(to_double(extended(count) / total)).c_str());
        }
    }
}
