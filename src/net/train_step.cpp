// The training step: backpropagation on both weight matrices, then the error
// carried one layer further down, into the input units, which move in logit
// space and are written back into the vectors of the pattern's input symbols.
// That last move is how the symbols' representations are learned.
#include "data/symbols.h"
#include "net/network.h"

bool train_pattern(Network& net, SymbolTable& symbols, PatternSet& patterns, float eta,
                   float quit_error, long p) {
    // The output errors, and the output deltas when a step is taken.
    Kernels& kernels = *net.kernels;
    if (!kernels.output_deltas(net.target.data(), net.output.data(), quit_error,
                               patterns.error_table[p], net.delta_out.data(), net.output_units))
        return false;

    // Hidden deltas, then input deltas, both from the weights before this
    // step; then the weight updates, bias rows first.
    kernels.back_sums(net.W2, net.delta_out.data(), net.hidden.data(), net.delta_hidden.data());
    kernels.back_sums(net.W1, net.delta_hidden.data(), net.input.data(), net.delta_in.data());
    kernels.update(net.W2, net.delta_out.data(), eta, net.hidden.data());
    kernels.update(net.W1, net.delta_hidden.data(), eta, net.input.data());

    // Every input unit moves in logit space.
    kernels.move_inputs(net.input.data(), net.delta_in.data(), eta, net.input_units);

    // Write-back into the vectors of the input symbols; a symbol in two slots
    // keeps the later slot's values. The reserved symbols keep theirs.
    const long vector_length = symbols.vectors.columns;
    const long* slots = patterns.input_symbols[p];
    for (long s = 0; s < patterns.input_slots; ++s) {
        const long y = slots[s];
        if (y == nill_index || y == any_index) continue;
        const float* first = net.input.data() + 1 + s * vector_length;
        copy_vector(first, vector_length, symbols.vectors[y]);
    }
    return true;
}
