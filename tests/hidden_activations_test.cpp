// The hidden activations of a network read from its files, against a
// forward pass written out plainly here: each hidden unit the sigmoid of its
// weighted sum, accumulated into a float bias first (the negated sum, as the
// network stores it), every product and step in extended precision, the
// exponential in double.
#include "analyse/measures/hidden_activations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/exp_log.h"
#include "support/temp_dir.h"

namespace {

constexpr long length = 2, inputs = 4, hidden = 3, outputs = 2;

// W1[r][j] for input row r (0 the bias) and hidden unit j: values a float
// holds exactly, of both signs and all sizes.
double first_weight(long r, long j) {
    return (r % 2 == 0 ? 1 : -1) * 0.375 * static_cast<double>(r + j) -
           0.5 * static_cast<double>(j);
}

std::string weights_text() {
    std::string text = "# Net :\n 4 3 2\n";
    char line[64];
    for (long r = 0; r <= inputs; ++r) {
        for (long j = 1; j <= hidden; ++j) {
            std::snprintf(line, sizeof line, "%16f\n", first_weight(r, j));
            text += line;
        }
    }
    for (long j = 0; j <= hidden; ++j) {
        for (long k = 1; k <= outputs; ++k)
            text += "0.250000\n";
    }
    return text;
}

struct Word {
    const char* name;
    float value[length];
};
const Word words[] = {{"!NILL", {0.05f, 0.05f}},
                      {"!ANY", {0.5f, 0.5f}},
                      {"a", {0.125f, 0.875f}},
                      {"b", {0.75f, 0.25f}},
                      {"c", {0.625f, 0.5f}}};

std::string vectors_text() {
    std::string text = "2\n";
    char line[64];
    for (const Word& word : words) {
        text += std::string(word.name) + "\n";
        for (float v : word.value) {
            std::snprintf(line, sizeof line, "%16f\n", static_cast<double>(v));
            text += line;
        }
    }
    return text;
}

const char* const pattern_text =
    "a b / c\n"
    "b a / c\n"
    "a / b\n"
    "c a / a\n"
    "a b / a\n";
// The input words of each pattern, !NILL where the line leaves a slot empty.
const std::vector<std::vector<std::string>> pattern_inputs = {
    {"a", "b"}, {"b", "a"}, {"a", "!NILL"}, {"c", "a"}, {"a", "b"}};

const float* vector_of(const std::string& name) {
    for (const Word& word : words) {
        if (name == word.name) return word.value;
    }
    return nullptr;
}

// The plain forward pass of one pattern up to the hidden layer.
std::vector<float> plain_hidden(const std::vector<std::string>& input) {
    float x[1 + inputs];
    x[0] = 1.0f;
    for (long s = 0; s < 2; ++s) {
        for (long c = 0; c < length; ++c)
            x[1 + s * length + c] = vector_of(input[s])[c];
    }
    std::vector<float> h;
    for (long j = 1; j <= hidden; ++j) {
        float negated_sum = 0.0f;
        for (long r = 0; r <= inputs; ++r)
            negated_sum = static_cast<float>(
                negated_sum -
                static_cast<long double>(static_cast<float>(first_weight(r, j))) * x[r]);
        h.push_back(static_cast<float>(
            1 / (1 + static_cast<long double>(exp_of(static_cast<double>(negated_sum))))));
    }
    return h;
}

NetworkPatterns fixture_run(const TempDir& dir) {
    return load_network_patterns(dir.write("p.pat", pattern_text),
                                 dir.write("n.wt", weights_text()),
                                 dir.write("n.vec", vectors_text()));
}

}  // namespace

TEST(HiddenActivations, EachPatternAsAPlainForwardPassGivesIt) {
    TempDir dir;
    NetworkPatterns run = fixture_run(dir);
    const PatternActivations activations = hidden_activations(run);
    ASSERT_EQ(hidden, activations.hidden_units);
    ASSERT_EQ(5, activations.hidden.rows);
    const std::vector<std::vector<std::string>> shown = {
        {"a", "b"}, {"b", "a"}, {"a"}, {"c", "a"}, {"a", "b"}};
    EXPECT_EQ(shown, activations.input_words);
    for (long p = 0; p < 5; ++p) {
        const std::vector<float> expected = plain_hidden(pattern_inputs[p]);
        for (long j = 0; j < hidden; ++j) {
            EXPECT_EQ(expected[j], activations.hidden[p][j]) << "pattern " << p << " unit " << j;
            // Not a trivial agreement: each is the sigmoid of its weighted
            // sum, as double arithmetic gives it too.
            double sum = first_weight(0, j + 1);
            for (long s = 0; s < 2; ++s)
                for (long c = 0; c < length; ++c)
                    sum += first_weight(1 + s * length + c, j + 1) *
                           vector_of(pattern_inputs[p][s])[c];
            EXPECT_NEAR(1 / (1 + std::exp(-sum)), activations.hidden[p][j], 1e-6);
        }
    }
    EXPECT_NE(activations.hidden[0][0], activations.hidden[1][0]);
    EXPECT_EQ(activations.hidden[0][1], activations.hidden[4][1]);  // the same input twice
}

TEST(HiddenActivations, TheMeanPerWordOfASlotLeavesOutTheReservedSymbols) {
    TempDir dir;
    NetworkPatterns run = fixture_run(dir);
    const PatternActivations activations = hidden_activations(run);
    const struct {
        long slot;
        std::vector<std::string> words;
        std::vector<std::vector<long>> patterns;  // of each word
    } cases[] = {
        {1, {"a", "b", "c"}, {{0, 2, 4}, {1}, {3}}},
        {2, {"a", "b"}, {{1, 3}, {0, 4}}},  // pattern 2 has !NILL there
    };
    for (const auto& c : cases) {
        const WordActivations means = mean_by_word(run, activations, c.slot);
        ASSERT_EQ(c.words, means.words) << c.slot;
        for (std::size_t w = 0; w < c.words.size(); ++w) {
            EXPECT_EQ(static_cast<long>(c.patterns[w].size()), means.patterns[w]);
            for (long j = 0; j < hidden; ++j) {
                long double sum = 0;
                for (long p : c.patterns[w])
                    sum += plain_hidden(pattern_inputs[p])[j];
                EXPECT_EQ(static_cast<float>(sum / c.patterns[w].size()),
                          means.mean[static_cast<long>(w)][j])
                    << c.slot << " " << c.words[w] << " " << j;
            }
        }
    }
}
