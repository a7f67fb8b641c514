/*
 * Prints decoding results to standard output at three levels: one pattern, one run, and several
 * runs side by side. The small helpers percent, mean_error and words_right derive the figures from
 * a TestSummary's counts, so the blocks for one run and for several agree. The overview of several
 * runs gathers each figure by column while it prints the runs, and takes the mean and deviation
 * rows from those columns. The confusion table serves both a single run and the sum of the runs.
 */
#include "analyse/outputs/decoding_summary.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analyse/measures/run_statistics.h"
#include "analyse/outputs/printed_spread.h"
#include "base/printed.h"

double percent(long part, long whole) {
    // The factor 100.0 makes the whole product a double, so 1 of 8 gives 12.5 and not an integer
    // quotient.
    return whole == 0 ? 0.0 : 100.0 * part / whole;
}

double mean_error(const TestSummary& summary) {
    // A run without units has an error of 0 here, which avoids dividing by zero.
    return summary.units == 0 ? 0.0 : summary.error_total / summary.units;
}

long words_right(const TestSummary& summary) {
    long right = 0;
    for (long count : summary.right_per_slot)
        right += count;
    return right;
}

namespace {

// With `wrong` given, it must hold a flag for each word, since both are read at the same index;
// without it no word is marked.
void print_words(const char* label, const std::vector<std::string>& words,
                 const std::vector<bool>* wrong = nullptr) {
    std::printf("  %-9s", label);
    for (std::size_t s = 0; s < words.size(); ++s) {
        if (wrong != nullptr && (*wrong)[s]) {
            std::printf(" *%s*", words[s].c_str());
        } else {
            std::printf(" %s", words[s].c_str());
        }
    }
    std::printf("\n");
}

}  // namespace

void print_decoded_pattern(const DecodedPattern& pattern) {
    std::printf("Patroon %li\n", pattern.number);
    print_words("Invoer:", pattern.input);
    print_words("Doel:", pattern.target);
    print_words("Uitvoer:", pattern.decoded, &pattern.wrong);
    std::printf("  Grootste fout: %.6f\n", printed(pattern.largest_error));
}

void print_test_summary(const TestSummary& summary, float quit_error, bool categories) {
    const long output_slots = summary.output_slots;
    std::printf("Samenvatting over %li patronen met %li uitvoerslots:\n", summary.patterns,
                output_slots);
    std::printf("  Goed per slot:       ");
    // Each slot is measured against the patterns, as every pattern fills a slot once;
    // right_per_slot must have at least output_slots entries.
    for (long s = 0; s < output_slots; ++s)
        std::printf(" %5.1f%%", percent(summary.right_per_slot[s], summary.patterns));
    std::printf("\n");
    // A pattern counts once per slot: 50 patterns with 3 slots make 150 words.
    const long words = summary.patterns * output_slots, right = words_right(summary);
    std::printf("  Woorden goed:         %5.1f%% (%li van %li)\n", percent(right, words), right,
                words);
    std::printf("  Patronen geheel goed: %5.1f%% (%li van %li)\n",
                percent(summary.patterns_right, summary.patterns), summary.patterns_right,
                summary.patterns);
    if (categories) {
        // The share is taken over `categorised`, not over all the words, so its denominator can
        // differ from that of the words above.
        std::printf("  Zelfde categorie:     %5.1f%% (%li van %li)\n",
                    percent(summary.same_category, summary.categorised), summary.same_category,
                    summary.categorised);
    }
    std::printf("  Gemiddelde fout:      %.6f\n", printed(mean_error(summary)));
    std::printf("  Grootste fout:        %.6f\n", printed(summary.largest_error));
    // `quit_error` only labels this line, in two decimals; the count was made earlier and is not
    // recomputed here.
    std::printf("  Aantal groter dan %4.2f: %li\n", quit_error, summary.above);
    if (categories) print_category_confusion(summary.category_names, summary.confusion);
}

void print_category_confusion(const std::vector<std::string>& names,
                              const std::vector<std::vector<long>>& confusion) {
    std::vector<std::string> columns = names;
    // The extra column comes last, so each row of `confusion` needs one entry more than there are
    // names, with the words without a category at the end.
    columns.push_back("(geen)");
    // The cells first, so that every column is as wide as its widest cell.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> rows;
    std::size_t label_width = 4;  // "doel"
    std::vector<std::size_t> widths;
    widths.reserve(columns.size());
    for (const std::string& column : columns)
        widths.push_back(column.size());
    for (std::size_t t = 0; t < confusion.size(); ++t) {
        long total = 0;
        for (long count : confusion[t])
            total += count;
        // Rows without targets are left out of `rows` and `cells` alike, so a position in these
        // two no longer equals the category's index in `confusion`.
        if (total == 0) continue;
        rows.push_back(names[t]);
        label_width = std::max(label_width, names[t].size());
        cells.emplace_back();
        for (std::size_t d = 0; d < columns.size(); ++d) {
            // An empty cell reads "0", without a share, so that the others stand out.
            char cell[64];
            if (confusion[t][d] == 0) {
                std::snprintf(cell, sizeof cell, "0");
            } else {
                std::snprintf(cell, sizeof cell, "%li (%.1f%%)", confusion[t][d],
                              percent(confusion[t][d], total));
            }
            cells.back().push_back(cell);
            // Widths count bytes. A cell such as "12 (80.0%)" widens a column with a four-letter
            // name to 10.
            widths[d] = std::max(widths[d], cells.back().back().size());
        }
    }
    std::printf("  Categorie van het doel (regels) tegen die van het gedecodeerde woord:\n");
    std::printf("    %-*s", static_cast<int>(label_width), "doel");
    for (std::size_t d = 0; d < columns.size(); ++d)
        std::printf("  %*s", static_cast<int>(widths[d]), columns[d].c_str());
    std::printf("\n");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::printf("    %-*s", static_cast<int>(label_width), rows[r].c_str());
        for (std::size_t d = 0; d < columns.size(); ++d)
            std::printf("  %*s", static_cast<int>(widths[d]), cells[r][d].c_str());
        std::printf("\n");
    }
}

