#include "data/result_set.h"

#include <sys/stat.h>

#include <cstdio>

#include "data/net_files.h"
#include "base/extended.h"
#include "base/report.h"

namespace {

// Any directory entry of that name counts, a directory or a dangling link too.
bool name_taken(const std::string& name) {
    struct stat entry;
    return lstat(name.c_str(), &entry) == 0;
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
    std::string base = result_stem(pattern_file);
    const std::size_t counter = base.size() - 3;
    for (int n = 0; n <= 999; ++n) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03i", n);
        base.replace(counter, 3, digits);
        if (!name_taken(base + ".wt") && !name_taken(base + ".log") && !name_taken(base + ".vec")) {
            return base;
        }
    }
    fatal("Geen vrije naam voor de resultaten van %s", pattern_file.c_str());
}

void write_log(OutputFile& file, const RunState& run, int argc, char** argv) {
    file.print("# %s", program_name().c_str());
    for (int a = 1; a < argc; ++a)
        file.print(" %s", argv[a]);
    file.print("\n# %li epochs\n", run.epoch);

    const Table<float>& errors = run.patterns.error_table;
    const long count = errors.rows * errors.columns;
    const float quit_error = run.settings.quit_error;
    float total = 0.0f;
    long above = 0;
    for (long p = 0; p < errors.rows; ++p) {
        show_pattern_progress(run.settings, p);
        for (long k = 0; k < errors.columns; ++k) {
            total = store(total + extended(errors[p][k]));
            if (errors[p][k] > quit_error) ++above;
        }
    }
    const float mean =
        store(extended(total) / run.patterns.pattern_count / run.network.output_units);
    float squares = 0.0f;
    for (long p = 0; p < errors.rows; ++p) {
        show_pattern_progress(run.settings, p);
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
        run.patterns.pattern_count, run.network.output_units,
        run.network.output_units > 1 ? "len" : "", total, mean, sqrt_of(variance), quit_error,
        above);
}

void save_results(const RunState& run, int argc, char** argv) {
    if (run.settings.no_save) return;
    const bool notices = run.settings.verbosity != 0;
    const std::string base = choose_result_base(*run.settings.pattern_file);
    {
        OutputFile file(base + ".wt");
        write_weights(file, run.network);
        file.close();
        if (notices) std::printf("Gewichten bewaard in %s\n", file.name().c_str());
    }
    {
        OutputFile file(base + ".vec");
        write_vectors(file, run.symbols);
        file.close();
        if (notices) std::printf("Vectoren bewaard in %s\n", file.name().c_str());
    }
    {
        OutputFile file(base + ".log");
        write_log(file, run, argc, argv);
        file.close();
        if (notices) std::printf("Resultaten bewaard in %s\n", file.name().c_str());
    }
}
