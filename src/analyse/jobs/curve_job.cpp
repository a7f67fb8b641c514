/*
 * Turns captured runs into one table of learning curves and, when a picture is named, one figure
 * of the same curves. The captures are read before an output is begun, table and figure share one
 * JobFiles, and publishing it is the last step. The legend is worked out only for the figure, from
 * the log that each capture names.
 */
#include "analyse/jobs/curve_job.h"

#include <cstdio>

#include "analyse/inputs/captured_runs.h"
#include "analyse/inputs/run_log.h"
#include "analyse/measures/learning_curve.h"
#include "analyse/outputs/curve_svg.h"
#include "analyse/outputs/curve_table.h"
#include "analyse/outputs/job_files.h"
#include "analyse/outputs/tables.h"
#include "base/name_kinds.h"

namespace {

// A capture as the legend names it: the file, and the run whose log its
// last saved set names (found as printed, or beside the capture) by result
// base and seed, "run.txt: rolle000 (begintoestand 4)".
std::string capture_legend(const std::string& capture) {
    const std::vector<CapturedRun> runs = read_captured_runs(capture);
    if (runs.empty()) return capture;
    const std::string& log = runs.back().log;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the directory part is empty.
    // With one, "out/run.txt" and log "a.log" give "out/a.log".
    const std::string beside = capture.substr(0, capture.rfind('/') + 1) + log;
    for (const std::string& found : {log, beside}) {
        if (!name_taken(found)) continue;
        const RunName name = name_run(found);
        return capture + ": " + name.base + " (" + seed_phrase(name) + ")";
    }
    // Neither place has the log, so the file name alone must do.
    return capture;
}

}  // namespace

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
        // Kept parallel to captures: both follow the order of run_outputs.
        std::vector<std::string> names;
        names.reserve(captures.size());
        for (const std::string& capture : settings.run_outputs)
            names.push_back(capture_legend(capture));
        OutputFile file(*settings.picture_file, files.batch);
        write_curve_svg(captures, names, file, title, settings.log_scale);
        file.close();
        files.notices.push_back("Figuur bewaard in " + *settings.picture_file);
    }
    publish_job_files(files);
}