// Summaries and names are matched by index, so there must be a name for each summary. With
// `categories` there must be at least one summary, because the first one supplies the names for
// the confusion table.
void print_across_runs(const std::vector<TestSummary>& summaries, const std::vector<RunName>& names,
                       bool categories) {
    // Runs of one corpus share their slots; a run with fewer leaves its
    // missing slots out of those slots' figures.
    long slots = 0;
    for (const TestSummary& summary : summaries)
        slots = std::max(slots, summary.output_slots);
    // The starting widths are the lengths of "standaardafwijking" and "begintoestand", so those
    // labels fit even when the run names are short.
    int name_width = 18, seed_width = 13;
    for (const RunName& name : names) {
        name_width = std::max(name_width, static_cast<int>(name.base.size()));
        seed_width = std::max(seed_width, static_cast<int>(name.seed_text.size()));
    }
    std::printf("Over %zu runs:\n  %-*s  %-*s", summaries.size(), name_width, "run", seed_width,
                "begintoestand");
    for (long s = 0; s < slots; ++s) {
        const std::string label = "slot " + std::to_string(s + 1);
        std::printf(" %8s", label.c_str());
    }
    std::printf(" %8s %8s", "woorden", "patronen");
    if (categories) std::printf(" %9s", "categorie");
    std::printf(" %13s %13s\n", "gem. fout", "grootste fout");

    // Column c of every run: the slots, then words, patterns, the category
    // share with categories, the mean and the largest error.
    const long shares = slots + 2 + (categories ? 1 : 0), columns = shares + 2;
    std::vector<std::vector<double>> figures(columns);
    // A figure a run does not have is blank; a deviation of one run's
    // figure (`one_run`) is "—".
    const auto row = [&](const std::string& label, const std::string& seed,
                         const std::vector<double>& values, const std::vector<bool>& present,
                         bool one_run = false) {
        std::printf("  %-*s  %-*s", name_width, label.c_str(), seed_width, seed.c_str());
        for (long c = 0; c < columns; ++c) {
            // These widths repeat those of the header line above, 9 for the category, 8 for the
            // other shares and 13 for the errors; change them together.
            const int width = c < shares ? (categories && c == shares - 1 ? 9 : 8) : 13;
            if (!present[c]) {
                // The temporary strings live until the printf call ends, so their c_str() pointers
                // stay valid for it.
                std::printf(" %s", one_run ? printed_deviation(std::nullopt, width, 0).c_str()
                                           : std::string(width, ' ').c_str());
            } else if (c < shares) {
                // One place less for the number, as the percent sign takes the last.
                std::printf(" %*.1f%%", width - 1, printed(values[c]));
            } else {
                std::printf(" %*.6f", width, printed(values[c]));
            }
        }
        std::printf("\n");
    };
    for (std::size_t r = 0; r < summaries.size(); ++r) {
        const TestSummary& summary = summaries[r];
        std::vector<double> values(columns, 0.0);
        std::vector<bool> present(columns, true);
        for (long s = 0; s < slots; ++s) {
            present[s] = s < summary.output_slots;
            if (present[s]) values[s] = percent(summary.right_per_slot[s], summary.patterns);
        }
        // Divided by the run's own slots, not the widest run's, so a run with fewer slots is not
        // marked down for those it lacks.
        values[slots] = percent(words_right(summary), summary.patterns * summary.output_slots);
        values[slots + 1] = percent(summary.patterns_right, summary.patterns);
        if (categories) values[slots + 2] = percent(summary.same_category, summary.categorised);
        values[shares] = mean_error(summary);
        values[shares + 1] = summary.largest_error;
        for (long c = 0; c < columns; ++c) {
            // A missing slot is skipped rather than entered as 0, which would pull down that
            // slot's mean.
            if (present[c]) figures[c].push_back(values[c]);
        }
        row(names[r].base, names[r].seed_text, values, present);
    }
    std::vector<double> means(columns), deviations(columns);
    std::vector<bool> spread(columns);
    for (long c = 0; c < columns; ++c) {
        const RunSpread across = spread_across_runs(figures[c]);
        means[c] = across.mean;
        spread[c] = across.deviation.has_value();
        // The 0 is only a filler: `spread` is false for such a column, and `row` then prints the
        // mark instead of the value.
        deviations[c] = across.deviation.value_or(0);
    }
    // Every mean can be shown, because `slots` is the largest slot count and so each slot column
    // has a figure from some run.
    const std::vector<bool> all(columns, true);
    row("gemiddelde", "", means, all);
    row("standaardafwijking", "", deviations, spread, true);
    if (!categories) return;
    // Pointers into `summaries`, so the confusion matrices are not copied just to be summed.
    std::vector<const TestSummary*> each;
    each.reserve(summaries.size());
    for (const TestSummary& summary : summaries)
        each.push_back(&summary);
    std::printf("De %zu runs samen:\n", summaries.size());
    // The first run's names label the sum, which holds only if the runs list their categories in
    // the same order.
    print_category_confusion(summaries.front().category_names, summed_confusion(each));
}
