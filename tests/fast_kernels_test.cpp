// The fast kernels against the plain ones: every weight, vector component and
// error bit-identical after long training, and cases built to land on float
// midpoints, where plain double arithmetic would round differently.
#include "net/fast_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <hwy/targets.h>

#include "run/epoch_loop.h"
#include "support/capture.h"
#include "support/kernel_sets.h"
#include "support/small_run.h"

namespace {

// The most units of any layer of `net`, bias included: what the fast set's
// scratch must hold.
long widest_layer(const Network& net) {
    return std::max({net.input_units, net.hidden_units, net.output_units}) + 1;
}

// The ways the fast kernels may take exp and log: from the library per value,
// and where they are proved here, from the library's exp and log in lanes.
std::vector<bool> library_lane_choices(KernelSet set) {
    if (library_lanes_available(table_of(set))) return {false, true};
    return {false};
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A corpus of `patterns` lines of up to `slots` words from `words` words.
std::string random_corpus(std::mt19937& random, int slots, int words, int patterns) {
    std::string text;
    for (int p = 0; p < patterns; ++p) {
        const int inputs = p == 0 ? slots : 1 + static_cast<int>(random() % slots);
        const int outputs = p == 0 ? slots : 1 + static_cast<int>(random() % slots);
        for (int n = 0; n < inputs; ++n)
            text += "w" + std::to_string(random() % words) + " ";
        text += "/";
        for (int n = 0; n < outputs; ++n)
            text += " w" + std::to_string(random() % words);
        text += "\n";
    }
    return text;
}

}  // namespace

class FastArithmetic : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fast_kernels_available()) GTEST_SKIP() << "no fast kernels on this processor or build";
    }
};

TEST_F(FastArithmetic, TrainBitIdenticalToThePlainKernels) {
    const struct {
        int slots, words, patterns;
        long vector_length, hidden;
        float eta, weight_range;
        long epochs;
        bool fallbacks_expected;
    } cases[] = {
        {3, 12, 12, 6, 0, 0.5f, 0.3f, 200, false},   // small, default settings
        {4, 30, 40, 5, 9, 0.05f, 0.3f, 60, false},   // slow learning, odd sizes
        {5, 40, 30, 6, 17, 3.0f, 0.3f, 60, false},   // fast learning
        {2, 10, 20, 7, 23, 1.0f, 8.0f, 80, false},   // large weights: saturated units
        {3, 15, 15, 3, 5, 2.0f, 1e-30f, 80, true},   // tiny weights: sums below the normal range
        {3, 15, 15, 3, 6, 0.5f, 3e37f, 60, true},    // huge weights: sums beyond the float range
        {6, 50, 25, 4, 30, 0.25f, 0.5f, 40, false},  // wide: several groups of lanes
        {1, 3, 3, 1, 2, 0.7f, 0.3f, 500, false},     // the smallest network
    };
    std::mt19937 random(20261222);
    for (const auto& c : cases) {
        TempDir dir;
        const std::string corpus = random_corpus(random, c.slots, c.words, c.patterns);
        // The fast kernels with the library's exp and log per value, and in
        // lanes; in each set.
        for (const KernelSet set : fast_sets_here()) {
            for (const bool library_lanes : library_lane_choices(set)) {
                RunState runs[2] = {small_run(dir, corpus, c.vector_length, c.hidden, 5),
                                    small_run(dir, corpus, c.vector_length, c.hidden, 5)};
                runs[0].network.kernels = plain_kernels();
                auto fast_set = std::make_unique<FastKernels>(widest_layer(runs[1].network),
                                                              table_of(set), library_lanes);
                const FastKernels& fast = *fast_set;
                runs[1].network.kernels = std::move(fast_set);
                for (RunState& run : runs) {
                    run.settings.eta = c.eta;
                    run.settings.weight_range = c.weight_range;
                    run.settings.quit_error = 0.0f;
                    run.settings.max_epochs = c.epochs;
                    run.random.state = 77;
                    random_weights(run);
                    evaluate_all(run);
                    run_epochs(run);
                    evaluate_all(run);
                }
                const std::string label = "case with " + std::to_string(c.hidden) +
                                          " hidden units, eta " + std::to_string(c.eta) +
                                          ", weights " + std::to_string(c.weight_range) +
                                          (library_lanes ? ", exp and log in lanes" : "") +
                                          (std::string(", ") + kernel_set_name(set));
                EXPECT_TRUE(same_bits(runs[0].network.W1.cells, runs[1].network.W1.cells)) << label;
                EXPECT_TRUE(same_bits(runs[0].network.W2.cells, runs[1].network.W2.cells)) << label;
                EXPECT_TRUE(same_bits(runs[0].symbols.vectors.cells, runs[1].symbols.vectors.cells))
                    << label;
                EXPECT_TRUE(same_bits(runs[0].patterns.error_table.cells,
                                      runs[1].patterns.error_table.cells))
                    << label;
                if (c.fallbacks_expected) {
                    EXPECT_GT(fast.fallbacks, 0) << label;
                }
                EXPECT_GE(runs[1].epoch * runs[1].patterns.pattern_count, 900) << label;
            }
        }
    }
}

