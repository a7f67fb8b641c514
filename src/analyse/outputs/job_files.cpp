/*
 * Sets up a job's batch of output files and later publishes it, printing the notices only after
 * publish has returned.
 */
#include "analyse/outputs/job_files.h"

#include <cstdio>

JobFiles::JobFiles(bool replace, std::optional<std::string> table_base)
    : batch(replace ? Existing::replaced : Existing::refused), table_base(std::move(table_base)) {}

void publish_job_files(JobFiles& files) {
    files.batch.publish();
    for (const std::string& notice : files.notices)
        std::fprintf(stderr, "%s\n", notice.c_str());
}
