#include "run/run_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "data/net_files.h"
#include "data/pattern_file.h"
#include "data/result_set.h"
#include "base/extended.h"
#include "base/interrupts.h"
#include "base/standard_streams.h"
#include "run/epoch_loop.h"
#include "run/free_memory.h"
#include "run/options.h"
#include "base/report.h"

int run_program(int argc, char** argv) {
    reopen_closed_standard_streams();
    // A reader of standard output that has gone ends nothing: the write
    // fails and is reported once the set is saved.
    ignore_broken_pipes();
    set_aside_reserve();
    RunState run;
    seed_random(run.random, std::time(nullptr));
    configure_run(run, argc, argv);
    if (!run.settings.no_save) check_result_directory(*run.settings.pattern_file);
    catch_interrupts();
    // Snapshots go into a directory that claims the result base for the
    // whole run; the final set is saved under the same base.
    if (run.settings.snapshot_interval != 0)
        run.claimed_base = claim_result_base(*run.settings.pattern_file);
    run_epochs(run);
    evaluate_all(run);  // the error table now reflects the final weights
    if (run.settings.verbosity != 0) print_epoch_stats(run);
    save_results(run, argc, argv);
    const int signal_number = interrupt_signal();
    if (signal_number != 0) print_interrupt_notice(signal_number, !run.settings.no_save);
    finish_standard_output();
    return signal_number != 0 ? 128 + signal_number : 0;
}

void configure_run(RunState& run, int argc, char** argv) {
    // With argc 0, argv[0] is a null pointer, hence the empty name.
    set_program_name(argc > 0 ? argv[0] : "");
    if (argc < 2) {
        print_usage();
        std::exit(1);
    }
    RunSettings& settings = run.settings;
    parse_options(settings, argc, argv);
    // Before the first draw, which comes with the vectors of the pattern file.
    if (settings.random_seed) run.random.state = *settings.random_seed;
    // Must precede load_patterns, whose draws advance the state; a later copy would not repeat the
    // run through -S.
    run.starting_state = run.random.state;
    if (!settings.pattern_file) fatal("Naam van file met patronen ontbreekt");
    if (!settings.no_save) check_pattern_file_for_saving(*settings.pattern_file);
    load_patterns(run);
    if (settings.vectors_file) load_vectors(run.symbols, *settings.vectors_file);
    set_reserved_vectors(run.symbols);
    // Needs input_units, which load_patterns sets; a setting of 0 is derived from it.
    settings.hidden_units = resolve_hidden_units(settings.hidden_units, run.network.input_units);
    build_network(run.network, settings.hidden_units);
    if (settings.weights_file) {
        load_weights(run.network, *settings.weights_file);
    } else {
        // These draws continue from the state load_patterns left, and it draws vectors even when
        // -l replaces them.
        random_weights(run);
    }
    // Fills the error table and marks it valid, so the epoch loop's first
    // question is answered from it.
    evaluate_all(run);
    if (settings.verbosity != 0) print_run_summary(run);
}

// Requires a set pattern_file and a built network, since it reads both unchecked.
void print_run_summary(const RunState& run) {
    const RunSettings& settings = run.settings;
    const Network& net = run.network;
    std::printf(" Eta:           %f\n Netwerk:       %li/%li/%li\n Patronen:      %s (%li)\n",
                settings.eta, net.input_units, net.hidden_units, net.output_units,
                settings.pattern_file->c_str(), run.patterns.pattern_count);
    std::printf(" Gewichten:     ");
    if (settings.weights_file) {
        std::printf("%s\n", settings.weights_file->c_str());
    } else {
        std::printf("Random [%.2f, %.2f]\n", -settings.weight_range, settings.weight_range);
    }
    std::printf(" Vectorlengte:  %li\n Vectoren:      ", settings.vector_length);
    if (settings.vectors_file) {
        std::printf("%s\n", settings.vectors_file->c_str());
    } else {
        // vector_range bounds logits, so the logistic function turns it into the bounds of the
        // vector values: the default 0.3 prints as [0.43, 0.57].
        const double low = to_double(1 / (1 + extended(exp_of(settings.vector_range))));
        const double high = to_double(1 / (1 + extended(exp_of(-settings.vector_range))));
        std::printf("Random [%.2f, %.2f]\n", low, high);
    }
    std::printf(" Quit:          Max fout < %f", settings.quit_error);
    std::printf(" of aantal rondes = %li\n", settings.max_epochs);
    if (settings.no_save) std::printf(" Resultaten worden niet in een bestand bewaard\n");
    std::printf(" Vrij geheugen: %lu bytes\n", free_memory_bytes());
}
