// The result set: the weights, the vectors and a log of the final errors,
// written at the end of a run under one fresh base name beside the pattern file.
//
// The base name keeps the pattern file's directory and takes eight characters
// from its file name: "." becomes "_", the name is cut or padded with "0" to
// eight characters, and characters 6 to 8 become a counter 000..999, the first
// for which no file with extension .wt, .vec or .log exists, nor an entry named
// like the base itself (the snapshot directory of a run given -u):
//
//     data/zinnen.txt  ->  data/zinne000.wt, data/zinne000.vec, data/zinne000.log
//                          (and with -u data/zinne000/00000000.wt, ...)
//
// The log file:
//
//     # symprop -p data/zinnen.txt -m 500
//     # 500 epochs
//     # begintoestand 4711
//     # 6 tussenstanden in data/zinne000         (only a run given -u)
//     Fouten over 60 patronen * 24 uitvoercellen:
//       Totaal:                   12.34
//       Gemiddeld:                0.00857
//       Standaarddeviatie s(n-1): 0.0123
//       Aantal groter dan 0.05:   17
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/output_file.h"
#include "data/symbols.h"
#include "net/network.h"

// The base name before any counter is tried: "zinne000" for "zinnen.txt".
std::string result_stem(const std::string& pattern_file);

// The first base name none of whose three files exists, nor its directory;
// "Geen vrije naam voor de resultaten van %s" when the counters are all taken.
std::string choose_result_base(const std::string& pattern_file);

// Claims the first free base name by creating the directory named like it,
// where a run given -u keeps its snapshots, and returns the base. A base whose
// files another run published in the meantime is given up for the next one.
// "Geen vrije naam ..." as above; "Kan map %s niet maken: %s" when the
// directory cannot be made for another reason than its name being taken.
std::string claim_result_base(const std::string& pattern_file);

// Before training: a free base name exists ("Geen vrije naam ...") and its
// directory takes new files ("Kan bestand %s niet schrijven: %s" for the
// weights file), so that a run that could not save does not train first.
void check_result_directory(const std::string& pattern_file);

// Before the pattern file is read, when the run is to save: the results go
// beside it, so a name that is not a regular file (a FIFO, a directory, a
// descriptor name such as /dev/stdin or a process substitution) is refused: "Bestand %s is geen gewoon bestand: de
// resultaten kunnen er niet naast bewaard worden (-x traint zonder te
// bewaren)". A name that does not exist is left to the reader to report.
void check_pattern_file_for_saving(const std::string& pattern_file);

// What a result set is made of: the trained network and vectors, the error
// table of the last evaluation, and what the log says about the run.
struct RunResults {
    const std::string& pattern_file;
    const Network& network;
    const SymbolTable& symbols;
    const PatternSet& patterns;
    long epoch;          // epochs completed
    std::uint32_t starting_state;  // the random source's state before its first draw
    float quit_error;    // the tolerance the log counts errors above
    int verbosity;       // 0: no notices; 2: progress counters while the log is written
    int argc;            // the command line, copied into the log
    char** argv;
    // A run given -u: the base it claimed (its snapshot directory), and the
    // number of snapshots written there.
    std::optional<std::string> claimed_base;
    long snapshots;
};

// The log: the command line, the epochs trained, the random source's starting
// state (so that -S with it repeats the run), the snapshots of a run given -u
// and the error statistics.
void write_log(OutputFile& file, const RunResults& results);

// The log's lines before the error statistics, all a run's snapshot directory
// needs to say whose snapshots it holds (data/snapshots.h).
void write_log_header(OutputFile& file, const RunResults& results);

// Writes the result set: the three files under temporary names first, then
// published under the first base name none of whose files exists, the log
// last, through `calls`. A run given -u saves under the base it claimed,
// waiting up to a second for a file another run set there a moment before it
// saw the directory, and publishes with the set the file naming the run in
// its snapshot directory; when files of another program stay under that base,
// the directory moves to the next free base and the set follows it, so that
// the set, its log and its snapshots always share one base. A SIGINT, SIGTERM
// or SIGHUP during the save is noted and the save goes on; a second signal
// (the first may have ended training) gives it up:
// "Onderbroken door signaal %d; er zijn geen resultaten bewaard.", status
// 128 + that signal. A failure or a save given up leaves neither a result file
// nor a temporary one.
void save_results(const RunResults& results, FileCalls& calls = system_file_calls());
