/*
 * Checks the line of statistics that print_epoch_stats writes, captured as text from a child. The
 * first test recomputes each column independently from the run's errors, weights and vectors and
 * compares the whole line. The others plant chosen errors or use very small corpora to reach the
 * edges: errors at the counting threshold, and vectors too few for a mean or deviation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "net/network.h"
#include "support/capture.h"
#include "support/small_run.h"

namespace {

std::string stats_line(const RunState& run) {
    return run_captured([&] { print_epoch_stats(run); }).out;
}

// Mean and sample deviation worked out in double from the values, for a
// check of the columns to their printed three decimals.
struct Moments {
    double mean, deviation;
};
// Needs at least two values: the squares are divided by n - 1, so a single value would give 0 / 0,
// not the zero that the printed line shows.
Moments moments(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean = sum / values.size();
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / (values.size() - 1))};
}

}  // namespace

TEST(EpochStats, ColumnsSummariseErrorsWeightsAndVectors) {
    TempDir dir;
    RunState run = small_run(dir, "a b / c\nc / a b\n", 3, 0, 31);
    run.epoch = 12;
    evaluate_all(run);
    const std::string line = stats_line(run);
    // The widths add up to 6 + 9 + 9 + 6 + 6 x 8 = 78.
    ASSERT_EQ(79u, line.size());  // 78 characters and the newline
    EXPECT_EQ('\n', line.back());

    const Network& net = run.network;
    std::vector<double> w1, w2, vec, errors;
    // Indices start at 1, which leaves the bias weights in row 0 out of the statistics.
    for (long i = 1; i <= net.input_units; ++i)
        for (long j = 1; j <= net.hidden_units; ++j)
            w1.push_back(net.W1[i][j]);
    for (long j = 1; j <= net.hidden_units; ++j)
        for (long k = 1; k <= net.output_units; ++k)
            w2.push_back(net.W2[j][k]);
    // The corpus's own symbols a, b and c have rows 2 to 4; the two rows before them do not count.
    for (long y = 2; y < 5; ++y)
        for (long c = 0; c < 3; ++c)
            vec.push_back(run.symbols.vectors[y][c]);
    double total = 0, highest = 0;
    int above = 0;
    for (float e : run.patterns.error_table.cells) {
        total += e;
        highest = std::max<double>(highest, e);
        above += e > 3 * 0.05f;
    }
    const Moments m1 = moments(w1), m2 = moments(w2), mv = moments(vec);
    char expected[200];
    // The order is that of the header: both weight deviations, then both weight means, but for the
    // vectors deviation and mean side by side.
    std::snprintf(expected, sizeof expected, "%6i%9.2f%9.3f%6i%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f\n", 12,
                  total, highest, above, m1.deviation, m2.deviation, m1.mean, m2.mean, mv.deviation,
                  mv.mean);
    EXPECT_EQ(expected, line);
    // Guards the comparison above: with no error over the threshold, a count stuck at zero would
    // pass too.
    EXPECT_GT(above, 0);
}

TEST(EpochStats, TheCountComparesWithThreeTimesTheToleranceUnrounded) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 1, 2);  // one output unit
    const struct {
        float quit_error;
        float error;
        int counted;
    } cases[] = {
        {0.25f, 0.75f, 0},  // exactly three times: not above
        {0.25f, std::nextafter(0.75f, 1.0f), 1},
        {0.05f, 0.15f, 1},  // float(0.15) > 3 x float(0.05) in extended, < when rounded to float
        {0.05f, 0.14999999f, 0},
    };
    for (const auto& c : cases) {
        run.settings.quit_error = c.quit_error;
        // The only error is planted directly, with no evaluation afterwards that would overwrite
        // it.
        run.patterns.error_table[0][0] = c.error;
        const std::string line = stats_line(run);
        // The count follows columns of 6, 9 and 9 characters, so it starts at 24 and is six wide;
        // stoi skips its leading spaces.
        EXPECT_EQ(c.counted, std::stoi(line.substr(24, 6))) << c.quit_error << " " << c.error;
    }
    EXPECT_LE(0.15f, static_cast<float>(3 * 0.05f));  // so rounding to float would miss it
}

TEST(EpochStats, UndefinedVectorStatisticsPrintZero) {
    TempDir dir;
    // A null vector_columns marks a case whose mean depends on the starting vector, so the
    // expected text is built from the run itself.
    const struct {
        const char* patterns;
        long vector_length;
        const char* vector_columns;
    } cases[] = {
        {"!NILL / !ANY\n", 2, "   0.000   0.000\n"},  // no symbol of its own: nv 0
        {"a / !ANY\n", 1, nullptr},                   // one component: nv 1, mean is a's
    };
    for (const auto& c : cases) {
        RunState run = small_run(dir, c.patterns, c.vector_length, 2);
        const std::string line = stats_line(run);
        // The last two columns of eight characters and the newline make 17.
        const std::string columns = line.substr(line.size() - 17);
        if (c.vector_columns != nullptr) {
            EXPECT_EQ(c.vector_columns, columns);
        } else {
            char expected[40];
            // The mean of one component is that component, while its deviation, with n - 1 = 0,
            // must print as zero.
            std::snprintf(expected, sizeof expected, "   0.000%8.3f\n", run.symbols.vectors[2][0]);
            EXPECT_EQ(expected, columns);
        }
    }
}
