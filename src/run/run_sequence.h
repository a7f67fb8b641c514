// The frame of a run: configure, train, evaluate, save; and the run summary.
#pragma once

#include "run/run_state.h"

// The whole program: returns the exit status of a completed run, 0, or of a
// run that SIGINT, SIGTERM or SIGHUP stopped and that saved its results, 128 +
// the signal number; every other ending leaves through fatal() or the usage text
// (status 1).
int run_program(int argc, char** argv);

// Reads the command line and every input file into `run`, builds the network,
// evaluates every pattern once and prints the summary.
void configure_run(RunState& run, int argc, char** argv);

// The summary of the settings and sizes, on standard output.
void print_run_summary(const RunState& run);
