/*
 * Turns the counts in TestSummary into printed percentages and errors, for one run or for several
 * side by side. The table across runs keeps every figure twice: in the row printed for its run,
 * and in a list per column from which the closing mean and deviation rows are computed.
 */
#include "analyse/test_summary.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analyse/run_statistics.h"

namespace {

// 100.0 makes the division one of doubles: 3 of 8 gives 37.5. An empty whole gives 0 instead of a
// division by zero.
double percent(long part, long whole) {
    return whole == 0 ? 0.0 : 100.0 * part / whole;
}

// The mean is per output unit, not per pattern; a summary without units gives 0.
double mean_error(const TestSummary& summary) {
    return summary.units == 0 ? 0.0 : summary.error_total / summary.units;
}

}  // namespace

void print_test_summary(const TestSummary& summary, float quit_error) {
    const long output_slots = summary.output_slots;
    long words_right = 0;
    std::printf("Samenvatting over %li patronen met %li uitvoerslots:\n", summary.patterns,
                output_slots);
    std::printf("  Goed per slot:       ");
    for (long s = 0; s < output_slots; ++s) {
        std::printf(" %5.1f%%", percent(summary.right_per_slot[s], summary.patterns));
        // The slot counts are added up while they are printed, for the line of words right below.
        words_right += summary.right_per_slot[s];
    }
    std::printf("\n");
    // Every pattern has one word in each output slot: 50 patterns of 3 slots make 150 words.
    const long words = summary.patterns * output_slots;
    std::printf("  Woorden goed:         %5.1f%% (%li van %li)\n", percent(words_right, words),
                words_right, words);
    std::printf("  Patronen geheel goed: %5.1f%% (%li van %li)\n",
                percent(summary.patterns_right, summary.patterns), summary.patterns_right,
                summary.patterns);
    std::printf("  Gemiddelde fout:      %.6f\n", mean_error(summary));
    std::printf("  Grootste fout:        %.6f\n", summary.largest_error);
    std::printf("  Aantal groter dan %4.2f: %li\n", quit_error, summary.above);
}

void print_across_runs(const std::vector<TestSummary>& summaries) {
    // Runs of one corpus share their slots; a run with fewer leaves its
    // missing slots out of those slots' figures.
    long slots = 0;
    for (const TestSummary& summary : summaries)
        slots = std::max(slots, summary.output_slots);
    std::printf("Over %zu runs:\n  %-18s", summaries.size(), "");
    for (long s = 0; s < slots; ++s) {
        const std::string label = "slot " + std::to_string(s + 1);
        std::printf(" %8s", label.c_str());
    }
    std::printf(" %8s %8s %13s %13s\n", "woorden", "patronen", "gem. fout", "grootste fout");

    // Column c of every run: the slots, then words, patterns, mean and largest error.
    const long columns = slots + 4;
    // One list per column, and the lists may differ in length, since a run adds nothing for slots
    // it lacks.
    std::vector<std::vector<double>> figures(columns);
    const auto row = [&](const char* label, const std::vector<double>& values) {
        // The width 18 is that of the longest label, "standaardafwijking"; the heading starts with
        // the same blank width.
        std::printf("  %-18s", label);
        for (long c = 0; c < columns; ++c) {
            // Slots, words and patterns are percentages, the last two columns errors. With 2
            // slots, columns 0 to 3 are percentages and 4 and 5 errors. The widths, 7 digits plus
            // the percent sign and 13, match the heading's.
            if (c < slots + 2) {
                std::printf(" %7.1f%%", values[c]);
            } else {
                std::printf(" %13.6f", values[c]);
            }
        }
        std::printf("\n");
    };
    for (std::size_t r = 0; r < summaries.size(); ++r) {
        const TestSummary& summary = summaries[r];
        // A slot the run lacks prints as 0.0% in its row but never enters figures. If only run 1
        // has slot 3, at 80%, run 2 shows 0.0% there while the mean is taken from 80 alone.
        std::vector<double> values(columns, 0.0);
        long words_right = 0;
        for (long s = 0; s < summary.output_slots; ++s) {
            values[s] = percent(summary.right_per_slot[s], summary.patterns);
            figures[s].push_back(values[s]);
            words_right += summary.right_per_slot[s];
        }
        // Taken from the summed counts and the run's own number of slots, not from the widest
        // run's.
        values[slots] = percent(words_right, summary.patterns * summary.output_slots);
        values[slots + 1] = percent(summary.patterns_right, summary.patterns);
        values[slots + 2] = mean_error(summary);
        values[slots + 3] = summary.largest_error;
        for (long c = slots; c < columns; ++c)
            figures[c].push_back(values[c]);
        const std::string label = "run " + std::to_string(r + 1);
        row(label.c_str(), values);
    }
    std::vector<double> means(columns), deviations(columns);
    for (long c = 0; c < columns; ++c) {
        const RunSpread spread = spread_across_runs(figures[c]);
        means[c] = spread.mean;
        deviations[c] = spread.deviation;
    }
    row("gemiddelde", means);
    row("standaardafwijking", deviations);
}
