// Running code the way a user meets it: in a child process whose standard
// output, standard error and exit status are captured, so that a fatal()
// report can be compared byte for byte.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct Outcome {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    int signal_number = 0;  // the signal that ended the child, if one did
    std::string out;
    std::string err;
};

// Runs `body` in a child process; the program name is "symprop" there. A body
// that returns exits with status 0.
Outcome run_captured(const std::function<void()>& body);

// Runs the program at `binary` with the given arguments in directory `cwd`
// (the current one when empty); `env` entries ("NAME=value") are added, and
// `setup` (limits, signal dispositions, descriptors) runs in the child just
// before the program starts.
Outcome run_program_at(const std::string& binary, const std::vector<std::string>& arguments,
                       const std::string& cwd = "", const std::vector<std::string>& env = {},
                       const std::function<void()>& setup = {});

// A program started without waiting for it, its output going to two files.
struct Started {
    pid_t pid = -1;
    std::string directory;  // private, holding the two files
    std::string out_path;
    std::string err_path;
};

// Starts `body` as run_captured() runs it, without waiting for it.
Started start_captured(const std::function<void()>& body);

// Starts the program as run_program_at() runs it.
Started start_program_at(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& cwd = "", const std::function<void()>& setup = {});

// What the started program has written to standard output so far.
std::string output_so_far(const Started& started);

// Waits for the started program to end and takes its outcome.
Outcome finish(const Started& started);

// The report fatal() makes for `message`.
std::string report(const std::string& message);
