// The run state: the settings of the command line and everything a run builds
// from them. One RunState lives from configuration until the process ends;
// every procedure takes it (or the piece it needs) by reference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "base/progress.h"
#include "base/random_source.h"
#include "data/pattern_file.h"
#include "data/result_set.h"
#include "data/snapshots.h"
#include "data/symbols.h"
#include "net/network.h"

// Every value the command line can set, with its default.
struct RunSettings {
    std::optional<std::string> pattern_file;  // -p, required
    long hidden_units = 0;                    // -h, 0 = derive from input_units
    long vector_length = 6;                   // -v
    float eta = 0.5f;                         // -e, learning constant
    std::optional<std::string> weights_file;  // -w, weights saved by an earlier run
    std::optional<std::string> vectors_file;  // -l, vectors saved by an earlier run
    float weight_range = 0.3f;                // -r, bound of the random initial weights
    float vector_range = 0.3f;                // -n, bound of the initial vector logits
    long max_epochs = 10000;                  // -m
    long stats_interval = 1;                  // -s, epochs between statistics lines
    float quit_error = 0.05f;                 // -q, error tolerance
    bool no_save = false;                     // -x, write no result set
    int verbosity = 1;                        // -z sets 0, -V sets 2
    // -S, the random source's starting state in place of the clock's
    std::optional<std::uint32_t> random_seed;
    long snapshot_interval = 0;  // -u, epochs between snapshots; 0 = none
};

// The counter of pattern p that passes over the corpus show at verbosity 2.
inline void show_pattern_progress(const RunSettings& settings, long p) {
    if (settings.verbosity == 2) show_progress_counter(p);
}

struct RunState {
    RunSettings settings;
    SymbolTable symbols;
    PatternSet patterns;
    Network network;
    long epoch = -1;            // epochs completed; -1 before training
    bool errors_valid = false;  // the error table matches the current network
    float max_error = 0.0f;     // largest error of the table when last evaluated
    RandomSource random;
    // The random source's state before its first draw (the clock's or -S's),
    // which the log records so that -S can repeat the run.
    std::uint32_t starting_state = 0;
    // A run given -u: the result base its snapshot directory claims, and the
    // snapshots written there so far.
    std::optional<std::string> claimed_base;
    long snapshots = 0;
};

// The largest error of the error table, presenting every pattern again first
// unless the table still matches the network (errors_valid).
inline float evaluate_all(RunState& run) {
    if (run.errors_valid) return run.max_error;
    run.max_error =
        evaluate_patterns(run.network, run.symbols, run.patterns, run.settings.verbosity == 2);
    run.errors_valid = true;
    return run.max_error;
}

// The statistics line of the run as it stands.
inline void print_epoch_stats(const RunState& run) {
    print_epoch_stats(run.epoch, run.network, run.symbols, run.patterns.error_table,
                      run.settings.quit_error);
}

// The training step of net/network.h on the run's pieces and settings; the
// error table no longer matches the network after it.
inline bool train_pattern(RunState& run, long p) {
    run.errors_valid = false;
    return train_pattern(run.network, run.symbols, run.patterns, run.settings.eta,
                         run.settings.quit_error, p);
}

// Reads the run's pattern file (data/pattern_file.h), fixes the layer sizes
// input_units and output_units, and draws every symbol's first vector from
// the run's random source within -n.
inline void load_patterns(RunState& run) {
    const long length = run.settings.vector_length;
    load_patterns(*run.settings.pattern_file, length, run.symbols, run.patterns);
    run.network.input_units = length * run.patterns.input_slots;
    run.network.output_units = length * run.patterns.output_slots;
    draw_random_vectors(run.symbols, length, run.settings.vector_range, run.random);
}

// The run's result set as data/result_set.h writes it, `argc` and `argv`
// the command line its log copies.
inline RunResults results_of(const RunState& run, int argc, char** argv) {
    return {*run.settings.pattern_file, run.network, run.symbols, run.patterns, run.epoch,
            run.starting_state, run.settings.quit_error, run.settings.verbosity, argc, argv,
            run.claimed_base, run.snapshots};
}

// Saves the run's result set, unless -x.
inline void save_results(const RunState& run, int argc, char** argv) {
    if (!run.settings.no_save) save_results(results_of(run, argc, argv));
}

// The snapshot of the epoch just completed (data/snapshots.h), in the
// directory the run claimed.
inline void save_snapshot(RunState& run) {
    write_snapshot(*run.claimed_base, run.epoch, run.network, run.symbols, run.snapshots == 0);
    ++run.snapshots;
}

// The first weights, drawn from the run's random source within -r.
inline void random_weights(RunState& run) {
    random_weights(run.network, run.settings.weight_range, run.random);
}
