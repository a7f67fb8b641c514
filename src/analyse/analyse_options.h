// The command line of symprop-analyse: which job, on which files.
#pragma once

#include <optional>
#include <string>

enum class Job { none, test, cluster, curve };

struct AnalyseSettings {
    Job job = Job::none;                      // -t, -c or -k
    std::optional<std::string> pattern_file;  // -p, the patterns to test on
    std::optional<std::string> weights_file;  // -w, weights of a run
    std::optional<std::string> vectors_file;  // -l, vectors of a run
    std::optional<std::string> run_output;    // -i, captured standard output of a run
    std::optional<std::string> picture_file;  // -g, SVG picture to write
    float quit_error = 0.05f;                 // -q, tolerance of the test job
    long neighbours = 3;                      // -n, nearest neighbours listed per symbol
    bool reserved_too = false;                // -a, cluster !NILL and !ANY as well
    bool log_scale = false;                   // -L, logarithmic error axis
    bool replace = false;                     // -f, an existing picture may be replaced
};

// Fills the settings from argv[1..argc-1]; checks that the job has its files.
void parse_analyse_options(AnalyseSettings& settings, int argc, char** argv);

// Writes the usage text to standard error.
void print_analyse_usage();
