// The forward pass and the evaluation of every pattern against the network.

#include "base/extended.h"
#include "base/progress.h"
#include "data/symbols.h"
#include "net/network.h"

namespace {

// Copies the vectors of a row of slot symbols into units[1...], slot after slot.
void present_slots(const SymbolTable& symbols, const long* slots, long slot_count, float* units) {
    const long vector_length = symbols.vectors.columns;
    for (long s = 0; s < slot_count; ++s) {
        const float* vector = symbols.vectors[slots[s]];
        copy_vector(vector, vector_length, units + 1 + s * vector_length);
    }
}

}  // namespace

void forward_pass(Network& net, const SymbolTable& symbols, const PatternSet& patterns, long p) {
    present_slots(symbols, patterns.input_symbols[p], patterns.input_slots, net.input.data());
    present_slots(symbols, patterns.output_symbols[p], patterns.output_slots, net.target.data());

    // Each unit's accumulator collects the negated weighted sum, bias first.
    net.kernels->layer(net.W1, net.input.data(), net.hidden.data());
    net.kernels->layer(net.W2, net.hidden.data(), net.output.data());
}

float evaluate_patterns(Network& net, const SymbolTable& symbols, PatternSet& patterns,
                        bool show_progress) {
    float max_error = 0.0f;
    for (long p = 0; p < patterns.pattern_count; ++p) {
        if (show_progress) show_progress_counter(p);
        forward_pass(net, symbols, patterns, p);
        float* errors = patterns.error_table[p];
        for (long k = 1; k <= net.output_units; ++k) {
            const float e = store(fabs_of(to_double(extended(net.output[k]) - net.target[k])));
            errors[k - 1] = e;
            if (e > max_error) max_error = e;
        }
    }
    return max_error;
}
