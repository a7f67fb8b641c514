#include "data/result_set.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "data/net_files.h"
#include "data/snapshots.h"
#include "base/extended.h"
#include "base/interrupts.h"
#include "base/name_kinds.h"
#include "base/printed.h"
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

// Claims the first free base from counter `from` on by creating the directory
// named like it; nothing when every counter is taken, or when a directory
// cannot be made for another reason than its name being taken (`error` then
// tells why).
std::optional<std::string> claim_free_base(const std::string& stem, int from, int& error) {
    for (int n = free_counter(stem, from); n <= 999; n = free_counter(stem, n + 1)) {
        std::string base = result_base(stem, n);
        if (mkdir(base.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;  // another run claimed it first
            error = errno;
            return std::nullopt;
        }
        // A run that chose this base before the directory was there may have
        // published its set since; it looks for the directory again once its
        // first file is published, so one of the two sees the other.
        if (!set_taken(base)) return base;
        rmdir(base.c_str());
    }
    return std::nullopt;
}

// Moves a snapshot directory whose base another program took (one that knows
// nothing of the directory) to the next free base, claimed as above: the
// empty directory made there gives its name to the full one. The new base, or
// nothing when none is free or the directory cannot be moved.
std::optional<std::string> move_snapshot_directory(const std::string& directory,
                                                   const std::string& stem, FileCalls& calls) {
    int error = 0;
    std::optional<std::string> base = claim_free_base(stem, counter_of(directory) + 1, error);
    if (!base) return std::nullopt;
    if (calls.rename(directory.c_str(), base->c_str(), 0) == 0) return base;
    rmdir(base->c_str());
    return std::nullopt;
}

// The names a set is published under: the three files of `base` and, for a
// run given -u, the file in its snapshot directory that names the run.
std::vector<std::string> set_names(const std::string& base, const RunResults& results) {
    std::vector<std::string> names = {base + ".wt", base + ".vec", base + ".log"};
    if (results.claimed_base) names.push_back(snapshot_run_file(*results.claimed_base));
    return names;
}

// Writes the set's files into `batch`, in the order of set_names().
void write_set(FileBatch& batch, const std::string& base, const RunResults& results) {
    const std::vector<std::string> names = set_names(base, results);
    {
        OutputFile file(names[0], batch);
        write_weights(file, results.network);
        file.close();
    }
    {
        OutputFile file(names[1], batch);
        write_vectors(file, results.symbols);
        file.close();
    }
    {
        OutputFile file(names[2], batch);
        write_log(file, results);
        file.close();
    }
    if (results.claimed_base) {
        OutputFile file(names[3], batch);
        write_log_header(file, results);
        file.close();
    }
}

// Publishes `batch` under the base a run claimed itself. A file of another
// run there stands only until that run sees the directory and takes the file
// back, so it is waited for, up to a second; false when files stay (another
// program's).
bool publish_under_claim(FileBatch& batch, const std::vector<std::string>& names) {
    for (int waits = 0; waits <= 100; ++waits) {
        if (batch.publish(names)) return true;
        if (waits < 100) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
    int error = 0;
    if (auto base = claim_free_base(stem, 0, error)) return *base;
    if (error != 0)
        fatal("Kan map %s niet maken: %s", result_base(stem, free_counter(stem, 0)).c_str(),
              std::strerror(error));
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

void write_log_header(OutputFile& file, const RunResults& results) {
    file.print("# %s", program_name().c_str());
    for (int a = 1; a < results.argc; ++a)
        file.print(" %s", results.argv[a]);
    file.print("\n# %li epochs\n", results.epoch);
    file.print("# begintoestand %lu\n", static_cast<unsigned long>(results.starting_state));
    if (results.claimed_base)
        file.print("# %li tussenstanden in %s\n", results.snapshots, results.claimed_base->c_str());
}

void write_log(OutputFile& file, const RunResults& results) {
    write_log_header(file, results);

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
        results.patterns.pattern_count, output_units, output_units > 1 ? "len" : "", printed(total),
        printed(mean), printed(sqrt_of(variance)), quit_error, above);
}

void save_results(const RunResults& given, FileCalls& calls) {
    RunResults results = given;  // the snapshot directory of a run given -u may move
    const std::string& pattern_file = results.pattern_file;
    const std::string stem = result_stem(pattern_file);
    bool own = results.claimed_base.has_value();
    int n = own ? counter_of(*results.claimed_base) : free_counter(stem, 0);
    if (n > 999) no_free_name(pattern_file);
    std::string base = result_base(stem, n);

    // A first signal now lets the save finish; a second gives it up, between
    // two blocks written or two names published.
    count_interrupts();
    while (true) {
        FileBatch batch(calls);
        batch.checkpoint = [&batch] { end_if_given_up(batch); };
        write_set(batch, base, results);
        if (own) {
            if (publish_under_claim(batch, set_names(base, results))) break;
            // The claimed base is lost to another program: the directory
            // moves to a fresh base (its temporary file gone first), and the
            // set, whose log names the directory, is written again for it.
            // Should the directory not move, it keeps its name, and the set
            // goes to the next free base as the set of a run without -u does.
            batch.discard();
            if (const auto moved = move_snapshot_directory(*results.claimed_base, stem, calls)) {
                results.claimed_base = *moved;
                base = *moved;
                n = counter_of(base);
            } else {
                own = false;
            }
            continue;
        }
        // The names are claimed only now: a run finishing at the same time
        // may have taken this base since it was chosen, or a run given -u
        // claimed it with its directory, and then the next free one is tried.
        while (!batch.publish(set_names(base, results), base)) {
            n = free_counter(stem, n + 1);
            if (n > 999) {
                batch.discard();
                no_free_name(pattern_file);
            }
            base = result_base(stem, n);
        }
        break;
    }
    if (results.verbosity != 0) {
        std::printf("Gewichten bewaard in %s\n", (base + ".wt").c_str());
        std::printf("Vectoren bewaard in %s\n", (base + ".vec").c_str());
        std::printf("Resultaten bewaard in %s\n", (base + ".log").c_str());
    }
    stop_counting_interrupts();
}
