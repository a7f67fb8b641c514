#include "data/result_set.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "data/net_files.h"
#include "base/extended.h"
#include "base/interrupts.h"
#include "base/name_kinds.h"
#include "base/progress.h"
#include "base/report.h"

namespace {

// The base name with counter n.
std::string result_base(const std::string& stem, int n) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03i", n);
    return stem.substr(0, stem.size() - 3) + digits;
}

// The counter of a base name: its last three characters.
int counter_of(const std::string& base) {
    return std::atoi(base.c_str() + base.size() - 3);
}

// Whether a file of the result set with this base exists.
bool set_taken(const std::string& base) {
    return name_taken(base + ".wt") || name_taken(base + ".log") || name_taken(base + ".vec");
}

// The first counter from `from` on none of whose three files exists, nor the
// snapshot directory named like the base, or 1000.
int free_counter(const std::string& stem, int from) {
    int n = from;
    while (n <= 999) {
        const std::string base = result_base(stem, n);
        if (!set_taken(base) && !name_taken(base)) break;
        ++n;
    }
    return n;
}

[[noreturn]] void no_free_name(const std::string& pattern_file) {
    fatal("Geen vrije naam voor de resultaten van %s", pattern_file.c_str());
}

// A second signal (the run's first may have ended training, or come during
// the save): the save is given up and nothing of it stays.
void end_if_given_up(FileBatch& batch) {
    if (interrupt_count() < 2) return;
    const int signal_number = last_interrupt_signal();
    batch.discard();
    print_interrupt_notice(signal_number, false);
    std::exit(128 + signal_number);
}

}  // namespace

std::string result_stem(const std::string& pattern_file) {
    const auto separator = pattern_file.find_last_of("/\\");
    const std::size_t base_start = separator == std::string::npos ? 0 : separator + 1;
    std::string base = pattern_file.substr(base_start);
    for (char& c : base) {
        if (c == '.') c = '_';
    }
    base.resize(8, '0');
    return pattern_file.substr(0, base_start) + base;
}

std::string choose_result_base(const std::string& pattern_file) {
    const std::string stem = result_stem(pattern_file);
    const int n = free_counter(stem, 0);
    if (n > 999) no_free_name(pattern_file);
    return result_base(stem, n);
}

std::string claim_result_base(const std::string& pattern_file) {
    const std::string stem = result_stem(pattern_file);
    for (int n = free_counter(stem, 0); n <= 999; n = free_counter(stem, n + 1)) {
        std::string base = result_base(stem, n);
        if (mkdir(base.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;  // another run claimed it first
            fatal("Kan map %s niet maken: %s", base.c_str(), std::strerror(errno));
        }
        // A run that chose this base before the directory was there may have
        // published its set since; it looks for the directory again once its
        // first file is published, so one of the two sees the other.
        if (!set_taken(base)) return base;
        rmdir(base.c_str());
    }
    no_free_name(pattern_file);
}

void check_result_directory(const std::string& pattern_file) {
    check_writable(choose_result_base(pattern_file) + ".wt");
}

void check_pattern_file_for_saving(const std::string& pattern_file) {
    // A descriptor name counts as not a file even when it leads to one
    // (/dev/stdin < zinnen.txt): its directory is not the file's.
    const NameKind kind = name_kind(pattern_file);
    if (kind != NameKind::device && kind != NameKind::directory) return;
    fatal("Bestand %s is geen gewoon bestand: de resultaten kunnen er niet naast bewaard worden "
          "(-x traint zonder te bewaren)",
          pattern_file.c_str());
}

void write_log(OutputFile& file, const RunResults& results) {
    file.print("# %s", program_name().c_str());
    for (int a = 1; a < results.argc; ++a)
        file.print(" %s", results.argv[a]);
    file.print("\n# %li epochs\n", results.epoch);
    file.print("# begintoestand %lu\n", static_cast<unsigned long>(results.starting_state));
    if (results.claimed_base)
        file.print("# %li tussenstanden in %s\n", results.snapshots, results.claimed_base->c_str());

    const Table<float>& errors = results.patterns.error_table;
    const long count = errors.rows * errors.columns;
    const long output_units = results.network.output_units;
    const float quit_error = results.quit_error;
    const auto show_pattern_progress = [&](long p) {
        if (results.verbosity == 2) show_progress_counter(p);
    };
    float total = 0.0f;
    long above = 0;
    for (long p = 0; p < errors.rows; ++p) {
        show_pattern_progress(p);
        for (long k = 0; k < errors.columns; ++k) {
            total = store(total + extended(errors[p][k]));
            if (errors[p][k] > quit_error) ++above;
        }
    }
    const float mean =
        store(extended(total) / results.patterns.pattern_count / output_units);
    float squares = 0.0f;
    for (long p = 0; p < errors.rows; ++p) {
        show_pattern_progress(p);
        for (long k = 0; k < errors.columns; ++k) {
            squares =
                store(squares + extended(square_of(to_double(extended(errors[p][k]) - mean))));
        }
    }
    // With a single error there is no spread to measure: 0.
    const float variance = count > 1 ? store(extended(squares) / (count - 1)) : 0.0f;
    file.print(
        "Fouten over %li patronen * %li uitvoercel%s:\n"
        "  Totaal:                   %g\n"
        "  Gemiddeld:                %g\n"
        "  Standaarddeviatie s(n-1): %g\n"
        "  Aantal groter dan %4.2f:   %li\n",
        results.patterns.pattern_count, output_units, output_units > 1 ? "len" : "", total, mean, sqrt_of(variance), quit_error,
        above);
}

void save_results(const RunResults& results, FileCalls& calls) {
    const std::string& pattern_file = results.pattern_file;
    const std::string stem = result_stem(pattern_file);
    const std::optional<std::string>& claimed = results.claimed_base;
    int n = claimed ? counter_of(*claimed) : free_counter(stem, 0);
    if (n > 999) no_free_name(pattern_file);
    std::string base = result_base(stem, n);

    // A first signal now lets the save finish; a second gives it up, between
    // two blocks written or two names published.
    count_interrupts();
    FileBatch batch(calls);
    batch.checkpoint = [&batch] { end_if_given_up(batch); };
    {
        OutputFile file(base + ".wt", batch);
        write_weights(file, results.network);
        file.close();
    }
    {
        OutputFile file(base + ".vec", batch);
        write_vectors(file, results.symbols);
        file.close();
    }
    {
        OutputFile file(base + ".log", batch);
        write_log(file, results);
        file.close();
    }
    // The names are claimed only now: a run finishing at the same time may
    // have taken this base since it was chosen, or a run given -u claimed it
    // with its directory, and then the next free one is tried. The base a
    // run claimed itself is its own: a file of another run there stands only
    // until that run sees the directory and takes the file back, so it is
    // waited for; only files that stay (another program's) send the set on.
    int waits = 0;
    while (true) {
        const bool own = claimed && base == *claimed;
        if (batch.publish({base + ".wt", base + ".vec", base + ".log"}, own ? "" : base)) break;
        if (own && waits < 100) {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        n = free_counter(stem, n + 1);
        if (n > 999) {
            batch.discard();
            no_free_name(pattern_file);
        }
        base = result_base(stem, n);
    }
    if (results.verbosity != 0) {
        std::printf("Gewichten bewaard in %s\n", (base + ".wt").c_str());
        std::printf("Vectoren bewaard in %s\n", (base + ".vec").c_str());
        std::printf("Resultaten bewaard in %s\n", (base + ".log").c_str());
    }
    stop_counting_interrupts();
}