// The program asks the processor for its targets itself, without
// Highway's library: the answer must be the library's own, here and on every
// processor qemu emulates in CI (this test alone links the library).
TEST(KernelChoice, TheProcessorsTargetsAreThoseHighwayFinds) {
    constexpr long long compiled = HWY_AVX2 | HWY_AVX3 | HWY_NEON | HWY_SVE | HWY_SVE2;
    EXPECT_EQ(processor_targets(), hwy::SupportedTargets() & compiled);
}

TEST(KernelChoice, TheEnvironmentForcesASetOrStopsTheRun) {
    // In a child each, as the variable is read when a network is built.
    const auto chosen = [](const char* value) {
        return run_captured([value] {
            if (value != nullptr) {
                setenv("SYMPROP_KERNELS", value, 1);
            } else {
                unsetenv("SYMPROP_KERNELS");
            }
            const KernelSet set = chosen_kernel_set();
            const auto kernels = chosen_kernels(8);
            const auto* fast = dynamic_cast<const FastKernels*>(kernels.get());
            // The set the network got: none for plain, its table otherwise.
            std::printf("%s", set == KernelSet::plain
                                  ? (fast == nullptr ? "plain" : "?")
                                  : (fast && fast->table.set == set ? kernel_set_name(set) : "?"));
        });
    };
    const std::vector<KernelSet> here = fast_sets_here();
    // The quickest: the widest lanes of the family, listed last.
    const char* quickest = here.empty() ? "plain" : kernel_set_name(here.back());
    EXPECT_EQ(quickest, chosen(nullptr).out);
    EXPECT_EQ(quickest, chosen("").out);
    EXPECT_EQ("plain", chosen("plain").out);
    for (const KernelSet set : {KernelSet::avx2, KernelSet::avx512, KernelSet::neon,
                                KernelSet::sve, KernelSet::sve2}) {
        const char* name = kernel_set_name(set);
        const Outcome outcome = chosen(name);
        if (kernel_set_available(set)) {
            EXPECT_EQ(name, outcome.out);
            EXPECT_EQ(0, outcome.status);
        } else {
            EXPECT_EQ(
                report(std::string("SYMPROP_KERNELS=") + name +
                       ": deze set rekenkernen draait niet op deze processor of in deze build"),
                outcome.err);
            EXPECT_EQ(1, outcome.status);
        }
    }
    // Only the exact names: no other case, and no prefix or longer name.
    for (const char* name : {"AVX512", "avx2x", "avx", "avx5", "plainer", "avx2 "}) {
        const Outcome unknown = chosen(name);
        EXPECT_EQ(report(std::string("SYMPROP_KERNELS=") + name +
                         ": onbekende set rekenkernen (avx512, avx2, sve2, sve, neon of plain)"),
                  unknown.err);
        EXPECT_EQ(1, unknown.status);
    }
}

