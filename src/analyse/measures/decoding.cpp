// Testing a trained network on one run: the corpus's words are looked up in the vectors
// file, the network (sized by its weights file) is presented with every
// pattern through the same forward pass as training, and each output slot is
// decoded to the symbol whose vector lies nearest (distance.h, all
// symbols of the vectors file, the reserved ones included).
#include "analyse/measures/decoding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "analyse/inputs/network_patterns.h"
#include "analyse/measures/distance.h"
#include "base/report.h"
#include "data/net_files.h"

namespace {

// The symbol whose vector lies nearest to units[0..length-1]; the lowest
// index among equals.
long nearest_symbol(const SymbolTable& symbols, const float* units) {
    const std::size_t length = static_cast<std::size_t>(symbols.vectors.columns);
    long best = 0;
    extended best_distance = extended(std::numeric_limits<double>::infinity());
    for (long y = 0; y < symbol_count(symbols); ++y) {
        const extended distance = squared_distance(units, symbols.vectors[y], length);
        if (distance < best_distance) {
            best_distance = distance;
            best = y;
        }
    }
    return best;
}

// The distance from the units of an output slot to the vector of symbol y,
// stored as a float like the values it comes from.
float distance_to(const SymbolTable& symbols, long y, const float* units) {
    return static_cast<float>(euclidean_distance(squared_distance(
        units, symbols.vectors[y], static_cast<std::size_t>(symbols.vectors.columns))));
}

// The category of every symbol of the vectors file, numbered by first
// appearance in the -K file (whose categories in that order go to `names`);
// -1 for a symbol it gives none (and for all without -K). Lines for words
// the vectors file lacks are passed over.
std::vector<long> categories_in_table(const SymbolTable& table,
                                      const std::optional<CategoryList>& categories,
                                      std::vector<std::string>& names) {
    std::vector<long> category(symbol_count(table), -1);
    if (!categories) return category;
    std::map<std::string, long> number;
    for (std::size_t w = 0; w < categories->words.size(); ++w) {
        const auto [found, added] =
            number.emplace(categories->categories[w], static_cast<long>(number.size()));
        if (added) names.push_back(categories->categories[w]);
        const long y = find_symbol(table, categories->words[w]);
        if (y >= 0) category[y] = found->second;
    }
    return category;
}

}  // namespace

TestSummary test_run(const std::string& pattern_file, float tolerance,
                     const std::string& weights_file, const std::string& vectors_file,
                     const std::optional<CategoryList>& categories,
                     const std::function<void(const DecodedPattern&)>& each_pattern) {
    NetworkPatterns run = load_network_patterns(pattern_file, weights_file, vectors_file);
    const SymbolTable& table = run.table;
    const long length = run.length;
    Network& net = run.net;
    const long output_slots = run.output_slots;
    const PatternSet& patterns = run.patterns;

    TestSummary summary;
    summary.patterns = patterns.pattern_count;
    summary.output_slots = output_slots;
    summary.right_per_slot.assign(output_slots, 0);
    std::vector<long> decoded(output_slots);
    std::vector<bool> wrong(output_slots);
    std::vector<long> target_count(symbol_count(table), 0), right_count(symbol_count(table), 0);
    const std::vector<long> category =
        categories_in_table(table, categories, summary.category_names);
    const long none = static_cast<long>(summary.category_names.size());
    summary.confusion.assign(summary.category_names.size(),
                             std::vector<long>(summary.category_names.size() + 1, 0));
    std::vector<extended> slot_error(output_slots);
    std::vector<double> slot_largest(output_slots);
    for (long p = 0; p < patterns.pattern_count; ++p) {
        forward_pass(net, table, patterns, p);
        double largest = 0;
        std::fill(slot_error.begin(), slot_error.end(), extended(0));
        std::fill(slot_largest.begin(), slot_largest.end(), 0.0);
        for (long k = 1; k <= net.output_units; ++k) {
            const double error = std::fabs(static_cast<double>(net.output[k]) - net.target[k]);
            const long s = (k - 1) / length;
            largest = std::max(largest, error);
            slot_error[s] = slot_error[s] + error;
            slot_largest[s] = std::max(slot_largest[s], error);
            summary.error_total += error;
            ++summary.units;
            if (error > tolerance) ++summary.above;
        }
        summary.largest_error = std::max(summary.largest_error, largest);
        bool all_right = true;
        for (long s = 0; s < output_slots; ++s) {
            decoded[s] = nearest_symbol(table, net.output.data() + 1 + s * length);
            wrong[s] = decoded[s] != patterns.output_symbols[p][s];
            if (wrong[s]) {
                all_right = false;
            } else {
                ++summary.right_per_slot[s];
            }
            const long wanted = category[patterns.output_symbols[p][s]];
            if (wanted >= 0) {
                ++summary.categorised;
                if (category[decoded[s]] == wanted) ++summary.same_category;
                const long got = category[decoded[s]];
                ++summary.confusion[wanted][got >= 0 ? got : none];
            }
            const long target = patterns.output_symbols[p][s];
            ++target_count[target];
            if (!wrong[s]) ++right_count[target];
        }
        if (all_right) ++summary.patterns_right;
        if (!each_pattern) continue;

        DecodedPattern pattern;
        pattern.number = p + 1;
        pattern.largest_error = largest;
        pattern.wrong = wrong;
        const long shown = input_shown(run, p);
        for (long s = 0; s < shown; ++s)
            pattern.input.push_back(table.names[patterns.input_symbols[p][s]]);
        for (long s = 0; s < output_slots; ++s) {
            const long target = patterns.output_symbols[p][s];
            const float* units = net.output.data() + 1 + s * length;
            pattern.target.push_back(table.names[target]);
            pattern.decoded.push_back(table.names[decoded[s]]);
            pattern.distance_decoded.push_back(distance_to(table, decoded[s], units));
            pattern.distance_target.push_back(distance_to(table, target, units));
            pattern.slot_mean_error.push_back(to_double(slot_error[s] / length));
            pattern.slot_largest_error.push_back(slot_largest[s]);
        }
        each_pattern(pattern);
    }
    for (long y = 0; y < symbol_count(table); ++y) {
        if (target_count[y] > 0)
            summary.words.push_back({table.names[y], target_count[y], right_count[y]});
    }
    return summary;
}

std::vector<std::vector<long>> summed_confusion(const std::vector<const TestSummary*>& summaries) {
    std::vector<std::vector<long>> sum = summaries.front()->confusion;
    for (std::size_t r = 1; r < summaries.size(); ++r) {
        for (std::size_t t = 0; t < sum.size(); ++t) {
            for (std::size_t d = 0; d < sum[t].size(); ++d)
                sum[t][d] += summaries[r]->confusion[t][d];
        }
    }
    return sum;
}
