// What the log of a result set says about its run, and the name and seed by
// which every table and printout of the analyser names a run.
//
// The log (written by symprop at the end of a run):
//
//     # symprop -p zinnen.txt -m 500 -S 7
//     # 500 epochs
//     # begintoestand 7
//     # 3 tussenstanden in zinne000          (only a run given -u)
//     Fouten over 60 patronen * 24 uitvoercellen:
//       Totaal:                   12.34
//       Gemiddeld:                0.00857
//       Standaarddeviatie s(n-1): 0.0123
//       Aantal groter dan 0.05:   17
//
// Logs of older runs lack the line "# begintoestand"; their seed is then the
// -S of the command line, when it has one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RunLog {
    std::string file;                    // the log's name as given
    std::string program;                 // the first word of the command line
    std::vector<std::string> arguments;  // the rest of it, split at blanks
    std::optional<long> epochs;          // "# %li epochs"
    std::optional<std::uint32_t> seed;   // "# begintoestand %lu", else the command's -S
    std::optional<long> snapshots;       // "# %li tussenstanden in %s"
    std::optional<std::string> snapshot_directory;
    std::optional<long> patterns;  // "Fouten over %li patronen * %li uitvoercel..."
    std::optional<long> output_units;
    std::optional<double> total;  // the error figures of the final evaluation
    std::optional<double> mean;
    std::optional<double> deviation;
    std::optional<double> tolerance;  // the "%4.2f" of "Aantal groter dan"
    std::optional<long> above;
};

// Reads the log `file`: "Bestand niet gevonden: %s" when it cannot be opened.
// Lines it does not know are passed over, so a log of another version still
// gives what it holds.
RunLog read_run_log(const std::string& file);

// The value of option `letter` in the command line of a log, written as
// "-S 7" or "-S7"; nothing when the option is absent or has no value.
std::optional<std::string> logged_option(const RunLog& log, char letter);

// How the analyser names a run: by its result file without the extension
// (the result base, "rolle000" for "rolle000.vec"), and by the seed of the
// log beside it.
struct RunName {
    std::string base;
    std::optional<std::uint32_t> seed;
    // The seed as a table cell and printout show it: the number, or why
    // there is none ("geen log" without a log, "onbekend" when the log does
    // not give it).
    std::string seed_text;
};

// The name of the run whose result file (.wt, .vec or .log, or a base name
// without extension) is `result_file`, its log read from beside it.
RunName name_run(const std::string& result_file);

// The run of result base `base` as the log `log_file` names it.
RunName name_run_by_log(const std::string& base, const std::string& log_file);

// The seed as a printout names it beside the run: "begintoestand 7",
// "begintoestand onbekend", or "geen log".
std::string seed_phrase(const RunName& name);

// The result base of `result_file`: the name without a .wt, .vec or .log
// extension.
std::string result_base_of(const std::string& result_file);
