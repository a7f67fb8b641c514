// The runs job: one table row per run of a study, from the runs' logs and,
// where given, their captured output; what settings each run had, how long
// it trained, why it stopped and how far its errors came.
//
// Reading the logs is left to run_log.h, the command lines to symprop's own
// option parser, so that every cell is the value the run used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/analyse_options.h"
#include "analyse/run_log.h"

// What a captured run (standard output, standard error beside it or not)
// says about how it ended. A capture may hold several runs one after the
// other (a run and the runs resumed from it, appended); each starts with the
// run summary's first line " Eta:".
struct CapturedRun {
    std::string log;            // the log named by "Resultaten bewaard in %s"
    bool bell = false;          // the bell: training came to its own end
    std::optional<int> signal;  // "Onderbroken door signaal %d; ..."
};

// Every run of the capture `name` that names its saved log; runs that saved
// nothing, or were quiet (-z), name none and are left out.
std::vector<CapturedRun> read_captured_runs(const std::string& name);

// Whether the log name a capture printed (as the run's working directory
// saw it) and the log of a run given to the analyser are one file: the
// shorter of the two paths is the end of the longer, component by component.
bool same_log(const std::string& printed, const std::string& given);

// How a run's training ended, the "einde" cell of its row:
//   "tolerantie"  every error within -q (an epoch passed without change),
//   "maximum"     after -m epochs,
//   "signaal 15"  broken off by a signal, its number from the interrupt
//                 notice; "signaal" when the number is not known,
//   "onbekend"    when the log and the capture cannot tell.
// With a capture: its bell says training ended by its own rule, the epochs
// against -m which one; no bell, a signal. Without one: the epochs of -m
// were reached, or, below -m, an error above the tolerance shows a run
// that was stopped before its end; below -m with every error within the
// tolerance it may have ended by it or been stopped in its last epochs.
std::string run_end(const RunLog& log, long max_epochs, const CapturedRun* capture);

// The table's header row and the row of one run (both ending in "\n").
// `capture` is its captured run, when one was given.
std::string runs_table_header();
std::string runs_table_row(const std::string& result_file, const CapturedRun* capture);

// Runs the runs job: the table on standard output, or <base>-runs.tsv with -o.
void run_runs_job(const AnalyseSettings& settings);
