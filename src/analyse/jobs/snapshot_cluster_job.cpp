/*
 * Clusters the words of every snapshot of every run, scores each tree against the word categories
 * and reports the scores by epoch as text, a table and, when asked, a picture.
 * run_snapshot_cluster_job lists the snapshots of all runs first, then walks the epochs in
 * ascending order with a cursor per run. score_snapshot handles one snapshot and returns its
 * arrangement, which with two or more runs feeds the test of the epoch's mean scores. The output
 * functions then read the scored runs and the combined p-values per epoch, and match the two by
 * their shared epoch order.
 */
#include "analyse/jobs/snapshot_cluster_job.h"
#include "analyse/outputs/job_files.h"

#include <algorithm>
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
#include "analyse/measures/agreement.h"
#include "analyse/measures/cluster_scores.h"
#include "analyse/measures/epoch_spread.h"
#include "analyse/measures/linkage.h"
#include "analyse/measures/score_significance.h"
#include "analyse/outputs/cluster_report.h"
#include "analyse/outputs/cluster_tables.h"
#include "analyse/outputs/development_svg.h"
#include "analyse/outputs/printed_spread.h"
#include "analyse/outputs/tables.h"
#include "base/printed.h"
#include "base/report.h"

namespace {

// One snapshot's scores, their p-values and its tree's cophenetic correlation.
struct ScoredSnapshot {
    RunScores scores;
    ScoreSignificance significance;
    double cophenetic = 0;
    long words = 0;  // the words clustered
};

// One run's snapshots, oldest first.
struct ScoredRun {
    RunName name;
    std::string directory;
    std::vector<Snapshot> listed;
    // Grows in step with `snapshots` as the scoring goes on, so epochs[e] is the epoch of
    // snapshots[e].
    std::vector<long> epochs;
    std::vector<ScoredSnapshot> snapshots;
    std::vector<std::string> words;  // of its last snapshot, sorted: every snapshot's
};

// The words a snapshot's scores are over, sorted.
std::vector<std::string> sorted_words(const Selection& words) {
    std::vector<std::string> names = words.names;
    std::sort(names.begin(), names.end());
    return names;
}

// The p-values of the runs' mean scores at one epoch, over the runs that have
// a snapshot there (score_significance.h).
struct EpochSignificance {
    long epoch = 0;
    ScoreSignificance combined;
};

// The arrangement of one snapshot's scored words, with the cluster job's
// checks of its words; its scores, their p-values and its tree's cophenetic
// correlation into `scored`.
ScoredArrangement score_snapshot(const AnalyseSettings& settings, const ScoredRun& run,
                                 const Snapshot& snapshot, const WordChoice& word_choice,
                                 const CategoryList& categories, ScoredSnapshot& scored) {
    // run.words must be filled before this call. Both sides of the comparison below are sorted, so
    // files that list the same words in another order still agree.
    const Selection words = select_words(word_choice, snapshot.vectors_file, categories);
    // Every snapshot of a run over the same words, as its last: one cut short
    // (or of another run) would be scored over fewer while the run's line
    // names the last one's.
    if (sorted_words(words) != run.words)
        fatal("Woorden van %s verschillen van die van %s", snapshot.vectors_file.c_str(),
              run.listed.back().vectors_file.c_str());
    const long n = static_cast<long>(words.names.size());
    if (n < 2) fatal("Te weinig symbolen om te clusteren in %s", snapshot.vectors_file.c_str());
    // Words without a category are clustered but not scored, so they are counted apart from n: 50
    // words of which one has a category pass the check above and stop here.
    if (scored_words(words).size() < 2)
        fatal("Te weinig woorden met een categorie uit %s om te scoren",
              settings.categories_file->c_str());
    check_linkage_size(n, memory_for_linkage());
    const Dendrogram tree = build_dendrogram(words.names, words.points, settings.linkage);
    ScoredArrangement arrangement = scored_arrangement(tree, words);
    scored.scores = score_run(arrangement);
    scored.significance =
        score_significance(arrangement, settings.permutations, settings.permutation_seed);
    // Taken over the vectors of all the clustered words, with a category or not; scored.words
    // counts those same words, while scores.scored is the number with a category.
    scored.cophenetic = cophenetic_correlation(tree, words.points);
    scored.words = n;
    return arrangement;
}

// The columns of the printouts: the scores (chance between parentheses) each
// with its p-value, the separation ratio with its p-value, the cophenetic
// correlation.
void print_score_heading() {
    // The widths mirror print_scores_line: "0.1234 (0.1234)" takes 6 + 1 + 8 = 15 columns, and the
    // Rand index has one more for a minus sign. A change to one format needs the same change in
    // the other.
    std::printf("  %-15s  %-6s  %-16s  %-6s  %-15s  %-6s  %-9s  %-6s  %s\n", "zuiverheid", "p",
                "aangepaste Rand", "p", "naaste buur", "p", "scheiding", "p", "cofenetisch");
}

// Finishes a line on which the caller has already printed the epoch. The adjusted Rand index is
// corrected for chance, so its chance value is the constant 0. The figures that may not be a
// number go through score_text as strings instead of through %.4f.
void print_scores_line(double purity, double chance_purity, double rand_index,
                       double neighbour_share, double chance_share, double separation,
                       const ScoreSignificance& p, double cophenetic) {
    std::printf("  %.4f (%.4f)  %.4f  %7.4f (%.4f)  %.4f  %.4f (%.4f)  %.4f  %9s  %6s  %s\n",
                printed(purity), printed(chance_purity), printed(p.purity), printed(rand_index),
                0.0, printed(p.rand_index), printed(neighbour_share), printed(chance_share),
                printed(p.neighbour_share), score_text(separation).c_str(),
                score_text(p.separation).c_str(), score_text(cophenetic).c_str());
}

void print_run(const ScoredRun& run, const std::string& file, long permutations) {
    // Needs at least one snapshot. The counts in the heading come from the last one but hold for
    // the others too, since score_snapshot refuses a snapshot with other words.
    const ScoredSnapshot& last = run.snapshots.back();
    std::printf("Run %s (%s): %zu tussenstanden in %s, %li woorden, %li met een categorie\n",
                run.name.base.c_str(), seed_phrase(run.name).c_str(), run.epochs.size(),
                run.directory.c_str(), last.words, last.scores.scored);
    std::printf(
        "Vergelijking met de %li categorieen uit %s (toeval tussen haakjes, p uit %li "
        "permutaties):\n",
        last.scores.categories, file.c_str(), permutations);
    std::printf("  %10s", "epoch");
    print_score_heading();
    for (std::size_t e = 0; e < run.epochs.size(); ++e) {
        const ScoredSnapshot& s = run.snapshots[e];
        std::printf("  %10li", run.epochs[e]);
        print_scores_line(s.scores.purity, s.scores.chance_purity, s.scores.rand_index,
                          s.scores.neighbour_share, s.scores.chance_neighbour_share,
                          s.scores.separation, s.significance, s.cophenetic);
    }
}

// A figure of every run against its epochs.
template <typename Figure>
std::vector<RunCurve> curves_of(const std::vector<ScoredRun>& runs, Figure figure) {
    std::vector<RunCurve> curves;
    for (const ScoredRun& run : runs) {
        RunCurve curve{run.name.base + " (" + seed_phrase(run.name) + ")", run.epochs, {}};
        for (const ScoredSnapshot& s : run.snapshots)
            curve.values.push_back(figure(s));
        curves.push_back(curve);
    }
    return curves;
}

// The template calls its argument as figure(s), which a pointer to a member does not allow, so
// this overload wraps it in a lambda. For &RunScores::purity both would match equally well, and
// the plain function then wins over the template.
std::vector<RunCurve> curves_of(const std::vector<ScoredRun>& runs, double RunScores::*score) {
    return curves_of(runs, [score](const ScoredSnapshot& s) { return s.scores.*score; });
}

std::vector<RunCurve> p_curves_of(const std::vector<ScoredRun>& runs,
                                  double ScoreSignificance::*p_value) {
    return curves_of(runs, [p_value](const ScoredSnapshot& s) { return s.significance.*p_value; });
}

// The p-value of the runs' mean score against the epoch.
RunCurve combined_curve(const std::vector<EpochSignificance>& combined,
                        double ScoreSignificance::*p_value) {
    RunCurve curve{"gemiddelde", {}, {}};
    for (const EpochSignificance& at : combined) {
        curve.epochs.push_back(at.epoch);
        curve.values.push_back(at.combined.*p_value);
    }
    return curve;
}

// The same runs and epochs with every value `level`.
std::vector<RunCurve> level_of(const std::vector<ScoredRun>& runs, double level) {
    // Gives a flat comparison line for a score whose chance level does not vary by snapshot, with
    // as many values as the run has epochs.
    std::vector<RunCurve> curves;
    curves.reserve(runs.size());
    for (const ScoredRun& run : runs)
        curves.push_back(
            {run.name.base, run.epochs, std::vector<double>(run.epochs.size(), level)});
    return curves;
}

// For two or more runs: with one run `combined` is empty, and the loop below indexes it. The
// spreads are taken over the same runs, so one index e serves them all, and combined[e] must be of
// the same epoch.
void print_across_runs(const std::vector<ScoredRun>& runs,
                       const std::vector<EpochSignificance>& combined, long permutations) {
    const auto spread = [&](double RunScores::*score) {
        return spread_by_epoch(curves_of(runs, score));
    };
    const std::vector<EpochSpread> purity = spread(&RunScores::purity),
                                   chance = spread(&RunScores::chance_purity),
                                   rand_index = spread(&RunScores::rand_index),
                                   share = spread(&RunScores::neighbour_share),
                                   chance_share = spread(&RunScores::chance_neighbour_share),
                                   separation = spread(&RunScores::separation);
    const std::vector<EpochSpread> cophenetic = spread_by_epoch(
        curves_of(runs, [](const ScoredSnapshot& s) { return s.cophenetic; }));
    // A deviation of a figure that may not be a number ("-"), right-aligned
    // in `width` columns; "—" where one run alone gives it.
    const auto deviation_text = [](const std::optional<double>& deviation, int width) {
        if (!deviation) return printed_deviation(std::nullopt, width, 4);
        const std::string text = score_text(*deviation);
        // A "-" in a width of 9 gets 8 blanks. Text longer than the width gets none; a negative
        // count would become a huge size in the cast below.
        const int pad = std::max(0, width - static_cast<int>(text.size()));
        return std::string(static_cast<std::size_t>(pad), ' ') + text;
    };
    std::printf(
        "\nOver %zu runs, per epoch over de runs met een tussenstand daar: hun gemiddelde (toeval "
        "tussen haakjes)\nmet de p van het gemiddelde (de categorieen van elke run apart geschud, "
        "%li permutaties),\ndaaronder hun standaardafwijking:\n",
        runs.size(), permutations);
    std::printf("  %10s %5s", "epoch", "runs");
    print_score_heading();
    // The second line of each epoch is spaced to fit the first: its 18 leading blanks cover the
    // epoch and the number of runs (2 + 10 + 1 + 5), and each %19s skips a chance value, a p-value
    // and the gaps (9 + 2 + 6 + 2).
    for (std::size_t e = 0; e < purity.size(); ++e) {
        std::printf("  %10li %5li", purity[e].epoch, purity[e].runs);
        print_scores_line(purity[e].mean, chance[e].mean, rand_index[e].mean, share[e].mean,
                          chance_share[e].mean, separation[e].mean, combined[e].combined,
                          cophenetic[e].mean);
        // Each deviation under its mean.
        std::printf("  %16s  %s%19s%s%19s%s%19s%s%10s%s\n", "",
                    printed_deviation(purity[e].deviation, 6, 4).c_str(), "",
                    printed_deviation(rand_index[e].deviation, 7, 4).c_str(), "",
                    printed_deviation(share[e].deviation, 6, 4).c_str(), "",
                    deviation_text(separation[e].deviation, 9).c_str(), "",
                    deviation_text(cophenetic[e].deviation, 6).c_str());
    }
}

std::string snapshots_table(const std::vector<ScoredRun>& runs,
                            const std::vector<EpochSignificance>& combined, Linkage method) {
    const std::string linkage = linkage_keyword(method);
    FigureTable table = score_figures("run\tseed\tepoch\tlinkage");
    std::map<long, std::vector<std::size_t>> rows_at;  // epoch -> its rows
    for (const ScoredRun& run : runs) {
        for (std::size_t e = 0; e < run.epochs.size(); ++e) {
            // The index is taken before the row is added. With a first run at epochs 10 and 20 and
            // a second at 20 alone, rows_at[20] holds rows 1 and 2.
            rows_at[run.epochs[e]].push_back(table.figures.size());
            const ScoredSnapshot& s = run.snapshots[e];
            add_score_figures(
                table, run_cells(run.name) + "\t" + std::to_string(run.epochs[e]) + "\t" + linkage,
                s.scores, s.significance, s.words, s.cophenetic);
        }
    }
    std::string text = figure_rows_text(table);
    // One run has no spread, and `combined` is empty then, so the loop below must not be reached.
    if (runs.size() < 2) return text;
    std::size_t e = 0;
    // The map gives the epochs ascending, the order in which `combined` was filled, so e++ pairs
    // each epoch with its own p-values.
    for (const auto& [epoch, rows] : rows_at) {
        // The two tabs leave the seed cell empty, as a mean over runs has no single seed.
        const std::string cells = "\t\t" + std::to_string(epoch) + "\t" + linkage;
        text += spread_rows(table, rows, "gemiddelde" + cells, "standaardafwijking" + cells,
                            combined_cells(combined[e++].combined));
    }
    return text;
}

// The scores against the epoch, a panel each, into the job's files; a
// snapshot whose score has a p-value of at most 0.05 marked filled.
void draw_scores(const AnalyseSettings& settings, const std::vector<ScoredRun>& runs,
                 const std::vector<EpochSignificance>& combined, JobFiles& files) {
    // Each score is set beside its chance level: purity and neighbour share have one computed per
    // snapshot, the adjusted Rand index has the constant 0, and the separation has 1, where the
    // figures within and between categories are equal. For a single run the combined curves are
    // empty.
    std::vector<DevelopmentPanel> panels = {
        {"Zuiverheid", 0, 1, curves_of(runs, &RunScores::purity),
         curves_of(runs, &RunScores::chance_purity), p_curves_of(runs, &ScoreSignificance::purity),
         combined_curve(combined, &ScoreSignificance::purity)},
        {"Aangepaste Rand-index", 0, 1, curves_of(runs, &RunScores::rand_index), level_of(runs, 0),
         p_curves_of(runs, &ScoreSignificance::rand_index),
         combined_curve(combined, &ScoreSignificance::rand_index)},
        {"Naaste buur zelfde categorie", 0, 1, curves_of(runs, &RunScores::neighbour_share),
         curves_of(runs, &RunScores::chance_neighbour_share),
         p_curves_of(runs, &ScoreSignificance::neighbour_share),
         combined_curve(combined, &ScoreSignificance::neighbour_share)},
        {"Scheiding (binnen / tussen)", 0, 1, curves_of(runs, &RunScores::separation),
         level_of(runs, 1), p_curves_of(runs, &ScoreSignificance::separation),
         combined_curve(combined, &ScoreSignificance::separation)}};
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
    // categories_file must be set: it is dereferenced here, in the messages and in the picture's
    // title.
    const CategoryList categories = read_categories(*settings.categories_file);
    std::vector<ScoredRun> runs;
    std::map<long, long> runs_at;  // epoch -> the runs with a snapshot there
    for (const std::string& directory : settings.snapshot_directories) {
        runs.push_back(
            {name_snapshot_run(directory), directory, list_snapshots(directory), {}, {}, {}});
        ScoredRun& run = runs.back();
        // The last snapshot sets the words for the whole run, and does so before the first is
        // scored, because score_snapshot compares against them.
        run.words =
            sorted_words(select_words(word_choice, run.listed.back().vectors_file, categories));
        for (const Snapshot& snapshot : run.listed)
            ++runs_at[snapshot.epoch];
    }
    // Epoch by epoch, so that only one epoch's arrangements (their distances)
    // are held at a time for the test of the runs' mean scores.
    std::vector<EpochSignificance> combined;
    std::vector<std::size_t> next(runs.size(), 0);
    for (const auto& [epoch, count] : runs_at) {
        std::vector<ScoredArrangement> arrangements;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            ScoredRun& run = runs[r];
            // A run without a snapshot at this epoch waits with its cursor unmoved, which needs
            // `listed` in ascending epoch order. With runs at 10, 20 and at 20, 30, epoch 10
            // scores the first run, 20 both and 30 the second.
            if (next[r] == run.listed.size() || run.listed[next[r]].epoch != epoch) continue;
            // Added first, because score_snapshot writes its results into this new last element.
            run.snapshots.emplace_back();
            arrangements.push_back(score_snapshot(settings, run, run.listed[next[r]++], word_choice,
                                                  categories, run.snapshots.back()));
            run.epochs.push_back(epoch);
        }
        // With one run there is no mean to test, so `combined` stays empty.
        if (runs.size() < 2) continue;
        // The pointers are taken once `arrangements` has stopped growing; a later push_back could
        // move the elements and leave them dangling.
        std::vector<const ScoredArrangement*> at_epoch;
        at_epoch.reserve(arrangements.size());
        for (const ScoredArrangement& arrangement : arrangements)
            at_epoch.push_back(&arrangement);
        // Also done for an epoch that just one run has, so `combined` gets an entry for each epoch
        // of runs_at, in the same order.
        combined.push_back({epoch, mean_score_significance(at_epoch, settings.permutations,
                                                           settings.permutation_seed)});
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (r > 0) std::printf("\n");
        print_run(runs[r], *settings.categories_file, settings.permutations);
    }
    if (runs.size() > 1) print_across_runs(runs, combined, settings.permutations);
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "tussenstanden", snapshots_table(runs, combined, settings.linkage),
              false);
    // Tested here because draw_scores dereferences picture_file. Publishing comes last, once the
    // table and the picture have been added to `files`.
    if (settings.picture_file) draw_scores(settings, runs, combined, files);
    publish_job_files(files);
}
