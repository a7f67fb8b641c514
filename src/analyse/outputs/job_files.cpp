#include "analyse/outputs/job_files.h"

#include <cstdio>

JobFiles::JobFiles(const AnalyseSettings& settings)
    : batch(settings.replace ? Existing::replaced : Existing::refused) {}

void publish_job_files(JobFiles& files) {
    files.batch.publish();
    for (const std::string& notice : files.notices)
        std::fprintf(stderr, "%s\n", notice.c_str());
}
