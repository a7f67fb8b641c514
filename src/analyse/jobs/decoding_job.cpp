/*
 * Tests each pair of weights and vectors on the same patterns, prints what it finds and gathers
 * the table rows on the way. The callback handed to test_run adds slot rows pattern by pattern;
 * word rows and the printed summary follow once that run is done. Figures across runs, the runs
 * table and the confusion table need the summaries of the whole set, so they come after the loop,
 * and the files are published last.
 */
#include "analyse/jobs/decoding_job.h"

#include <cstdio>
#include <optional>

#include "analyse/inputs/run_log.h"
#include "analyse/inputs/word_lists.h"
#include "analyse/measures/decoding.h"
#include "analyse/outputs/decoding_summary.h"
#include "analyse/outputs/decoding_tables.h"
#include "analyse/outputs/job_files.h"
#include "analyse/outputs/tables.h"

namespace {

// The confusion of categories of every run, and with several runs their sum.
std::string confusion_table(const std::vector<TestSummary>& summaries,
                            const std::vector<RunName>& names) {
    // Header and rows must agree on the leading cells: run and seed stand there only with several
    // runs.
    const bool several = summaries.size() > 1;
    std::string table = confusion_header(several ? "run\tseed\t" : "");
    std::vector<const TestSummary*> each;
    for (std::size_t r = 0; r < summaries.size(); ++r) {
        add_confusion_rows(table, several ? run_cells(names[r]) + "\t" : "",
                           summaries[r].category_names, summaries[r].confusion);
        each.push_back(&summaries[r]);
    }
    // The sum has no seed, so its second cell stays empty. The first run's category names label
    // it, which fits because run_test_job gives every run the same category list.
    if (several)
        add_confusion_rows(table, "samen\t\t", summaries.front().category_names,
                           summed_confusion(each));
    return table;
}

}  // namespace

std::vector<TestSummary> run_test_job(const AnalyseSettings& settings) {
    const std::size_t runs = settings.weights_files.size();
    const bool several = runs > 1;
    std::optional<CategoryList> categories;
    if (settings.categories_file) categories = read_categories(*settings.categories_file);
    TestTables tables;
    tables.slots = slots_header(several);
    tables.words = words_header(several);
    std::vector<TestSummary> summaries;
    std::vector<RunName> names;
    for (std::size_t run = 0; run < runs; ++run) {
        names.push_back(name_run(settings.weights_files[run]));
        // Valid for this round only: the next push_back may move the names.
        const RunName& name = names.back();
        const std::string row_start = several ? run_cells(name) + "\t" : "";
        // Weights and vectors pair up by position, so vectors_files must be at least as long as
        // weights_files. Only a single run lists its patterns; the slot rows are collected either
        // way.
        summaries.push_back(test_run(*settings.pattern_file, settings.quit_error,
                                     settings.weights_files[run], settings.vectors_files[run],
                                     categories, [&](const DecodedPattern& pattern) {
                                         if (!several) print_decoded_pattern(pattern);
                                         add_slot_rows(tables, row_start, pattern);
                                     }));
        add_word_rows(tables, row_start, summaries.back());
        // The blank line sets the heading off from what was printed before it: the pattern listing
        // of a single run, or the previous run's summary. The first of several runs has neither.
        std::printf("%sRun %s (%s): %s met %s\n", run == 0 && several ? "" : "\n",
                    name.base.c_str(), seed_phrase(name).c_str(),
                    settings.weights_files[run].c_str(), settings.vectors_files[run].c_str());
        print_test_summary(summaries.back(), settings.quit_error, categories.has_value());
    }
    if (several) {
        std::printf("\n");
        print_across_runs(summaries, names, categories.has_value());
    }
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "slots", tables.slots, false);
    put_table(files, "woorden", tables.words, false);
    put_table(files, "runs",
              runs_table(summaries, names, settings.quit_error, categories.has_value()), false);
    if (categories) put_table(files, "categorieen", confusion_table(summaries, names), false);
    publish_job_files(files);
    return summaries;
}
