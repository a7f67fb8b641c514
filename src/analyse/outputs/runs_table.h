// The runs table: one row per run of a study, from the run's log and, where
// given, its captured output; what settings the run had, how long it
// trained, why it stopped and how far its errors came.
//
// Reading the logs is left to run_log.h, the command lines to symprop's own
// reading of options, so that every cell is the value the run used; a command
// line it refuses leaves the settings' cells empty, with a notice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/captured_runs.h"
#include "analyse/inputs/run_log.h"
#include "run/run_state.h"

// The settings the run used: its logged command line read by symprop's own
// reading of options, so that a later option overrides an earlier one and a
// value reads as symprop read it; what the command line does not give keeps
// symprop's default. A command line symprop would refuse (an option of
// another version, a value out of range, a file name with a blank, which the
// log splits into two words) or whose file names a cell cannot hold gives no
// settings, and `refusal` says why.
std::optional<RunSettings> read_logged_settings(const RunLog& log, std::string& refusal);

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
// Without -m (a command line that could not be read) only a capture without
// its bell tells: a signal.
std::string run_end(const RunLog& log, std::optional<long> max_epochs, const CapturedRun* capture);

// The table's header row and the row of one run (both ending in "\n").
// `capture` is its captured run, when one was given. A command line that
// cannot be read: "Instellingen niet gelezen uit %s, regel 1: %s" on standard
// error, with the log and symprop's report of it (or "Ongeldig teken in een
// bestandsnaam" for a file name no cell can hold).
std::string runs_table_header();
std::string runs_table_row(const std::string& result_file, const CapturedRun* capture);
