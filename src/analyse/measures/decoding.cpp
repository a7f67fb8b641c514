// Testing a trained network on one run: the corpus's words are looked up in the vectors
// file, the network (sized by its weights file) is presented with every
// pattern through the same forward pass as training, and each output slot is
// decoded to the symbol whose vector lies nearest (distance.h, all
// symbols of the vectors file, the reserved ones included).
#include "analyse/measures/decoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "analyse/measures/distance.h"
#include "analyse/inputs/network_patterns.h"
#include "analyse/outputs/tables.h"
#include "base/report.h"
#include "data/net_files.h"

namespace {

// The symbol whose vector lies nearest to units[0..length-1]; the lowest
// index among equals.
long nearest_symbol(const SymbolTable& symbols, const float* units) {
    const std::size_t length = static_cast<std::size_t>(symbols.vectors.columns);
    long best = 0;
    long double best_distance = INFINITY;
    for (long y = 0; y < symbol_count(symbols); ++y) {
        const long double distance = squared_distance(units, symbols.vectors[y], length);
        if (distance < best_distance) {
            best_distance = distance;
            best = y;
        }
    }
    return best;
}

void print_slots(const char* label, const SymbolTable& symbols, const long* slots, long count,
                 const std::vector<bool>* wrong = nullptr) {
    std::printf("  %-9s", label);
    for (long s = 0; s < count; ++s) {
        const char* name = symbols.names[slots[s]].c_str();
        if (wrong != nullptr && (*wrong)[s]) {
            std::printf(" *%s*", name);
        } else {
            std::printf(" %s", name);
        }
    }
    std::printf("\n");
}

// The distance from the units of an output slot to the vector of symbol y,
// stored as a float like the values it comes from.
float distance_to(const SymbolTable& symbols, long y, const float* units) {
    return static_cast<float>(euclidean_distance(squared_distance(
        units, symbols.vectors[y], static_cast<std::size_t>(symbols.vectors.columns))));
}

// The category of every symbol of the vectors file, numbered by first
// appearance in the -K file; -1 for a symbol it gives none (and for all
// without -K). Lines for words the vectors file lacks are passed over.
std::vector<long> categories_in_table(const SymbolTable& table,
                                      const std::optional<CategoryList>& categories) {
    std::vector<long> category(symbol_count(table), -1);
    if (!categories) return category;
    std::map<std::string, long> number;
    for (std::size_t w = 0; w < categories->words.size(); ++w) {
        const long c = number.emplace(categories->categories[w], static_cast<long>(number.size()))
                           .first->second;
        const long y = find_symbol(table, categories->words[w]);
        if (y >= 0) category[y] = c;
    }
    return category;
}

}  // namespace

TestSummary test_run(const AnalyseSettings& settings, const std::string& weights_file,
                     const std::string& vectors_file, bool listing, const std::string& row_start,
                     const std::optional<CategoryList>& categories, TestTables& tables) {
    NetworkPatterns run = load_network_patterns(*settings.pattern_file, weights_file, vectors_file);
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
    const std::vector<long> category = categories_in_table(table, categories);
    std::vector<long double> slot_error(output_slots);
    std::vector<double> slot_largest(output_slots);
    for (long p = 0; p < patterns.pattern_count; ++p) {
        forward_pass(net, table, patterns, p);
        double largest = 0;
        std::fill(slot_error.begin(), slot_error.end(), 0.0L);
        std::fill(slot_largest.begin(), slot_largest.end(), 0.0);
        for (long k = 1; k <= net.output_units; ++k) {
            const double error = std::fabs(static_cast<double>(net.output[k]) - net.target[k]);
            const long s = (k - 1) / length;
            largest = std::max(largest, error);
            slot_error[s] += error;
            slot_largest[s] = std::max(slot_largest[s], error);
            summary.error_total += error;
            ++summary.units;
            if (error > settings.quit_error) ++summary.above;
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
            }
        }
        if (all_right) ++summary.patterns_right;

        const long shown = input_shown(run, p);
        if (listing) {
            std::printf("Patroon %li\n", p + 1);
            print_slots("Invoer:", table, patterns.input_symbols[p], shown);
            print_slots("Doel:", table, patterns.output_symbols[p], output_slots);
            print_slots("Uitvoer:", table, decoded.data(), output_slots, &wrong);
            std::printf("  Grootste fout: %.6f\n", largest);
        }

        std::string input;
        for (long s = 0; s < shown; ++s) {
            if (s > 0) input += ' ';
            input += table.names[patterns.input_symbols[p][s]];
        }
        for (long s = 0; s < output_slots; ++s) {
            const long target = patterns.output_symbols[p][s];
            const float* units = net.output.data() + 1 + s * length;
            ++target_count[target];
            if (!wrong[s]) ++right_count[target];
            append_to(tables.slots, "%s%li\t%li\t%s\t%s\t%s\t%i\t%s\t%s\t%s\t%s\n",
                      row_start.c_str(), p + 1, s + 1, input.c_str(), table.names[target].c_str(),
                      table.names[decoded[s]].c_str(), wrong[s] ? 0 : 1,
                      table_number(distance_to(table, decoded[s], units)).c_str(),
                      table_number(distance_to(table, target, units)).c_str(),
                      exact_number(static_cast<double>(slot_error[s] / length)).c_str(),
                      exact_number(slot_largest[s]).c_str());
        }
    }
    // Every word that was a target, in the order of the vectors file.
    for (long y = 0; y < symbol_count(table); ++y) {
        if (target_count[y] == 0) continue;
        append_to(tables.words, "%s%s\t%li\t%li\n", row_start.c_str(), table.names[y].c_str(),
                  target_count[y], right_count[y]);
    }
    return summary;
}
