#include "analyse/jobs/snapshot_cluster_job.h"
#include "analyse/outputs/job_files.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/inputs/snapshot_directory.h"
#include "analyse/inputs/word_lists.h"
#include "analyse/inputs/word_selection.h"
#include "analyse/jobs/cluster_job.h"
#include "analyse/measures/epoch_spread.h"
#include "analyse/measures/linkage.h"
#include "analyse/outputs/cluster_tables.h"
#include "analyse/outputs/development_svg.h"
#include "analyse/outputs/tables.h"
#include "base/report.h"

namespace {

// One run's scores, a snapshot each, oldest first.
struct ScoredRun {
    RunName name;
    std::vector<long> epochs;
    std::vector<RunScores> scores;
    std::vector<long> words;  // the words clustered at each snapshot
};

// The scores of one snapshot, with the cluster job's checks of its words.
RunScores score_snapshot(const AnalyseSettings& settings, const Snapshot& snapshot,
                         const WordChoice& word_choice,
                         const CategoryList& categories, long& words_clustered) {
    const Selection words = select_words(word_choice, snapshot.vectors_file, categories);
    const long n = static_cast<long>(words.names.size());
    if (n < 2) fatal("Te weinig symbolen om te clusteren in %s", snapshot.vectors_file.c_str());
    if (scored_words(words).size() < 2)
        fatal("Te weinig woorden met een categorie uit %s om te scoren",
              settings.categories_file->c_str());
    check_linkage_size(n, memory_for_linkage());
    words_clustered = n;
    return score_words(build_dendrogram(words.names, words.points, settings.linkage), words);
}

const char* const score_heading = "  %10s  %-17s  %-17s  %s\n";

void print_run(const ScoredRun& run, const std::string& directory, const std::string& file) {
    const RunScores& last = run.scores.back();
    std::printf("Run %s (%s): %zu tussenstanden in %s, %li woorden, %li met een categorie\n",
                run.name.base.c_str(), seed_phrase(run.name).c_str(), run.epochs.size(),
                directory.c_str(), run.words.back(), last.scored);
    std::printf("Vergelijking met de %li categorieen uit %s (toeval tussen haakjes):\n",
                last.categories, file.c_str());
    std::printf(score_heading, "epoch", "zuiverheid", "aangepaste Rand", "naaste buur");
    for (std::size_t e = 0; e < run.epochs.size(); ++e) {
        const RunScores& s = run.scores[e];
        std::printf("  %10li  %.4f (%.4f)   %7.4f (%.4f)    %.4f (%.4f)\n", run.epochs[e], s.purity,
                    s.chance_purity, s.rand_index, 0.0, s.neighbour_share,
                    s.chance_neighbour_share);
    }
}

// A score of every run against its epochs.
std::vector<RunCurve> curves_of(const std::vector<ScoredRun>& runs, double RunScores::*score) {
    std::vector<RunCurve> curves;
    for (const ScoredRun& run : runs) {
        RunCurve curve{run.name.base, run.epochs, {}};
        for (const RunScores& s : run.scores)
            curve.values.push_back(s.*score);
        curves.push_back(curve);
    }
    return curves;
}

// The same runs and epochs with every value `level`.
std::vector<RunCurve> level_of(const std::vector<ScoredRun>& runs, double level) {
    std::vector<RunCurve> curves;
    curves.reserve(runs.size());
    for (const ScoredRun& run : runs)
        curves.push_back(
            {run.name.base, run.epochs, std::vector<double>(run.epochs.size(), level)});
    return curves;
}

void print_across_runs(const std::vector<ScoredRun>& runs) {
    const std::vector<EpochSpread> purity = spread_by_epoch(curves_of(runs, &RunScores::purity));
    const std::vector<EpochSpread> rand_index =
        spread_by_epoch(curves_of(runs, &RunScores::rand_index));
    const std::vector<EpochSpread> share =
        spread_by_epoch(curves_of(runs, &RunScores::neighbour_share));
    std::printf(
        "\nOver %zu runs (per epoch over de runs met een tussenstand daar, "
        "standaardafwijking tussen haakjes):\n",
        runs.size());
    std::printf("  %10s %5s  %-17s  %-17s  %s\n", "epoch", "runs", "zuiverheid", "aangepaste Rand",
                "naaste buur");
    for (std::size_t e = 0; e < purity.size(); ++e) {
        std::printf("  %10li %5li  %.4f (%.4f)   %7.4f (%.4f)    %.4f (%.4f)\n", purity[e].epoch,
                    purity[e].runs, purity[e].mean, purity[e].deviation, rand_index[e].mean,
                    rand_index[e].deviation, share[e].mean, share[e].deviation);
    }
}

std::string snapshots_table(const std::vector<ScoredRun>& runs, Linkage method) {
    const std::string linkage = linkage_keyword(method);
    FigureTable table = score_figures("run\tseed\tepoch\tlinkage");
    std::map<long, std::vector<std::size_t>> rows_at;  // epoch -> its rows
    for (const ScoredRun& run : runs) {
        for (std::size_t e = 0; e < run.epochs.size(); ++e) {
            rows_at[run.epochs[e]].push_back(table.figures.size());
            add_score_figures(
                table, run_cells(run.name) + "\t" + std::to_string(run.epochs[e]) + "\t" + linkage,
                run.scores[e], run.words[e]);
        }
    }
    std::string text = figure_rows_text(table);
    if (runs.size() < 2) return text;
    for (const auto& [epoch, rows] : rows_at) {
        const std::string cells = "\t\t" + std::to_string(epoch) + "\t" + linkage;
        text += spread_rows(table, rows, "gemiddelde" + cells, "standaardafwijking" + cells);
    }
    return text;
}

// The scores against the epoch, a panel each, into the job's files.
void draw_scores(const AnalyseSettings& settings, const std::vector<ScoredRun>& runs,
                 JobFiles& files) {
    std::vector<RunCurve> chance_purity = curves_of(runs, &RunScores::chance_purity);
    const std::vector<DevelopmentPanel> panels = {
        {"Zuiverheid", 0, 1, curves_of(runs, &RunScores::purity), chance_purity},
        {"Aangepaste Rand-index", 0, 1, curves_of(runs, &RunScores::rand_index), level_of(runs, 0)},
        {"Naaste buur zelfde categorie", 0, 1, curves_of(runs, &RunScores::neighbour_share),
         curves_of(runs, &RunScores::chance_neighbour_share)}};
    OutputFile file(*settings.picture_file, files.batch);
    write_development_svg(panels, file,
                          settings.title
                              ? *settings.title
                              : "Clusters tegen " + *settings.categories_file +
                                    " per tussenstand (" + linkage_name(settings.linkage) + ")");
    file.close();
    files.notices.push_back("Figuur bewaard in " + *settings.picture_file);
}

}  // namespace

void run_snapshot_cluster_job(const AnalyseSettings& settings) {
    const WordChoice word_choice = choose_words(settings.word_list, settings.reserved_too);
    const CategoryList categories = read_categories(*settings.categories_file);
    std::vector<ScoredRun> runs;
    for (const std::string& directory : settings.snapshot_directories) {
        ScoredRun run{name_snapshot_run(directory), {}, {}, {}};
        for (const Snapshot& snapshot : list_snapshots(directory)) {
            long words = 0;
            run.scores.push_back(score_snapshot(settings, snapshot, word_choice, categories, words));
            run.epochs.push_back(snapshot.epoch);
            run.words.push_back(words);
        }
        if (!runs.empty()) std::printf("\n");
        print_run(run, directory, *settings.categories_file);
        runs.push_back(run);
    }
    if (runs.size() > 1) print_across_runs(runs);
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "tussenstanden", snapshots_table(runs, settings.linkage), false);
    if (settings.picture_file) draw_scores(settings, runs, files);
    publish_job_files(files);
}

