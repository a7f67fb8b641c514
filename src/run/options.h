// The command line: options into RunSettings, and the usage text.
#pragma once

#include <optional>
#include <string>

#include "run/run_state.h"

// Fills `settings` from argv[1..argc-1], testing each value as it is read;
// the first argument refused ends the run with its report.
void parse_options(RunSettings& settings, int argc, char** argv);

// The same reading, for a command line that must not end the program (the
// analyser reads logged ones): the first refusal's report, the text
// parse_options() would end the run with, or nothing when every argument is
// accepted. What was read before the refusal stays in `settings`.
std::optional<std::string> read_options(RunSettings& settings, int argc, char** argv);

// The value text of the option at argv[position]: the rest of that argument,
// or else the next argument (position then advances to it).
const char* option_argument(int argc, char** argv, int& position);

// Writes the usage text to standard error.
void print_usage();

// An integer option's value: a decimal numeral (0 without digits); one outside
// -largest-1..largest is "Ongeldige waarde voor <option>". Sizes and counts
// keep the 16-bit range; the options that count epochs (-m, -s) reach
// largest_epoch_count, and the epoch counter holds that many.
inline constexpr long largest_epoch_count = 2147483647;
long integer_value(const char* text, const char* option, long largest = 32767);

// A real option's value: a decimal numeral (0 without one); one beyond the
// float range is "Ongeldige waarde voor <option>".
float real_value(const char* text, const char* option);
