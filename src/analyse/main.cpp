// symprop-analyse: looks at what a symprop run learned. Tests a trained
// network on patterns, clusters the learned vectors, or draws the learning
// curve of a captured run.
#include <cstdlib>

#include "analyse/analyse_options.h"
#include "analyse/clustering.h"
#include "analyse/decoding.h"
#include "analyse/learning_curve.h"
#include "base/report.h"

int main(int argc, char** argv) {
    set_aside_reserve();
    set_program_name(argc > 0 ? argv[0] : "", 32);
    if (argc < 2) {
        print_analyse_usage();
        return 1;
    }
    AnalyseSettings settings;
    parse_analyse_options(settings, argc, argv);
    switch (settings.job) {
        case Job::test:
            run_test_job(settings);
            break;
        case Job::cluster:
            run_cluster_job(settings);
            break;
        case Job::curve:
            run_curve_job(settings);
            break;
        case Job::vectors:  // the vectors table job is being written
        case Job::none:
            break;
    }
    return 0;
}
