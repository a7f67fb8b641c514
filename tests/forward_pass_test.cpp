/*
 * Checks the forward pass and the evaluation built on it by exact float equality, on small
 * networks that small_run sets up in a temporary directory. Each forward_pass call takes a pattern
 * index and leaves its results in the network's input, hidden, output and target arrays, which the
 * tests then read. Units count from 1 there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/exp_log.h"
#include "net/network.h"
#include "support/capture.h"
#include "support/small_run.h"

TEST(ForwardPass, WithAllWeightsZeroEveryActivationIsOneHalf) {
    TempDir dir;
    RunState run = small_run(dir, "a b / c d\n", 3);
    // Row 0, the bias, is cleared too, so every sum is 0 and each unit gives exactly 1 / (1 + e^0)
    // = 0.5.
    std::fill(run.network.W1.cells.begin(), run.network.W1.cells.end(), 0.0f);
    std::fill(run.network.W2.cells.begin(), run.network.W2.cells.end(), 0.0f);
    forward_pass(run.network, run.symbols, run.patterns, 0);
    for (long j = 1; j <= run.network.hidden_units; ++j)
        EXPECT_EQ(0.5f, run.network.hidden[j]);
    for (long k = 1; k <= run.network.output_units; ++k)
        EXPECT_EQ(0.5f, run.network.output[k]);
}

TEST(ForwardPass, EmptySlotsPresentNillAndAnAnyTargetIsOneHalf) {
    TempDir dir;
    RunState run = small_run(dir, "a b / c d\na / !ANY c\n", 2);
    forward_pass(run.network, run.symbols, run.patterns, 1);
    const Network& net = run.network;
    // Words follow two reserved symbols in order of first appearance: a is 2, b 3, c 4.
    const float* a = run.symbols.vectors[2];
    EXPECT_EQ((std::vector<float>{1.0f, a[0], a[1], 0.05f, 0.05f}), net.input);
    const float* c = run.symbols.vectors[4];
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, c[0], c[1]}),
              std::vector<float>(net.target.begin() + 1, net.target.end()));
}

TEST(ForwardPass, MatchesTheSumsWorkedOutTermByTerm) {
    TempDir dir;
    RunState run = small_run(dir, "a b c / d e\n", 4, 5, 4242);
    Network& net = run.network;
    forward_pass(net, run.symbols, run.patterns, 0);
    // Independently: the negated sums in float accumulators, bias first.
    std::vector<float> hidden(net.hidden_units + 1, 1.0f);
    for (long j = 1; j <= net.hidden_units; ++j) {
        float acc = 0;
        for (long i = 0; i <= net.input_units; ++i) {
            // The product and the subtraction are in extended precision, but each step rounds to
            // float, so another order of terms could change the last bits.
            acc = static_cast<float>(acc - static_cast<long double>(net.W1[i][j]) * net.input[i]);
        }
        // The accumulator holds the negated sum, so exp takes it without a minus sign.
        hidden[j] = static_cast<float>(1.0L / (1.0L + exp_of(static_cast<double>(acc))));
        EXPECT_EQ(hidden[j], net.hidden[j]);
    }
    for (long k = 1; k <= net.output_units; ++k) {
        float acc = 0;
        for (long j = 0; j <= net.hidden_units; ++j) {
            acc = static_cast<float>(acc - static_cast<long double>(net.W2[j][k]) * hidden[j]);
        }
        EXPECT_EQ(static_cast<float>(1.0L / (1.0L + exp_of(static_cast<double>(acc)))),
                  net.output[k]);
    }
    // Equal outputs would let a mix-up of units pass unnoticed.
    EXPECT_NE(net.output[1], net.output[2]);
}

TEST(EvaluateAll, FillsTheErrorTableOnceUntilTrainingChangesTheNetwork) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\nb / a\nc / a\n", 2);
    run.settings.verbosity = 2;
    const Outcome outcome = run_captured([&] {
        const float first = evaluate_all(run);
        const float again = evaluate_all(run);
        std::printf("|%d", first == again && run.errors_valid);
    });
    // One run of pattern numbers for two calls: the second reused the table.
    EXPECT_EQ("  0\r  1\r  2\r|1", outcome.out);

    run.settings.verbosity = 0;
    const float max_error = evaluate_all(run);
    float largest = 0;
    for (long p = 0; p < 3; ++p) {
        // Each pass replaces output and target, so errors are compared before the next pattern.
        forward_pass(run.network, run.symbols, run.patterns, p);
        for (long k = 1; k <= 2; ++k) {
            const float e = static_cast<float>(std::fabs(static_cast<double>(
                static_cast<long double>(run.network.output[k]) - run.network.target[k])));
            // Table columns count from 0, units from 1.
            EXPECT_EQ(e, run.patterns.error_table[p][k - 1]);
            largest = std::max(largest, e);
        }
    }
    EXPECT_EQ(largest, max_error);
    EXPECT_GT(max_error, 0.0f);
}
