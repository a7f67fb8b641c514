// The command line of symprop-analyse: which job, on which files, and how.
//
// Letters that symprop also uses keep symprop's meaning (-p, -w, -l, -q);
// the analyser's own options use letters symprop leaves free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyse/measures/linkage.h"
#include "analyse/measures/projection.h"

enum class Job { none, test, cluster, curve, vectors, projection, runs, hidden };

struct AnalyseSettings {
    Job job = Job::none;                      // -t, -c, -k, -d, -j, -R or -H
    std::optional<std::string> pattern_file;  // -p, the patterns to test on
    // One entry per run, in the order given: the i-th -w belongs with the
    // i-th -l.
    std::vector<std::string> weights_files;         // -w, weights of a run
    std::vector<std::string> vectors_files;         // -l, vectors of a run
    std::vector<std::string> snapshot_directories;  // -u, a run's snapshot directory
    std::vector<std::string> run_outputs;     // -i, captured standard output of a run
    // The arguments after the options of -R: a file (or the base name) of
    // each result set to list.
    std::vector<std::string> result_sets;
    std::optional<std::string> picture_file;  // -g, SVG picture to write
    std::optional<std::string> title;         // -T, the picture's title instead of the default
    std::optional<std::string> table_base;    // -o, tables go to <base>-<table>.tsv
    float quit_error = 0.05f;                 // -q, tolerance of the test job
    long neighbours = 3;                      // -b, nearest neighbours listed per symbol
    bool reserved_too = false;                // -a, cluster !NILL and !ANY as well
    bool log_scale = false;                   // -L, logarithmic error axis
    bool no_labels = false;                   // -N, the projection's points without their words
    bool replace = false;                     // -f, an existing picture or table may be replaced
    Linkage linkage = Linkage::average;       // -M average|complete|single|ward
    std::optional<std::string> word_list;     // -W, the words to cluster, one per line
    std::optional<std::string> categories_file;  // -K, word<TAB>category lines
    long clusters = 0;  // -C, clusters of the cut; 0 = as many as there are categories
    ProjectionMethod projection = ProjectionMethod::principal_components;  // -Y pca|mds
    // The permutation tests of the cluster job (permutation_p_values.h).
    long permutations = 999;             // -P, shuffles of each test
    std::uint32_t permutation_seed = 1;  // -S, the random source's state before each test
    // -U, the input slots (from 1) of the means per word, in the order given.
    std::vector<long> hidden_slots;
    std::optional<std::string> pattern_names;  // -Q, a name per pattern, one a line
};

// Fills the settings from argv[1..argc-1]; checks that the job has its files.
void parse_analyse_options(AnalyseSettings& settings, int argc, char** argv);

// Every picture and table file the job will write, in the order it writes them.
std::vector<std::string> files_to_write(const AnalyseSettings& settings);

// The picture of one run when the cluster job draws several: -g's name with
// the run's result base (without its directory) before the extension,
// "boom-rolle000.svg" for -g boom.svg and rolle000.vec.
std::string run_picture_name(const std::string& picture_file, const std::string& vectors_file);

// Before any work is done: "Twee runs zouden in figuur %s komen" when two runs
// would share a picture, "Bestand %s is twee keer opgegeven" when two other
// of those names are one file (a picture named like a table); without -f,
// "Bestand %s bestaat al (-f vervangt het)" for the first of them that exists.
void check_files_free(const AnalyseSettings& settings);

// The usage text, the synopsis made from the option table (option_table.h).
std::string analyse_usage(const std::string& program);

// Writes the usage text to standard error.
void print_analyse_usage();
