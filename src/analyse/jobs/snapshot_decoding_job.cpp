/*
 * Tests each snapshot of each run on the pattern file and reports how the figures move with the
 * epoch. run_snapshot_test_job fills a TestedRun per directory and prints it at once. When all
 * runs are done, the full list goes to the functions that summarise across runs, build the tables
 * and draw the picture. All of them read the same epochs and summaries, so the console, the tables
 * and the picture show the same test results. The files are published last, after each table and
 * the picture has been added.
 */
#include "analyse/jobs/snapshot_decoding_job.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/inputs/snapshot_directory.h"
#include "analyse/inputs/word_lists.h"
#include "analyse/measures/decoding.h"
#include "analyse/measures/epoch_spread.h"
#include "analyse/outputs/decoding_summary.h"
#include "analyse/outputs/decoding_tables.h"
#include "analyse/outputs/development_svg.h"
#include "analyse/outputs/job_files.h"
#include "analyse/outputs/printed_spread.h"
#include "analyse/outputs/tables.h"
#include "base/printed.h"
#include "base/report.h"
#include "data/net_files.h"

namespace {

// One run's summaries, a snapshot each, oldest first.
struct TestedRun {
    RunName name;
    std::string directory;
    // Runs parallel to summaries: summaries[e] is the test at epochs[e], so the two must grow
    // together.
    std::vector<long> epochs;
    std::vector<TestSummary> summaries;
};

// The denominator is every output slot of every pattern: with 50 patterns of 4 slots and 150 words
// right, the share is 75%.
double words_share(const TestSummary& summary) {
    return percent(words_right(summary), summary.patterns * summary.output_slots);
}
double patterns_share(const TestSummary& summary) {
    return percent(summary.patterns_right, summary.patterns);
}
// Taken over the categorised words only, not over all slots, so its base can be smaller than that
// of words_share.
double category_share(const TestSummary& summary) {
    return percent(summary.same_category, summary.categorised);
}

void print_run(const TestedRun& run, bool categories) {
    std::printf("Run %s (%s): %zu tussenstanden in %s\n", run.name.base.c_str(),
                seed_phrase(run.name).c_str(), run.epochs.size(), run.directory.c_str());
    // Column widths match those of the rows below: a heading of 8 stands over %7.1f and its
    // percent sign, one of 9 over %8.1f and its percent sign. Change them in pairs.
    std::printf("  %10s %8s %8s", "epoch", "woorden", "patronen");
    if (categories) std::printf(" %9s", "categorie");
    std::printf(" %13s %13s\n", "gem. fout", "grootste fout");
    for (std::size_t e = 0; e < run.epochs.size(); ++e) {
        const TestSummary& summary = run.summaries[e];
        std::printf("  %10li %7.1f%% %7.1f%%", run.epochs[e], words_share(summary),
                    patterns_share(summary));
        if (categories) std::printf(" %8.1f%%", category_share(summary));
        std::printf(" %13.6f %13.6f\n", printed(mean_error(summary)),
                    printed(summary.largest_error));
    }
}

// A figure of every run against its epochs.
std::vector<RunCurve> curves_of(const std::vector<TestedRun>& runs,
                                double (*figure)(const TestSummary&)) {
    std::vector<RunCurve> curves;
    for (const TestedRun& run : runs) {
        // The seed phrase joins the name in the label, so that runs with the same base can be told
        // apart by seed.
        RunCurve curve{run.name.base + " (" + seed_phrase(run.name) + ")", run.epochs, {}};
        for (const TestSummary& summary : run.summaries)
            curve.values.push_back(figure(summary));
        curves.push_back(curve);
    }
    return curves;
}

// Wraps the member in a function, because curves_of takes a function pointer and the largest error
// is a plain field.
double largest_error(const TestSummary& summary) {
    return summary.largest_error;
}

// Per epoch the mean and deviation of every figure the runs' lines show.
void print_across_runs(const std::vector<TestedRun>& runs, bool categories) {
    // The five spreads are built from the same runs and epochs, so they have the same entries in
    // the same order. That is why the loop below may use one index e for all of them and take
    // epoch and run count from words alone.
    const std::vector<EpochSpread> words = spread_by_epoch(curves_of(runs, words_share));
    const std::vector<EpochSpread> patterns = spread_by_epoch(curves_of(runs, patterns_share));
    const std::vector<EpochSpread> same = spread_by_epoch(curves_of(runs, category_share));
    const std::vector<EpochSpread> mean = spread_by_epoch(curves_of(runs, mean_error));
    const std::vector<EpochSpread> largest = spread_by_epoch(curves_of(runs, largest_error));
    std::printf("\nOver %zu runs (per epoch over de runs met een tussenstand daar):\n",
                runs.size());
    std::printf("  %10s %5s %8s %8s %8s %8s", "epoch", "runs", "woorden", "sd", "patronen", "sd");
    if (categories) std::printf(" %9s %8s", "categorie", "sd");
    std::printf(" %13s %9s %13s %9s\n", "gem. fout", "sd", "grootste fout", "sd");
    for (std::size_t e = 0; e < words.size(); ++e) {
        // printed_deviation hands back ready text, hence %s; the width it is given (8 or 9) has to
        // agree with the sd headings above.
        std::printf("  %10li %5li %7.1f%% %s %7.1f%% %s", words[e].epoch, words[e].runs,
                    printed(words[e].mean), printed_deviation(words[e].deviation, 8, 1).c_str(),
                    printed(patterns[e].mean),
                    printed_deviation(patterns[e].deviation, 8, 1).c_str());
        if (categories)
            std::printf(" %8.1f%% %s", printed(same[e].mean),
                        printed_deviation(same[e].deviation, 8, 1).c_str());
        std::printf(" %13.6f %s %13.6f %s\n", printed(mean[e].mean),
                    printed_deviation(mean[e].deviation, 9, 6).c_str(), printed(largest[e].mean),
                    printed_deviation(largest[e].deviation, 9, 6).c_str());
    }
}

// The confusion of categories of every run at every snapshot, and with
// several runs their sum at every epoch (over the runs with a snapshot there).
std::string confusion_table(const std::vector<TestedRun>& runs) {
    std::string table = confusion_header("run\tseed\tepoch\t");
    // Holds pointers into runs, which stays unchanged while this function works; copying the
    // summaries is not needed. The map also puts the summed rows in ascending epoch order,
    // whatever the order of the runs.
    std::map<long, std::vector<const TestSummary*>> at_epoch;
    for (const TestedRun& run : runs) {
        for (std::size_t e = 0; e < run.epochs.size(); ++e) {
            const TestSummary& summary = run.summaries[e];
            add_confusion_rows(table,
                               run_cells(run.name) + "\t" + std::to_string(run.epochs[e]) + "\t",
                               summary.category_names, summary.confusion);
            at_epoch[run.epochs[e]].push_back(&summary);
        }
    }
    // With a single run the sums would only repeat its own rows.
    if (runs.size() < 2) return table;
    // An epoch gets its entry only when a summary is added, so front() always exists. The empty
    // cell between the two tabs stands in the seed column, as a sum belongs to no single seed.
    for (const auto& [epoch, summaries] : at_epoch)
        add_confusion_rows(table, "samen\t\t" + std::to_string(epoch) + "\t",
                           summaries.front()->category_names, summed_confusion(summaries));
    return table;
}

std::string snapshots_table(const std::vector<TestedRun>& runs, float tolerance, bool categories) {
    std::vector<TestSummary> summaries;
    std::vector<std::string> leading;
    std::map<long, std::vector<std::size_t>> rows_at;  // epoch -> its rows
    for (const TestedRun& run : runs) {
        for (std::size_t e = 0; e < run.epochs.size(); ++e) {
            // The size before the push is the row this summary is about to get. Two runs with
            // snapshots at 100 and 200 fill rows 0 to 3, giving rows_at[100] = {0, 2} and
            // rows_at[200] = {1, 3}.
            rows_at[run.epochs[e]].push_back(summaries.size());
            summaries.push_back(run.summaries[e]);
            leading.push_back(run_cells(run.name) + "\t" + std::to_string(run.epochs[e]));
        }
    }
    // summaries and leading must have equal length and order, since row r of the table pairs
    // leading[r] with the figures of summaries[r].
    const FigureTable table =
        summary_figures(summaries, "run\tseed\tepoch", leading, tolerance, categories);
    std::string text = figure_rows_text(table);
    if (runs.size() < 2) return text;
    // The spread rows are computed from the table just made, by row number, and come after all the
    // runs' rows in ascending epoch order.
    for (const auto& [epoch, rows] : rows_at) {
        const std::string cells = "\t\t" + std::to_string(epoch);
        text += spread_rows(table, rows, "gemiddelde" + cells, "standaardafwijking" + cells, {});
    }
    return text;
}

// Words and patterns right (and the category share) against the epoch, a
// panel each, into the job's files.
void draw_shares(const AnalyseSettings& settings, const std::vector<TestedRun>& runs,
                 bool categories, JobFiles& files) {
    // The panels are percentages, so the axis is fixed at 0 to 100 and pictures of different jobs
    // can be compared by eye.
    std::vector<DevelopmentPanel> panels = {
        {"Woorden goed (%)", 0, 100, curves_of(runs, words_share), {}, {}, {}},
        {"Patronen goed (%)", 0, 100, curves_of(runs, patterns_share), {}, {}, {}}};
    if (categories)
        panels.push_back({"Zelfde categorie (%)", 0, 100, curves_of(runs, category_share), {}, {}, {}});
    OutputFile file(*settings.picture_file, files.batch);
    write_development_svg(panels, file,
                          settings.title
                              ? *settings.title
                              : "Getest op " + *settings.pattern_file + " per tussenstand");
    file.close();
    // Noted only after the picture has been closed.
    files.notices.push_back("Figuur bewaard in " + *settings.picture_file);
}

// The words of a snapshot's vectors file, sorted.
std::vector<std::string> snapshot_words(const Snapshot& snapshot) {
    std::vector<std::string> names = load_vector_table(snapshot.vectors_file).names;
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void run_snapshot_test_job(const AnalyseSettings& settings) {
    // Stays empty without a categories file; has_value() then leaves the category columns, panel
    // and confusion table out everywhere.
    std::optional<CategoryList> categories;
    if (settings.categories_file) categories = read_categories(*settings.categories_file);
    std::vector<TestedRun> runs;
    for (const std::string& directory : settings.snapshot_directories) {
        TestedRun run{name_snapshot_run(directory), directory, {}, {}};
        // The slots and words of every snapshot are not kept. Every snapshot
        // holds the words of the run's last: one cut short (or of another
        // run) is refused by its own name.
        const std::vector<Snapshot> snapshots = list_snapshots(directory);
        // The last snapshot is the reference, so the list must not be empty. Its words are read
        // once here and the loop skips it by address instead of loading the file again.
        const std::vector<std::string> words = snapshot_words(snapshots.back());
        for (const Snapshot& snapshot : snapshots) {
            if (&snapshot != &snapshots.back() && snapshot_words(snapshot) != words)
                fatal("Woorden van %s verschillen van die van %s", snapshot.vectors_file.c_str(),
                      snapshots.back().vectors_file.c_str());
            run.epochs.push_back(snapshot.epoch);
            // quit_error is the tolerance of the test, and the same value goes to snapshots_table
            // below.
            run.summaries.push_back(test_run(*settings.pattern_file, settings.quit_error,
                                             snapshot_weights_file(snapshot),
                                             snapshot.vectors_file, categories, {}));
        }
        if (!runs.empty()) std::printf("\n");
        print_run(run, categories.has_value());
        runs.push_back(run);
    }
    if (runs.size() > 1) print_across_runs(runs, categories.has_value());
    // Output starts only after every run has been tested, so a refused snapshot stops the job
    // before any table is put.
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "tussenstanden",
              snapshots_table(runs, settings.quit_error, categories.has_value()), false);
    if (categories) put_table(files, "categorieen", confusion_table(runs), false);
    if (settings.picture_file) draw_shares(settings, runs, categories.has_value(), files);
    publish_job_files(files);
}
