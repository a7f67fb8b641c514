// The network: three layers of sigmoid units with a bias unit below each of the
// upper two, its activations, deltas and weights; how it is sized and given its
// first weights, the forward pass, the training step and the statistics line.
#pragma once

#include <memory>
#include <vector>

#include "base/random_source.h"
#include "base/table.h"
#include "net/kernels.h"

struct SymbolTable;
struct PatternSet;

struct Network {
    long input_units = 0;   // vector_length x input_slots
    long hidden_units = 0;  // settled by resolve_hidden_units()
    long output_units = 0;  // vector_length x output_slots

    // Activations are indexed from 1; element 0 of `input` and `hidden` is the
    // bias unit, 1.0 for good. Component c of input slot s is
    // input[1 + s * vector_length + c]; target is laid out like output.
    std::vector<float> input;   // 0..input_units
    std::vector<float> hidden;  // 0..hidden_units
    std::vector<float> output;  // 1..output_units (element 0 unused)
    std::vector<float> target;  // 1..output_units (element 0 unused)

    // Error signals, indexed from 1 (element 0 unused).
    std::vector<float> delta_in;      // 1..input_units
    std::vector<float> delta_hidden;  // 1..hidden_units
    std::vector<float> delta_out;     // 1..output_units

    // W1[i][j]: weight from input unit i to hidden unit j; rows 0..input_units
    // (row 0 = bias), columns 1..hidden_units (column 0 unused).
    Table<float> W1;
    // W2[j][k]: weight from hidden unit j to output unit k; rows 0..hidden_units
    // (row 0 = bias), columns 1..output_units (column 0 unused).
    Table<float> W2;

    // The kernels that compute the sums, updates and input-unit moves: the
    // fast set where this build and processor have it, chosen by
    // build_network(). Both sets give the same results to the bit.
    std::unique_ptr<Kernels> kernels;
};

// hidden_units 0 (the default) becomes input_units / 2; fewer than 2 becomes 2.
long resolve_hidden_units(long hidden_units, long input_units);

// Allocates every array for the given layer sizes (input_units and
// output_units already set), sets both bias activations to 1.0 and chooses
// the kernels.
void build_network(Network& network, long hidden_units);

// Every used weight becomes unit_random(d) x weight_range, one draw d from
// `random` each: W1 row by row, then W2 row by row.
void random_weights(Network& network, float weight_range, RandomSource& random);

// Fills input, target, hidden and output for pattern p (file order).
void forward_pass(Network& network, const SymbolTable& symbols, const PatternSet& patterns, long p);

// Presents every pattern (forward_pass) and fills the error table with
// |target - output|; returns the largest error. With `show_progress`, the
// counter of each pattern is shown as it is presented. (run/run_state.h has
// evaluate_all, the same on a whole run, done only when the table is stale.)
float evaluate_patterns(Network& network, const SymbolTable& symbols, PatternSet& patterns,
                        bool show_progress);

// One learning step on pattern p, right after forward_pass(p): row p of the
// error table gets the pattern's errors, and when one is above quit_error
// the weights, the input units and the vectors of the pattern's input
// symbols change with learning constant eta. Returns whether they changed.
// (run/run_state.h has the same on a whole run.)
bool train_pattern(Network& network, SymbolTable& symbols, PatternSet& patterns, float eta,
                   float quit_error, long p);

// Prints one statistics line on standard output and flushes it: after
// `epoch` epochs, the errors of the table against 3 x quit_error, the spread
// of both weight matrices and of the symbols' vectors.
void print_epoch_stats(long epoch, const Network& network, const SymbolTable& symbols,
                       const Table<float>& errors, float quit_error);
