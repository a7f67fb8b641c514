// The training step: backpropagation on both weight matrices, then the error
// carried one layer further down, into the input units, which move in logit
// space and are written back into the vectors of the pattern's input symbols.
// That last move is how the symbols' representations are learned.
#include <algorithm>
#include <limits>

#include "base/extended.h"
#include "net/kernels.h"
#include "net/network.h"
#include "run/run_state.h"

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
        float* negated = net.sums.data();
        moved_logits_fast(net.input.data(), net.delta_in.data(), eta, negated, net.exps.data(), 1,
                          net.input_units, net.exact_fallbacks);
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
