#include "run/epoch_loop.h"

#include <cstdio>
#include <utility>

#include "base/extended.h"
#include "base/interrupts.h"

void shuffle_order(PatternSet& patterns, RandomSource& random) {
    for (long n = patterns.pattern_count - 1; n >= 1; --n) {
        const long j = next_random(random) % (n + 1);
        std::swap(patterns.order[j], patterns.order[n]);
    }
}

void print_header_line(float quit_error) {
    std::printf(" Epoch   Totaal  Hoogste >%4.2f  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n",
                to_double(3 * extended(quit_error)));
}

void run_epochs(RunState& run) {
    const RunSettings& settings = run.settings;
    const long pattern_count = run.patterns.pattern_count;
    bool trained = evaluate_all(run) > settings.quit_error;
    run.epoch = -1;
    long position = pattern_count - 1;
    long lines_shown = 0;  // header and statistics lines so far
    while (true) {
        ++position;
        if (position == pattern_count) {
            // An epoch boundary: the statistics line of epoch e shows the
            // errors epoch e - 1 left in the table.
            ++run.epoch;
            if (settings.verbosity != 0 && lines_shown % 24 == 0) {
                print_header_line(settings.quit_error);
                ++lines_shown;
            }
            // At the moment a run given -m equal to this epoch stops, so the
            // snapshot equals the result files of that run.
            const bool snapshot =
                settings.snapshot_interval != 0 && run.epoch % settings.snapshot_interval == 0;
            if (snapshot) save_snapshot(run);
            if (!trained || run.epoch == settings.max_epochs) {
                if (settings.verbosity != 0) std::printf("\a");
                break;
            }
            // An interrupt while the snapshot was written took effect once it
            // was whole: training ends here, the snapshot its last state.
            if (snapshot && interrupt_signal() != 0) break;
            if (settings.verbosity != 0 && run.epoch % settings.stats_interval == 0) {
                print_epoch_stats(run);
                ++lines_shown;
            }
            trained = false;
            position = 0;
            shuffle_order(run.patterns, run.random);
        }
        if (settings.verbosity == 2) {
            std::printf("%6li%4li\r", run.epoch, position);
            std::fflush(stdout);
        }
        const long p = run.patterns.order[position];
        forward_pass(run.network, run.symbols, run.patterns, p);
        if (train_pattern(run, p)) trained = true;
        // An interrupt ends training after this presentation; the epochs
        // completed are those before the current one. No bell: training did
        // not come to its end.
        if (interrupt_signal() != 0) break;
    }
}