// The numbers below put a step exactly 2^-62 (relative) short of the midpoint
// between two floats, 1 + 2^-23 and 1 + 2^-22: extended precision keeps the
// value below the midpoint and rounds down; double precision rounds it onto
// the midpoint, which then rounds to even, up. The fast kernels must notice.
namespace {
const float odd = 1.0f + 0x1p-23f;                      // a float with an odd last bit
const float just_short = 0x1p-24f * (1.0f + 0x1p-19f);  // times...
const float factor = 1.0f - 0x1p-19f;                   // ... this is 2^-24 - 2^-62
// Closer still: 2^-24 (1 + 2^-20) x (1 - 2^-20) = 2^-24 - 2^-64. Added to odd,
// the exact value lies 2^-64 below the midpoint, too close for extended
// precision, which rounds it onto the midpoint (a tie, to even) and then up,
// to the even float. A single rounding to float goes down.
const float nearer = 0x1p-24f * (1.0f + 0x1p-20f);
const float nearer_factor = 1.0f - 0x1p-20f;
}  // namespace

TEST_F(FastArithmetic, BackwardSumsRedoAStepThatLandsOnAMidpoint) {
    // Row 2's sum: odd x 1, then just_short x factor.
    Table<float> W;
    W.resize(4, 3);
    W[1][1] = 0.25f;
    W[1][2] = -0.5f;
    W[2][1] = odd;
    W[2][2] = just_short;
    W[3][1] = 3.0f;
    W[3][2] = 0.125f;
    const float upper_delta[3] = {0.0f, 1.0f, factor};
    const float lower[4] = {1.0f, 0.5f, 0.5f, 0.5f};
    for (const KernelSet set : fast_sets_here()) {
        float plain[4] = {}, fast[4] = {};
        FastKernels kernels(8, table_of(set), library_lanes_available(table_of(set)));
        back_sums_plain(W, upper_delta, lower, plain);
        kernels.back_sums(W, upper_delta, lower, fast);
        EXPECT_EQ(0.25f * odd, plain[2]);  // the extended sum stays at 1 + 2^-23
        EXPECT_EQ(0, std::memcmp(plain, fast, sizeof plain));
        EXPECT_EQ(1, kernels.fallbacks);
    }
    const double naive = static_cast<double>(odd) + static_cast<double>(just_short) * factor;
    EXPECT_EQ(1.0f + 0x1p-22f, static_cast<float>(naive));  // what double alone would give
}

TEST_F(FastArithmetic, ForwardSumsRedoAStepThatLandsOnAMidpoint) {
    // Column 3's negated sum: 0 - (-64 odd) x 1 after the bias, then less
    // (-64 just_short) x factor. Its sigmoid, near e^-64, shows every bit.
    Table<float> W;
    W.resize(2, 6);
    for (long c = 1; c < 6; ++c) {
        W[0][c] = 0.1f * c;
        W[1][c] = -0.3f * c;
    }
    W[0][3] = -64 * odd;
    W[1][3] = -64 * just_short;
    const float lower[2] = {1.0f, factor};
    float plain[6] = {};
    layer_plain(W, lower, plain);
    for (const KernelSet set : fast_sets_here()) {
        float fast[6] = {};
        FastKernels kernels(8, table_of(set), library_lanes_available(table_of(set)));
        kernels.layer(W, lower, fast);
        EXPECT_EQ(0, std::memcmp(plain + 1, fast + 1, 5 * sizeof(float)));
        EXPECT_EQ(1, kernels.fallbacks);
    }
    EXPECT_EQ(sigmoid_of_negated(64 * odd), plain[3]);
    EXPECT_NE(sigmoid_of_negated(64 * (1.0f + 0x1p-22f)), plain[3]);
}

// The updates of each kernel set, where its table has them.
class UpdatesInEachSet : public KernelSetTest {
  protected:
    void SetUp() override {
        KernelSetTest::SetUp();
        if (IsSkipped()) return;
    }
};

INSTANTIATE_TEST_SUITE_P(, UpdatesInEachSet, ::testing::ValuesIn(family_sets),
                         kernel_set_test_name);

