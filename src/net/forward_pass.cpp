// The forward pass and the evaluation of every pattern against the network.
#include <algorithm>

#include "base/extended.h"
#include "net/network.h"
#include "run/run_state.h"

namespace {

// Copies the vectors of a row of slot symbols into units[1...], slot after slot.
void present_slots(const SymbolTable& symbols, const long* slots, long slot_count, float* units) {
    const long vector_length = symbols.vectors.columns;
    for (long s = 0; s < slot_count; ++s) {
        const float* vector = symbols.vectors[slots[s]];
        std::copy(vector, vector + vector_length, units + 1 + s * vector_length);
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

float evaluate_all(RunState& run) {
    if (run.errors_valid) return run.max_error;
    Network& net = run.network;
    PatternSet& patterns = run.patterns;
    run.max_error = 0.0f;
    for (long p = 0; p < patterns.pattern_count; ++p) {
        show_pattern_progress(run.settings, p);
        forward_pass(net, run.symbols, patterns, p);
        float* errors = patterns.error_table[p];
        for (long k = 1; k <= net.output_units; ++k) {
            const float e = store(fabs_of(extended(net.output[k]) - net.target[k]));
            errors[k - 1] = e;
            if (e > run.max_error) run.max_error = e;
        }
    }
    run.errors_valid = true;
    return run.max_error;
}
