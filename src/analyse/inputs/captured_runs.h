// What a run's captured output (its standard output, with standard error
// beside it or not) says about the run: the log it saved, whether training
// came to its own end, and the signal that stopped it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One run of a capture. A capture may hold several runs one after the other
// (a run and the runs resumed from it, appended); each starts with the run
// summary's first line " Eta:".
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
