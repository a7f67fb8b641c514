// Failure reports and the program name they show.
//
// fatal() is the program's one error channel: it prints the report on standard
// error and ends the process with status 1, so no caller ever tests a return
// code. Running out of memory ends the same way, after the reserve block set
// aside at start has been given back so the report itself can still be made.
#pragma once

#include <string>
#include <string_view>

// Ends the process with status 1 after writing "\nError <name>: <message>\n\n"
// to standard error. Standard output still buffered is flushed on the way out.
// A build for fuzzing (SYMPROP_FATAL_THROWS) throws FatalReport instead, so the
// fuzzer can go on with its next input.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct FatalReport {};

// The file-name part of an invocation path: everything up to the last '/' or
// '\' removed (or a leading drive such as "C:" when there is neither), then the
// extension from the last dot, then cut to `longest` characters (8 for symprop).
std::string program_name_of(std::string_view path, std::size_t longest = 8);

// Stores the name every report shows; set once, before any report can happen.
void set_program_name(std::string_view invocation_path, std::size_t longest = 8);
const std::string& program_name();

// Sets aside the 1,024-byte reserve block and routes every failed allocation
// to out_of_memory().
void set_aside_reserve();

// Releases the reserve block, then reports "Out of memory".
[[noreturn]] void out_of_memory();