TEST_P(UpdatesInEachSet, RedoAWeightThatLandsOnAMidpoint) {
    // Column 2 of row 1: odd + just_short x 1 x factor.
    Table<float> W;
    W.resize(2, 9);
    for (long c = 1; c < 9; ++c)
        W[0][c] = W[1][c] = 0.01f * c;
    W[1][2] = odd;
    float upper_delta[9];
    for (long c = 1; c < 9; ++c)
        upper_delta[c] = -0.02f * c;
    upper_delta[2] = just_short;
    const float lower[2] = {1.0f, factor};
    const Table<float> before = W;
    update_plain(W, upper_delta, 1.0f, lower);
    Table<float> fast = before;
    FastKernels kernels(9, table(), false);
    kernels.update(fast, upper_delta, 1.0f, lower);
    EXPECT_EQ(odd, W[1][2]);
    EXPECT_TRUE(same_bits(W.cells, fast.cells));
    EXPECT_GE(kernels.fallbacks, 1);
}

TEST_P(UpdatesInEachSet, RedoAWeightThatExtendedPrecisionRoundsOntoAMidpoint) {
    // The update of W[1][1]: odd + nearer x nearer_factor x 1 (the step of
    // StepsThatExtendedPrecisionRoundsOntoAMidpointAreRedone).
    Table<float> W;
    W.resize(2, 2);
    W[0][1] = 0.5f;
    W[1][1] = odd;
    const float upper_delta[2] = {0.0f, nearer};
    const float lower[2] = {1.0f, 1.0f};
    const Table<float> before = W;
    update_plain(W, upper_delta, nearer_factor, lower);
    Table<float> fast = before;
    FastKernels kernels(2, table(), false);
    kernels.update(fast, upper_delta, nearer_factor, lower);
    EXPECT_EQ(1.0f + 0x1p-22f, W[1][1]);
    EXPECT_TRUE(same_bits(W.cells, fast.cells));
    EXPECT_GE(kernels.fallbacks, 1);
}

TEST_F(FastArithmetic, SigmoidsRedoAResultNearAMidpoint) {
    // 1 / (1 + e^0x1.32c9ap-1) in double is three double steps short of a
    // float midpoint; the rest are ordinary, saturated or beyond the floats.
    const float negated[7] = {0.0f, 0.25f, 0x1.32c9ap-1f, -3.0f, 100.0f, -100.0f, 0x1p-30f};
    float plain[7] = {};
    for (long c = 1; c < 7; ++c)
        plain[c] = sigmoid_of_negated(negated[c]);
    for (const KernelSet set : fast_sets_here()) {
        for (const bool library_lanes : library_lane_choices(set)) {
            float fast[7] = {};
            double exps[7] = {};  // last + 1
            long fallbacks = 0;
            table_of(set).sigmoids(negated, fast, 1, 6, exps, library_lanes, fallbacks);
            EXPECT_EQ(0, std::memcmp(plain, fast, sizeof plain))
                << library_lanes << kernel_set_name(set);
            // The near midpoint and e^100, whose sigmoid is below 2^-120.
            EXPECT_EQ(2, fallbacks) << library_lanes << kernel_set_name(set);
        }
    }
}

TEST_F(FastArithmetic, StepsThatExtendedPrecisionRoundsOntoAMidpointAreRedone) {
    // The backward sum of row 1: odd x 1, then nearer x nearer_factor.
    {
        Table<float> W;
        W.resize(2, 3);
        W[1][1] = odd;
        W[1][2] = nearer;
        const float upper_delta[3] = {0.0f, 1.0f, nearer_factor};
        const float lower[2] = {1.0f, 0.5f};
        for (const KernelSet set : fast_sets_here()) {
            float plain[2] = {}, fast[2] = {};
            FastKernels kernels(3, table_of(set), library_lanes_available(table_of(set)));
            back_sums_plain(W, upper_delta, lower, plain);
            kernels.back_sums(W, upper_delta, lower, fast);
            EXPECT_EQ(0.25f * (1.0f + 0x1p-22f), plain[1]);
            EXPECT_EQ(0, std::memcmp(plain, fast, sizeof plain));
            EXPECT_GE(kernels.fallbacks, 1);
        }
        EXPECT_EQ(odd, std::fma(nearer, nearer_factor, odd));  // what one float rounding gives
    }
}

