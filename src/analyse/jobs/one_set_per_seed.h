// One result set per seed: a task resubmitted after it failed, or a run
// repeated with the same -S, leaves a second set of the same run, and a study
// must not count that run twice. Which set of a seed counts is decided here;
// reading the logs is left to run_log.h, how a run ended and what settings it
// had to runs_table.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analyse/inputs/captured_runs.h"
#include "analyse/jobs/analyse_options.h"

// A set as a job was given it: its result base (which the notice names), the
// log beside it, and the captured output of its run when one was given.
struct GivenSet {
    std::string base;
    std::string log_file;
    const CapturedRun* capture = nullptr;
};

// The positions, in the order given, of the sets that count. Sets whose logs
// give one seed and the same settings (-p, -h, -v, -e, -r, -n, -m, -q, -w and
// -l as symprop read its command line) are one run: of them the last given
// whose run was not stopped by a signal counts, or the last given when every
// one was stopped. A set without a log, or whose log gives no seed, counts on
// its own. Each set left out is named on standard error: "%s weggelaten:
// dezelfde run (begintoestand %u) als %s".
std::vector<std::size_t> sets_counted_once(const std::vector<GivenSet>& sets);

// The runs of a job over several runs (-t, -c and -j with several -l, -w/-l
// pairs or -u) kept to one set per seed, as sets_counted_once() chooses.
void count_each_seed_once(AnalyseSettings& settings);
