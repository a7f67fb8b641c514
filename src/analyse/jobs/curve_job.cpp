#include "analyse/jobs/curve_job.h"

#include <cstdio>

#include "analyse/measures/learning_curve.h"
#include "analyse/outputs/curve_svg.h"
#include "analyse/outputs/curve_table.h"
#include "analyse/outputs/job_files.h"
#include "analyse/outputs/tables.h"

void run_curve_job(const AnalyseSettings& settings) {
    std::vector<Capture> captures;
    for (const std::string& name : settings.run_outputs) {
        captures.push_back(read_capture(name));
    }
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "curve", curve_table(captures), !settings.picture_file);
    if (settings.picture_file) {
        std::string title = settings.title ? *settings.title
                            : captures.size() == 1
                                ? "Leercurve van " + captures.front().name
                                : "Leercurven van " + std::to_string(captures.size()) + " runs";
        OutputFile file(*settings.picture_file, files.batch);
        write_curve_svg(captures, file, title, settings.log_scale);
        file.close();
        files.notices.push_back("Figuur bewaard in " + *settings.picture_file);
    }
    publish_job_files(files);
}
