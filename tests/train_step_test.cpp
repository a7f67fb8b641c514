/*
 * Tests a single training step, train_pattern(), by running it on tiny networks and inspecting the
 * weights, deltas, inputs, symbol vectors and error table it leaves behind. The tests first run a
 * forward pass through present(), then train, then compare. The expected values come either from
 * reference_step(), which works on copies, or from the same formulas written out in the test.
 * Comparisons are mostly exact, so the expected values must round to float at the same points as
 * the trained network.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/exp_log.h"
#include "net/network.h"
#include "support/small_run.h"

namespace {

using ld = long double;
// Marks the places where a long double result is rounded to float. Moving or dropping one can
// change a last bit and fail the exact comparisons.
float f(ld x) {
    return static_cast<float>(x);
}

// The training step written plainly from its formulas, on copies of the
// network's arrays, for comparison with train_pattern().
struct Reference {
    // Element 0 of the delta arrays stays 0, because units count from 1; the arrays are compared
    // whole, so the network's element 0 must be 0 too.
    std::vector<float> delta_out, delta_hidden, delta_in, input;
    Table<float> W1, W2;
};

// Needs a network that has had its forward pass but not yet its training step, since it reads the
// outputs and the old weights.
Reference reference_step(const Network& net, float eta) {
    const long I = net.input_units, H = net.hidden_units, O = net.output_units;
    Reference r;
    r.delta_out.assign(O + 1, 0);
    r.delta_hidden.assign(H + 1, 0);
    r.delta_in.assign(I + 1, 0);
    r.W1 = net.W1;
    r.W2 = net.W2;
    r.input = net.input;
    const auto& o = net.output;
    const auto& h = net.hidden;
    const auto& x = net.input;
    for (long k = 1; k <= O; ++k) {
        const float diff = f(ld(net.target[k]) - o[k]);
        r.delta_out[k] = f(ld(o[k]) * (1.0L - o[k]) * diff);
    }
    for (long j = 1; j <= H; ++j) {
        // The sum is rounded after each addition, so the order of k is part of the result. It
        // reads the old W2, not the copy in r that is updated further down.
        float sum = 0;
        for (long k = 1; k <= O; ++k)
            sum = f(sum + ld(net.W2[j][k]) * r.delta_out[k]);
        r.delta_hidden[j] = f(ld(h[j]) * (1.0L - h[j]) * sum);
    }
    for (long i = 1; i <= I; ++i) {
        float sum = 0;
        for (long j = 1; j <= H; ++j)
            sum = f(sum + ld(net.W1[i][j]) * r.delta_hidden[j]);
        r.delta_in[i] = f(ld(x[i]) * (1.0L - x[i]) * sum);
    }
    // Row 0 has no delta of its own but its weights are still updated, so j starts at 0 here and
    // at 1 above.
    for (long j = 0; j <= H; ++j)
        for (long k = 1; k <= O; ++k)
            r.W2[j][k] = f(net.W2[j][k] + ld(r.delta_out[k]) * eta * h[j]);
    for (long i = 0; i <= I; ++i)
        for (long j = 1; j <= H; ++j)
            r.W1[i][j] = f(net.W1[i][j] + ld(r.delta_hidden[j]) * eta * x[i]);
    // Inputs move in logit space, which keeps them between 0 and 1. For x = 0.25, 1 / x - 1 = 3
    // and t = -1.0986; a delta times eta of 0.1 gives t = -0.9986 and a new input of about 0.2692.
    // An x of exactly 0 or 1 has no finite t here.
    for (long i = 1; i <= I; ++i) {
        float t = f(-log_of(static_cast<double>(1.0L / x[i] - 1.0L)));
        t = f(t + ld(r.delta_in[i]) * eta);
        r.input[i] = f(1.0L / (1.0L + exp_of(-static_cast<double>(t))));
    }
    return r;
}

void present(RunState& run, long p) {
    forward_pass(run.network, run.symbols, run.patterns, p);
}

}  // namespace

TEST(TrainPattern, OneStepMatchesTheFormulasWorkedOutPlainly) {
    TempDir dir;
    RunState run = small_run(dir, "a b / c b\n", 3, 4, 99);
    run.settings.eta = 1.75f;
    run.settings.weight_range = 2.0f;
    random_weights(run);  // larger weights than the default, for livelier deltas
    present(run, 0);
    // Must come before train_pattern(), which overwrites the weights and inputs that the reference
    // starts from.
    const Reference expected = reference_step(run.network, run.settings.eta);
    const std::vector<float> before = run.network.input;

    ASSERT_TRUE(train_pattern(run, 0));
    const Network& net = run.network;
    EXPECT_EQ(expected.delta_out, net.delta_out);
    EXPECT_EQ(expected.delta_hidden, net.delta_hidden);
    EXPECT_EQ(expected.delta_in, net.delta_in);
    EXPECT_EQ(expected.W1.cells, net.W1.cells);
    EXPECT_EQ(expected.W2.cells, net.W2.cells);
    EXPECT_EQ(expected.input, net.input);
    // The step did move every input unit, so the comparison above is not idle.
    for (long i = 1; i <= net.input_units; ++i)
        EXPECT_NE(before[i], net.input[i]) << i;

    // Written back: a from slot 0, b from slot 1.
    const float* a = run.symbols.vectors[2];
    const float* b = run.symbols.vectors[3];
    // With vectors of 3 components, slot 0 fills units 1 to 3 and slot 1 units 4 to 6; element 0
    // is skipped.
    EXPECT_EQ(std::vector<float>(net.input.begin() + 1, net.input.begin() + 4),
              std::vector<float>(a, a + 3));
    EXPECT_EQ(std::vector<float>(net.input.begin() + 4, net.input.begin() + 7),
              std::vector<float>(b, b + 3));
}

TEST(TrainPattern, AnInputOfOneHalfMovesByItsDeltaInLogitSpace) {
    // logit(0.5) = 0; with delta_in x eta = 0.1 the unit becomes 1 / (1 + e^-0.1).
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 1, 2);
    run.symbols.vectors[2][0] = 0.5f;
    present(run, 0);
    ASSERT_TRUE(train_pattern(run, 0));
    // The old logit is exactly 0, so the new one is just the delta times eta.
    const float moved = f(0.0L + ld(run.network.delta_in[1]) * run.settings.eta);
    EXPECT_EQ(f(1.0L / (1.0L + exp_of(-static_cast<double>(moved)))), run.network.input[1]);
    EXPECT_NEAR(0.525, 1 / (1 + std::exp(-0.1)), 1e-3);
}

TEST(TrainPattern, ReservedAndOutputOnlySymbolsKeepTheirVectors) {
    TempDir dir;
    RunState run = small_run(dir, "a !NILL !ANY / out a\nb / out\n", 2);
    // With tolerance 0 a step is taken on any nonzero error, which the ASSERT_TRUE in the loop
    // relies on.
    run.settings.quit_error = 0.0f;
    const std::vector<float> initial = run.symbols.vectors.cells;
    for (int step = 0; step < 50; ++step) {
        for (long p = 0; p < 2; ++p) {
            present(run, p);
            ASSERT_TRUE(train_pattern(run, p));
        }
    }
    const Table<float>& v = run.symbols.vectors;
    EXPECT_EQ((std::vector<float>{0.05f, 0.05f, 0.5f, 0.5f}),
              std::vector<float>(v.cells.begin(), v.cells.begin() + 4));
    // Vectors have 2 components and lie end to end in cells, so symbol 3 occupies cells 6 and 7.
    const long out = 3;  // !NILL !ANY a out b
    EXPECT_EQ(initial[out * 2], v[out][0]);
    EXPECT_EQ(initial[out * 2 + 1], v[out][1]);
    EXPECT_NE(initial[2 * 2], v[2][0]);  // a learned
    EXPECT_NE(initial[4 * 2], v[4][0]);  // b learned
}

TEST(TrainPattern, ASymbolInTwoInputSlotsKeepsTheLaterSlot) {
    TempDir dir;
    RunState run = small_run(dir, "a a / b\n", 2, 3, 5);
    present(run, 0);
    ASSERT_TRUE(train_pattern(run, 0));
    const Network& net = run.network;
    // Both slots start from the same vector; if they also ended equal, the checks below could not
    // tell which slot was written back last.
    ASSERT_NE(net.input[1], net.input[3]);
    EXPECT_EQ(net.input[3], run.symbols.vectors[2][0]);
    EXPECT_EQ(net.input[4], run.symbols.vectors[2][1]);
}

TEST(TrainPattern, WithinToleranceOnlyTheErrorRowChanges) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2);
    run.settings.quit_error = 0.9f;
    // Set beforehand so that the check below shows the call clearing it even when no step is
    // taken.
    run.errors_valid = true;
    present(run, 0);
    const Table<float> W1 = run.network.W1, W2 = run.network.W2;
    const std::vector<float> input = run.network.input;
    const std::vector<float> vectors = run.symbols.vectors.cells;
    EXPECT_FALSE(train_pattern(run, 0));
    EXPECT_FALSE(run.errors_valid);
    EXPECT_EQ(W1.cells, run.network.W1.cells);
    EXPECT_EQ(W2.cells, run.network.W2.cells);
    EXPECT_EQ(input, run.network.input);
    EXPECT_EQ(vectors, run.symbols.vectors.cells);
    for (long k = 1; k <= 2; ++k) {
        // Units count from 1 but the columns of the error table from 0, hence k - 1.
        EXPECT_EQ(f(std::fabs(ld(run.network.target[k]) - run.network.output[k])),
                  run.patterns.error_table[0][k - 1]);
        EXPECT_GT(run.patterns.error_table[0][k - 1], 0.0f);
    }

    // With tolerance 0 any nonzero error trains.
    run.settings.quit_error = 0.0f;
    EXPECT_TRUE(train_pattern(run, 0));
}

TEST(TrainPattern, ALargestErrorEqualToTheToleranceTakesNoStep) {
    // The tolerance set to the presentation's largest error, to the bit: no
    // error exceeds it, so nothing trains; one float step below it, the
    // output with that error trains.
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2);
    present(run, 0);
    float largest = 0.0f;
    for (long k = 1; k <= 2; ++k)
        largest =
            std::max(largest, f(std::fabs(ld(run.network.target[k]) - run.network.output[k])));
    ASSERT_GT(largest, 0.0f);
    const Table<float> W1 = run.network.W1, W2 = run.network.W2;
    // The largest error is rounded to float just as the table's entries are, so the tolerance can
    // equal it exactly.
    run.settings.quit_error = largest;
    EXPECT_FALSE(train_pattern(run, 0));
    EXPECT_EQ(W1.cells, run.network.W1.cells);
    EXPECT_EQ(W2.cells, run.network.W2.cells);
    EXPECT_EQ(largest,
              *std::max_element(run.patterns.error_table[0], run.patterns.error_table[0] + 2));
    run.settings.quit_error = std::nextafter(largest, 0.0f);
    EXPECT_TRUE(train_pattern(run, 0));
    EXPECT_NE(W2.cells, run.network.W2.cells);
}

TEST(TrainPattern, InputsWithoutAFiniteLogitMoveFromTheNearestInsideValue) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 3, 2);
    run.symbols.vectors[2][0] = 0.0f;
    run.symbols.vectors[2][1] = 1.0f;
    run.symbols.vectors[2][2] = -0.25f;
    present(run, 0);
    ASSERT_TRUE(train_pattern(run, 0));
    const Network& net = run.network;
    // The smallest positive float stands in for 0 and for the negative value, the largest float
    // below 1 for 1. Their logits are finite, about -103.3 and 16.6.
    const double inside[] = {0x1p-149, 1 - 0x1p-24, 0x1p-149};
    for (long i = 1; i <= 3; ++i) {
        float t = f(-log_of(static_cast<double>(1.0L / f(inside[i - 1]) - 1.0L)));
        t = f(t + ld(net.delta_in[i]) * run.settings.eta);
        EXPECT_EQ(f(1.0L / (1.0L + exp_of(-static_cast<double>(t)))), net.input[i]) << i;
    }
    for (float w : net.W1.cells)
        EXPECT_TRUE(std::isfinite(w));
}
