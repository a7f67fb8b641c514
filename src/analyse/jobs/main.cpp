// symprop-analyse: looks at what a symprop run learned. Tests a trained
// network on patterns, clusters the learned vectors, or draws the learning
// curve of a captured run, and writes tables for other tools.
#include <cstdlib>

#include "analyse/jobs/analyse_options.h"
#include "analyse/jobs/cluster_job.h"
#include "analyse/jobs/curve_job.h"
#include "analyse/jobs/decoding_job.h"
#include "analyse/jobs/hidden_job.h"
#include "analyse/jobs/one_set_per_seed.h"
#include "analyse/jobs/projection_job.h"
#include "analyse/jobs/runs_job.h"
#include "analyse/jobs/runs_named_once.h"
#include "analyse/jobs/snapshot_cluster_job.h"
#include "analyse/jobs/snapshot_decoding_job.h"
#include "analyse/jobs/vectors_job.h"
#include "base/interrupts.h"
#include "base/report.h"
#include "base/standard_streams.h"

int main(int argc, char** argv) {
    reopen_closed_standard_streams();
    // A closed pipe or FIFO makes its write fail, which is reported, rather
    // than ending the job halfway.
    ignore_broken_pipes();
    set_aside_reserve();
    set_program_name(argc > 0 ? argv[0] : "", 32);
    if (argc < 2) {
        print_analyse_usage();
        return 1;
    }
    AnalyseSettings settings;
    parse_analyse_options(settings, argc, argv);
    // A run named twice is refused; different sets of one seed are counted
    // once.
    refuse_runs_named_twice(settings);
    // Each seed's run once, before the names of the files to write follow
    // from the runs.
    count_each_seed_once(settings);
    // A picture or table that may not be replaced is refused before any work.
    check_files_free(settings);
    switch (settings.job) {
        case Job::test:
            if (!settings.snapshot_directories.empty()) {
                run_snapshot_test_job(settings);
                break;
            }
            run_test_job(settings);
            break;
        case Job::cluster:
            if (!settings.snapshot_directories.empty()) {
                run_snapshot_cluster_job(settings);
                break;
            }
            run_cluster_job(settings);
            break;
        case Job::curve:
            run_curve_job(settings);
            break;
        case Job::vectors:
            run_vectors_job(settings);
            break;
        case Job::projection:
            run_projection_job(settings);
            break;
        case Job::runs:
            run_runs_job(settings);
            break;
        case Job::hidden:
            run_hidden_job(settings);
            break;
        case Job::none:
            break;
    }
    finish_standard_output();
    return 0;
}
