/*
 * Writes the patterns to a file, loads them and builds a network with weights on top. The order
 * matters: the seed is set before random_weights(), and the hidden units are resolved before
 * build_network() takes them.
 */
#include "support/small_run.h"

#include "data/pattern_file.h"

RunState small_run(const TempDir& dir, const std::string& patterns, long vector_length,
                   long hidden_units, unsigned seed) {
    RunState run;
    run.random.state = seed;
    run.settings.pattern_file = dir.write("patterns.txt", patterns);
    run.settings.vector_length = vector_length;
    run.settings.verbosity = 0;
    load_patterns(run);
    set_reserved_vectors(run.symbols);
    run.settings.hidden_units = resolve_hidden_units(hidden_units, run.network.input_units);
    build_network(run.network, run.settings.hidden_units);
    random_weights(run);
    return run;
}
