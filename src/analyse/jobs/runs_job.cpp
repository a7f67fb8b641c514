#include "analyse/jobs/runs_job.h"
#include "analyse/outputs/job_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analyse/inputs/captured_runs.h"
#include "analyse/inputs/run_log.h"
#include "analyse/jobs/one_set_per_seed.h"
#include "analyse/outputs/runs_table.h"
#include "analyse/outputs/tables.h"
#include "base/report.h"

void run_runs_job(const AnalyseSettings& settings) {
    struct Capture {
        CapturedRun run;
        std::string file;
        const std::string* log = nullptr;  // the given run it belongs to
    };
    std::vector<Capture> captures;
    for (const std::string& file : settings.run_outputs) {
        const std::vector<CapturedRun> runs = read_captured_runs(file);
        if (runs.empty())
            std::fprintf(stderr, "Geen bewaarde resultaten genoemd in %s\n", file.c_str());
        for (const CapturedRun& run : runs)
            captures.push_back({run, file});
    }
    std::vector<std::string> logs;
    for (const std::string& result_file : settings.result_sets)
        logs.push_back(result_base_of(result_file) + ".log");
    // Each captured run to the one given run whose log it names; a name that
    // fits two runs, or a run named by two captures, cannot be placed.
    std::vector<const Capture*> capture_of(logs.size(), nullptr);
    for (Capture& capture : captures) {
        for (std::size_t r = 0; r < logs.size(); ++r) {
            if (!same_log(capture.run.log, logs[r])) continue;
            if (capture.log && *capture.log != logs[r])
                fatal("%s in %s past bij %s en bij %s", capture.run.log.c_str(),
                      capture.file.c_str(), capture.log->c_str(), logs[r].c_str());
            if (capture_of[r] && capture_of[r] != &capture)
                fatal("De uitvoer van %s staat in %s en in %s", logs[r].c_str(),
                      capture_of[r]->file.c_str(), capture.file.c_str());
            capture.log = &logs[r];
            capture_of[r] = &capture;
        }
    }
    // A seed's run counted once, a set of it that was stopped left out when
    // another one finished.
    std::vector<GivenSet> sets;
    sets.reserve(logs.size());
    for (std::size_t r = 0; r < logs.size(); ++r) {
        sets.push_back({result_base_of(settings.result_sets[r]), logs[r],
                        capture_of[r] ? &capture_of[r]->run : nullptr});
    }
    std::string text = runs_table_header();
    for (const std::size_t r : sets_counted_once(sets))
        text += runs_table_row(settings.result_sets[r], sets[r].capture);
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "runs", text, true);
    publish_job_files(files);
}
