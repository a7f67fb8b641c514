/*
 * Tests each network on its vectors, prints the summaries as it goes, and gathers the table rows
 * of all runs in one TestTables. The tables are written only after the last run, and the summaries
 * are returned to the caller.
 */
#include "analyse/test_job.h"

#include <cstdio>

#include "analyse/decoding.h"
#include "analyse/job_files.h"
#include "analyse/tables.h"
#include "analyse/test_summary.h"

std::vector<TestSummary> run_test_job(const AnalyseSettings& settings) {
    const std::size_t runs = settings.weights_files.size();
    const bool several = runs > 1;
    TestTables tables;
    // The run column exists only with several runs; the header must agree with the rows test_run
    // adds under the same flag.
    if (several) {
        tables.slots = "run\t";
        tables.words = "run\t";
    }
    tables.slots +=
        "pattern\tslot\tinput\ttarget\tdecoded\tright\tdistance_decoded\tdistance_target\n";
    tables.words += "word\ttarget_count\tright_count\n";
    std::vector<TestSummary> summaries;
    for (std::size_t run = 0; run < runs; ++run) {
        // Weights and vectors are paired by index, so vectors_files needs an entry for every
        // weights file.
        summaries.push_back(test_run(settings, run, !several, several, tables));
        if (several) {
            std::printf("%sRun %zu: %s met %s\n", run == 0 ? "" : "\n", run + 1,
                        settings.weights_files[run].c_str(), settings.vectors_files[run].c_str());
        } else {
            std::printf("\n");
        }
        print_test_summary(summaries.back(), settings.quit_error);
    }
    if (several) {
        std::printf("\n");
        print_across_runs(summaries);
    }
    JobFiles files(settings);
    put_table(settings, files, "slots", tables.slots, false);
    put_table(settings, files, "woorden", tables.words, false);
    // Comes after both put_table calls, so that the two tables are published together.
    publish_job_files(files);
    return summaries;
}