TEST_F(FastArithmetic, MovedLogitsAgreeWithTheExtendedComputation) {
    // Inputs across (0, 1), many close to 1 (where the 64-bit rounding of
    // 1 / x shows most), and the edges: 0, 1, NaN, the clamps, the smallest
    // input taken fast, powers of two.
    std::vector<float> input = {0.0f,     1.0f,     std::nanf(""),   0x1p-149f, 0x1p-50f,
                                0x1p-51f, 0.5f,     1.0f - 0x1p-24f, 0.25f,     -0.5f,
                                2.0f,     1.0f / 3, 0.5f - 0x1p-25f, 0x1.8p-50f};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int n = 0; n < 30000; ++n) {
        const float u = unit(random);
        input.push_back(n % 3 == 0   ? std::ldexp(u, -static_cast<int>(random() % 60))
                        : n % 3 == 1 ? 1.0f - std::ldexp(u, -static_cast<int>(random() % 24))
                                     : u);
    }
    const long count = static_cast<long>(input.size());
    input.insert(input.begin(), 0.0f);  // element 0 unused

    // The arguments themselves, bit for bit, in each width.
    for (const KernelSet set : fast_sets_here()) {
        const std::string width = kernel_set_name(set);
        std::vector<double> arguments(count + 1), expected(count + 1);
        long fallbacks = 0, naive_differs = 0, unrounded_differs = 0;
        table_of(set).logit_arguments(input.data(), arguments.data(), 1, count, fallbacks);
        for (long i = 1; i <= count; ++i) {
            expected[i] = logit_argument(input[i]);
            const double x = inside_unit_interval(input[i]);
            const double q = 1 / x;
            if (1 / x - 1 != expected[i]) ++naive_differs;
            // q and its residual without the rounding of q to 64 bits.
            if ((q - 1) + std::fma(-q, x, 1) * q != expected[i]) ++unrounded_differs;
        }
        EXPECT_EQ(0, std::memcmp(expected.data() + 1, arguments.data() + 1, count * sizeof(double)))
            << width;
        EXPECT_GT(naive_differs, 1000);     // plain double arithmetic would not do
        EXPECT_GT(unrounded_differs, 100);  // nor would q plus its residual, unrounded
        EXPECT_GT(fallbacks, 0) << width;   // the edges went the plain way
        EXPECT_LT(fallbacks, count / 10) << width;

        // The moved logits, from every count of the last group of lanes (and
        // one whole group more): nothing past `last` touched, in the results
        // or the scratch.
        std::vector<float> delta(count + 1), plain(count + 1);
        for (float& d : delta)
            d = unit(random) - 0.5f;
        for (long i = 1; i <= count; ++i)
            plain[i] = -moved_logit(log_of(logit_argument(input[i])), delta[i], 0.3f);
        const long lanes = table_of(set).double_lanes();
        for (const bool library_lanes : library_lane_choices(set)) {
            for (long last = count - lanes; last <= count; ++last) {
                std::vector<float> fast(count + 1, 0.0f);
                std::vector<double> logarithms(count + 1, -1.0);
                table_of(set).moved_logits(input.data(), delta.data(), 0.3f, fast.data(),
                                           logarithms.data(), 1, last, library_lanes, fallbacks);
                const std::string where =
                    width + ", " + std::to_string(library_lanes) + " " + std::to_string(last);
                for (long i = last + 1; i <= count; ++i) {
                    EXPECT_EQ(0.0f, fast[i]) << where;
                    EXPECT_EQ(-1.0, logarithms[i]) << where;
                }
                fast.resize(last + 1);
                EXPECT_TRUE(
                    same_bits(std::vector<float>(plain.begin(), plain.begin() + last + 1), fast))
                    << where;
            }
        }
    }
}

