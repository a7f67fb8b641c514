// Sizing the network, allocating its arrays and drawing its first weights.
#include "net/network.h"

#include <algorithm>

#include "base/extended.h"

// The halving is integer division, so 7 input units give 3 hidden units, while 3 give 1, which the
// floor then raises to 2. A negative count also ends up as 2.
long resolve_hidden_units(long hidden_units, long input_units) {
    if (hidden_units == 0) hidden_units = input_units / 2;
    return hidden_units < 2 ? 2 : hidden_units;
}

void build_network(Network& network, long hidden_units) {
    network.hidden_units = hidden_units;
    network.input.assign(network.input_units + 1, 0.0f);
    network.hidden.assign(network.hidden_units + 1, 0.0f);
    network.output.assign(network.output_units + 1, 0.0f);
    network.target.assign(network.output_units + 1, 0.0f);
    // The assign calls above zero element 0 as well, so both bias activations must be set after
    // them.
    network.hidden[0] = 1.0f;
    network.input[0] = 1.0f;
    network.delta_in.assign(network.input_units + 1, 0.0f);
    network.W1.resize(network.input_units + 1, network.hidden_units + 1);
    network.delta_hidden.assign(network.hidden_units + 1, 0.0f);
    network.W2.resize(network.hidden_units + 1, network.output_units + 1);
    network.delta_out.assign(network.output_units + 1, 0.0f);
    // The extra 1 is for element 0: layers of 20, 10 and 6 units make the widest array 21 long.
    const long widest =
        std::max({network.input_units, network.hidden_units, network.output_units}) + 1;
    network.kernels = chosen_kernels(widest);
}

// Column 0 of either matrix takes no draw. The order of the loops decides which draw lands in
// which weight, so changing it gives other first weights for the same seed.
void random_weights(Network& net, float weight_range, RandomSource& random) {
    for (long i = 0; i <= net.input_units; ++i) {
        for (long j = 1; j <= net.hidden_units; ++j) {
            net.W1[i][j] = store(unit_random(next_random(random)) * weight_range);
        }
    }
    for (long j = 0; j <= net.hidden_units; ++j) {
        for (long k = 1; k <= net.output_units; ++k) {
            net.W2[j][k] = store(unit_random(next_random(random)) * weight_range);
        }
    }
}
