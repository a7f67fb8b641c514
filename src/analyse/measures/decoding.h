// Decoding one run of the test job: a trained network presented with every
// pattern of a file, its output decoded slot by slot to the nearest symbol.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/word_lists.h"

// How often a word was a target, and decoded right.
struct WordCount {
    std::string word;
    long targets = 0;
    long right = 0;
};

struct TestSummary {
    long patterns = 0;
    long output_slots = 0;
    std::vector<long> right_per_slot;  // words decoded right, per output slot
    long patterns_right = 0;           // patterns with every word right
    double error_total = 0;            // sum of |output - target| over all units
    long units = 0;                    // output units counted in error_total
    double largest_error = 0;
    long above = 0;  // errors above the tolerance
    // With -K: the output slots whose target word has a category, and of
    // those the slots whose decoded word has the same category.
    long categorised = 0;
    long same_category = 0;
    // With -K: the categories of the file, in the order they first appear
    // in it, and the confusion of categories: confusion[t][d] counts the
    // output slots whose target word has category t and whose decoded word
    // category d, or none for d = category_names.size() (a reserved symbol,
    // a word the file gives no category).
    std::vector<std::string> category_names;
    std::vector<std::vector<long>> confusion;
    std::vector<WordCount> words;  // every word that was a target, in the order of the vectors file
};

// One pattern as the network decoded it, for the listing and the tables.
struct DecodedPattern {
    long number = 0;                   // from 1
    std::vector<std::string> input;    // the input words shown
    std::vector<std::string> target;   // per output slot: the word wanted
    std::vector<std::string> decoded;  // per output slot: the word whose vector lies nearest
    std::vector<bool> wrong;           // per output slot: decoded is not target
    // Per output slot: the distances of its units to the decoded and the
    // target word's vector, and the mean and largest error of its units.
    std::vector<float> distance_decoded;
    std::vector<float> distance_target;
    std::vector<double> slot_mean_error;
    std::vector<double> slot_largest_error;
    double largest_error = 0;  // over all output units
};

// Tests the network of `weights_file` with the vectors of `vectors_file` on
// the patterns of `pattern_file`, counting errors above `tolerance`; hands
// every pattern to `each_pattern` when it is set, and returns the figures.
// With `categories`, counts how often the decoded word has the target's
// category.
TestSummary test_run(const std::string& pattern_file, float tolerance,
                     const std::string& weights_file, const std::string& vectors_file,
                     const std::optional<CategoryList>& categories,
                     const std::function<void(const DecodedPattern&)>& each_pattern);

// The confusion of categories of several summaries (of one -K file) added up.
std::vector<std::vector<long>> summed_confusion(const std::vector<const TestSummary*>& summaries);