TEST_F(FastArithmetic, OutputErrorsAndDeltasEqualThePlainOnes) {
    // Differences that round, that are exact only below the normal floats,
    // that overflow or are NaN, and errors at the tolerance and a float step
    // either side of it; each pair in every position of 1 to 20 outputs, the
    // others ordinary. Then 100,000 pairs of random bits, where the float
    // difference must be the extended one rounded to float.
    constexpr float largest = std::numeric_limits<float>::max();
    const float quit_error = 0.25f;
    const struct {
        float target, output;
    } pairs[] = {
        {1.0f, 0x1p-30f},
        {0x1p-100f, 0x1.000002p+20f},
        {0x1p-140f, 0x1.8p-141f},
        {largest, -largest},
        {std::nanf(""), 0.5f},
        {1.0f, std::numeric_limits<float>::infinity()},
        {0.75f, 0.5f},
        {0.5f + 0x1p-24f, 0.25f},
        {0.5f, 0.25f + 0x1p-25f},
        {-0.0f, 0.0f},
    };
    constexpr long most = 20;
    for (const KernelSet set : fast_sets_here()) {
        FastKernels kernels(most + 1, table_of(set), library_lanes_available(table_of(set)));
        for (long units = 1; units <= most; ++units) {
            for (long lane = 1; lane <= units; ++lane) {
                for (const auto& pair : pairs) {
                    float target[most + 1] = {}, output[most + 1] = {};
                    for (long k = 1; k <= units; ++k) {
                        target[k] = k == lane ? pair.target : 0.5f;
                        output[k] = k == lane ? pair.output : 0.4375f + 0x1p-9f * k;
                    }
                    float plain_errors[most] = {}, fast_errors[most] = {};
                    float plain_delta[most + 1] = {}, fast_delta[most + 1] = {};
                    const bool plain_step = output_deltas_plain(
                        target, output, quit_error, plain_errors, plain_delta, units);
                    const bool fast_step = kernels.output_deltas(target, output, quit_error,
                                                                 fast_errors, fast_delta, units);
                    const std::string where = std::to_string(pair.target) + " - " +
                                              std::to_string(pair.output) + ", output " +
                                              std::to_string(lane) + " of " +
                                              std::to_string(units);
                    EXPECT_EQ(plain_step, fast_step) << where;
                    EXPECT_EQ(0, std::memcmp(plain_errors, fast_errors, sizeof plain_errors))
                        << where;
                    if (plain_step) {
                        EXPECT_EQ(0, std::memcmp(plain_delta, fast_delta, sizeof plain_delta))
                            << where;
                    }
                }
            }
        }
    }
    std::mt19937 random(17);
    for (int n = 0; n < 100000; ++n) {
        const auto any_float = [&] {
            const std::uint32_t bits = random();
            float x;
            std::memcpy(&x, &bits, sizeof x);
            return x;
        };
        const float t = any_float(), o = any_float();
        const float in_float = t - o, in_extended = store(extended(t) - o);
        if (std::isnan(in_extended)) {
            EXPECT_TRUE(std::isnan(in_float));
        } else {
            EXPECT_EQ(0, std::memcmp(&in_float, &in_extended, sizeof in_float)) << t << " - " << o;
        }
    }
}

#if !defined(__x86_64__)
TEST(KernelChoice, NoX86SetOffX86) {
    EXPECT_TRUE(kernel_set_available(KernelSet::plain));
    EXPECT_FALSE(kernel_set_available(KernelSet::avx2));
    EXPECT_FALSE(kernel_set_available(KernelSet::avx512));
    const Outcome forced = run_captured([] {
        setenv("SYMPROP_KERNELS", "avx2", 1);
        chosen_kernel_set();
    });
    EXPECT_EQ(report("SYMPROP_KERNELS=avx2: deze set rekenkernen draait niet op deze processor of "
                     "in deze build"),
              forced.err);
    EXPECT_EQ(1, forced.status);
}

#endif  // !__x86_64__
