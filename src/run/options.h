// The command line: options into RunSettings, and the usage text.
#pragma once

#include "run/run_state.h"

// Fills `settings` from argv[1..argc-1], testing each value as it is read.
void parse_options(RunSettings& settings, int argc, char** argv);

// The value text of the option at argv[position]: the rest of that argument,
// or else the next argument (position then advances to it).
const char* option_argument(int argc, char** argv, int& position);

// Writes the usage text to standard error.
void print_usage();
