/*
 * Finds result sets that come from the same run and keeps one of each for the jobs that compare
 * runs. count_each_seed_once turns the given files or directories into sets, sets_counted_once
 * chooses among them by seed, logged settings and the way the run ended, and keep_only cuts the
 * file lists down to the chosen positions. Because those lists are matched by position, weights
 * and vectors must be cut with the same positions.
 */
#include "analyse/jobs/one_set_per_seed.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "analyse/inputs/run_log.h"
#include "analyse/inputs/snapshot_directory.h"
#include "analyse/outputs/runs_table.h"
#include "analyse/outputs/tables.h"
#include "base/name_kinds.h"
#include "data/snapshots.h"
#include "run/run_state.h"

namespace {

// The settings of a run that decide what it computes, as one text; -s, -u,
// -x and the verbosity only change what it shows and saves.
std::string training_settings(const RunSettings& settings) {
    // The tab after each cell keeps neighbours apart: 1 and 23 must not give the same text as 12
    // and 3. A file that was not given counts as an empty name.
    std::string key;
    for (const std::string& cell :
         {settings.pattern_file.value_or(""), std::to_string(settings.hidden_units),
          std::to_string(settings.vector_length), table_number(settings.eta),
          table_number(settings.weight_range), table_number(settings.vector_range),
          std::to_string(settings.max_epochs), table_number(settings.quit_error),
          settings.weights_file.value_or(""), settings.vectors_file.value_or("")})
        key += cell + '\t';
    return key;
}

struct Candidate {
    std::size_t position = 0;
    bool stopped = false;  // ended by a signal
};

}  // namespace

std::vector<std::size_t> sets_counted_once(const std::vector<GivenSet>& sets) {
    // The sets of each seed and settings, in the order given.
    std::map<std::pair<std::uint32_t, std::string>, std::vector<Candidate>> runs;
    // Every set counts until it joins a group below, so a set skipped for lack of a log, a seed or
    // readable settings stays in.
    std::vector<bool> counted(sets.size(), true);
    std::vector<std::optional<std::uint32_t>> seeds(sets.size());
    std::map<std::uint32_t, int> sets_of_seed;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (!name_taken(sets[s].log_file)) continue;
        seeds[s] = read_run_log(sets[s].log_file).seed;
        if (seeds[s]) ++sets_of_seed[*seeds[s]];
    }
    for (std::size_t s = 0; s < sets.size(); ++s) {
        // Only a seed given twice needs its settings compared.
        if (!seeds[s] || sets_of_seed[*seeds[s]] < 2) continue;
        const RunLog log = read_run_log(sets[s].log_file);
        std::string refusal;
        const std::optional<RunSettings> settings = read_logged_settings(log, refusal);
        if (!settings) continue;  // a command line that cannot be compared
        // The capture, when there is one, helps to tell how the run ended. The rfind at position 0
        // tests whether that text begins with "signaal".
        const std::string end = run_end(log, settings->max_epochs, sets[s].capture);
        runs[{*seeds[s], training_settings(*settings)}].push_back(
            {s, end.rfind("signaal", 0) == 0});
        // Struck out for now; the choice within its group puts one back.
        counted[s] = false;
    }
    // The set each left-out one gives way to, named in the order given.
    std::vector<std::optional<std::size_t>> counted_instead(sets.size());
    for (const auto& [run, candidates] : runs) {
        // Starting from the last set covers a group in which all were stopped. Otherwise the last
        // one not stopped wins: finished, finished, stopped gives the second.
        const Candidate* chosen = &candidates.back();
        for (const Candidate& candidate : candidates) {
            if (!candidate.stopped) chosen = &candidate;
        }
        // A group of one chooses itself, so a seed shared by runs with different settings loses no
        // set.
        counted[chosen->position] = true;
        for (const Candidate& candidate : candidates) {
            if (&candidate != chosen) counted_instead[candidate.position] = chosen->position;
        }
    }
    // A pass of its own, because the map runs in order of seed and settings while the notices
    // follow the order given. The seed is present here, since only sets with one became
    // candidates.
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (!counted_instead[s]) continue;
        std::fprintf(stderr, "%s weggelaten: dezelfde run (begintoestand %lu) als %s\n",
                     sets[s].base.c_str(), static_cast<unsigned long>(*seeds[s]),
                     sets[*counted_instead[s]].base.c_str());
    }
    std::vector<std::size_t> positions;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (counted[s]) positions.push_back(s);
    }
    return positions;
}

namespace {

// Keeps the entries of `list` at `positions` (in order).
void keep_only(std::vector<std::string>& list, const std::vector<std::size_t>& positions) {
    std::vector<std::string> kept;
    kept.reserve(positions.size());
    for (const std::size_t p : positions)
        kept.push_back(list[p]);
    list = std::move(kept);
}

}  // namespace

void count_each_seed_once(AnalyseSettings& settings) {
    if (settings.job != Job::test && settings.job != Job::cluster &&
        settings.job != Job::projection)
        return;
    std::vector<GivenSet> sets;
    // Snapshot directories take precedence: when there are any, the vectors files are left as they
    // are.
    if (!settings.snapshot_directories.empty()) {
        for (const std::string& directory : settings.snapshot_directories) {
            const RunName name = name_snapshot_run(directory);
            sets.push_back({name.base, snapshot_run_file(name.base)});
        }
        if (sets.size() > 1) keep_only(settings.snapshot_directories, sets_counted_once(sets));
        return;
    }
    for (const std::string& vectors : settings.vectors_files) {
        const std::string base = result_base_of(vectors);
        sets.push_back({base, base + ".log"});
    }
    if (sets.size() < 2) return;
    const std::vector<std::size_t> positions = sets_counted_once(sets);
    // Weights are cut only when they pair one to one with the vectors. A job given vectors alone
    // has an empty weights list, which these positions would overrun. The lengths are compared
    // before either list shrinks.
    if (settings.weights_files.size() == settings.vectors_files.size())
        keep_only(settings.weights_files, positions);
    keep_only(settings.vectors_files, positions);
}
