// The training step: backpropagation on both weight matrices, then the error
// carried one layer further down, into the input units, which move in logit
// space and are written back into the vectors of the pattern's input symbols.
// That last move is how the symbols' representations are learned.
#include <algorithm>
#include <limits>

#include "net/extended.h"
#include "net/kernels.h"
#include "net/network.h"
#include "run/run_state.h"

namespace {

// The nearest float strictly inside (0, 1), so that the logit is finite: an
// input read from a file as 0, or driven to 1 by float limits, has none.
float inside_unit_interval(float x) {
    constexpr float smallest = std::numeric_limits<float>::denorm_min();         // 2^-149
    constexpr float largest = 1.0f - std::numeric_limits<float>::epsilon() / 2;  // 1 - 2^-24
    if (!(x > 0.0f)) return smallest;                                            // also NaN
    if (x >= 1.0f) return largest;
    return x;
}

// The argument of the logarithm in an input unit's logit.
double logit_argument(float input) {
    return static_cast<double>(1 / extended(inside_unit_interval(input)) - 1);
}

// The logit t = -log(argument), moved by the unit's delta.
float moved_logit(double logarithm, float delta, float eta) {
    const float t = store(-logarithm);
    return store(t + extended(delta) * eta);
}

}  // namespace

bool train_pattern(RunState& run, long p) {
    Network& net = run.network;
    const float eta = run.settings.eta;
    run.errors_valid = false;

    // Output errors and output deltas.
    float* errors = run.patterns.error_table[p];
    bool outside_tolerance = false;
    for (long k = 1; k <= net.output_units; ++k) {
        const float diff = store(extended(net.target[k]) - net.output[k]);
        errors[k - 1] = store(fabs_of(diff));
        if (fabs_of(diff) > run.settings.quit_error) outside_tolerance = true;
        net.delta_out[k] = delta_of(net.output[k], diff);
    }
    if (!outside_tolerance) return false;

    // Hidden deltas, then input deltas, both from the weights before this
    // step; then the weight updates, bias rows first.
    if (net.fast_arithmetic) {
        back_sums_fast(net.W2, net.delta_out.data(), net.hidden.data(), net.delta_hidden.data(),
                       net.sums.data(), net.exact_fallbacks);
        back_sums_fast(net.W1, net.delta_hidden.data(), net.input.data(), net.delta_in.data(),
                       net.sums.data(), net.exact_fallbacks);
        update_fast(net.W2, net.delta_out.data(), eta, net.hidden.data(), net.scaled.data(),
                    net.exact_fallbacks);
        update_fast(net.W1, net.delta_hidden.data(), eta, net.input.data(), net.scaled.data(),
                    net.exact_fallbacks);
    } else {
        back_sums_plain(net.W2, net.delta_out.data(), net.hidden.data(), net.delta_hidden.data());
        back_sums_plain(net.W1, net.delta_hidden.data(), net.input.data(), net.delta_in.data());
        update_plain(net.W2, net.delta_out.data(), eta, net.hidden.data());
        update_plain(net.W1, net.delta_hidden.data(), eta, net.input.data());
    }

    // Every input unit moves in logit space: t = logit(input), t += delta x eta,
    // input = sigmoid(t).
    if (net.fast_arithmetic) {
        // Step by step over all units, so that the divisions and the library
        // calls of different units overlap.
        double* logarithms = net.exps.data();
        float* negated = net.sums.data();
        for (long i = 1; i <= net.input_units; ++i)
            logarithms[i] = logit_argument(net.input[i]);
        for (long i = 1; i <= net.input_units; ++i)
            logarithms[i] = log_of(logarithms[i]);
        for (long i = 1; i <= net.input_units; ++i)
            negated[i] = -moved_logit(logarithms[i], net.delta_in[i], eta);
        sigmoids_fast(negated, net.input.data(), 1, net.input_units, net.exps.data(),
                      net.exact_fallbacks);
    } else {
        for (long i = 1; i <= net.input_units; ++i) {
            const float t = moved_logit(log_of(logit_argument(net.input[i])), net.delta_in[i], eta);
            net.input[i] = sigmoid_of_negated(-t);
        }
    }

    // Write-back into the vectors of the input symbols; a symbol in two slots
    // keeps the later slot's values. The reserved symbols keep theirs.
    SymbolTable& symbols = run.symbols;
    const long vector_length = symbols.vectors.columns;
    const long* slots = run.patterns.input_symbols[p];
    for (long s = 0; s < run.patterns.input_slots; ++s) {
        const long y = slots[s];
        if (y == nill_index || y == any_index) continue;
        const float* first = net.input.data() + 1 + s * vector_length;
        std::copy(first, first + vector_length, symbols.vectors[y]);
    }
    return true;
}
