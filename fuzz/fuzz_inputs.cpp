/*
 * Runs symprop's readers and option parser on a fuzzer's bytes. The checks are left to the code
 * under test, whose exceptions pass through to the caller. A reader that needs surroundings gets
 * them first, a built network for weights and a small corpus for vectors, and the pattern reader's
 * result is carried on into training, so that a bad value it let in can show there.
 */
#include "fuzz_inputs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/net_files.h"
#include "input_on_disk.h"
#include "data/pattern_file.h"
#include "run/options.h"

namespace {

// A run with a two-pattern corpus read and its network built.
void small_corpus(RunState& run) {
    const std::string patterns = private_directory() + "/corpus";
    if (std::FILE* file = std::fopen(patterns.c_str(), "w")) {
        std::fputs("a B / c\nc / Dd a\n", file);
        std::fclose(file);
    }
    run.settings.pattern_file = patterns;
    run.settings.vector_length = 2;
    run.settings.verbosity = 0;
    load_patterns(run);
    // The patterns are in `run` by now, so the file need not outlive the call.
    std::remove(patterns.c_str());
}

}  // namespace

void fuzz_pattern_reader(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    // The first byte is spent on the vector length, 7 giving 1 + 7 % 4 = 4, and the rest is the
    // file. With no bytes at all, size - 1 would wrap, hence the test above.
    const InputOnDisk input(data + 1, size - 1);
    RunState run;
    run.settings.pattern_file = input.path();
    run.settings.vector_length = 1 + data[0] % 4;
    run.settings.verbosity = 0;
    load_patterns(run);
    set_reserved_vectors(run.symbols);
    // Keep the network small whatever the corpus: the fuzzer is after the reader.
    if (run.network.input_units > 64 || run.network.output_units > 64) return;
    build_network(run.network, resolve_hidden_units(0, run.network.input_units));
    random_weights(run);
    for (long p = 0; p < run.patterns.pattern_count; ++p) {
        forward_pass(run.network, run.symbols, run.patterns, p);
        train_pattern(run, p);
    }
}

void fuzz_weights_reader(const std::uint8_t* data, std::size_t size) {
    const InputOnDisk input(data, size);
    Network network;
    network.input_units = 2;
    network.output_units = 2;
    // Built before loading, so that the weights meet a network whose size is fixed and does not
    // depend on the input.
    build_network(network, 3);
    load_weights(network, input.path());
}

void fuzz_vectors_reader(const std::uint8_t* data, std::size_t size) {
    const InputOnDisk input(data, size);
    RunState run;
    small_corpus(run);
    load_vectors(run.symbols, input.path());
    set_reserved_vectors(run.symbols);
}

void fuzz_option_parser(const std::uint8_t* data, std::size_t size) {
    FuzzedCommandLine command("symprop", data, size);
    RunSettings settings;
    parse_options(settings, command.argc(), command.argv.data());
}
