/*
 * Reads a captured terminal output line by line into one record per run, and compares log paths so
 * that a record can be matched to a given log. The reader fills a single pending run, which is
 * stored or dropped when the next run's heading or the end of the input arrives.
 */
#include "analyse/inputs/captured_runs.h"

#include <algorithm>
#include <string_view>

#include "base/numerals.h"
#include "base/input_file.h"

namespace {

// A line as a terminal would show it: without its line end, and of a line
// that progress counters overwrote by carriage returns only the last part.
std::string_view shown_part(std::string_view line) {
    // The line end goes first; the text after the last carriage return is then what remains
    // visible: "10\r20\r30\n" gives "30".
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const std::size_t return_at = line.rfind('\r');
    return return_at == std::string_view::npos ? line : line.substr(return_at + 1);
}

// The components of a path between slashes, "." left out.
std::vector<std::string_view> path_components(std::string_view path) {
    // Empty components are dropped as well, so "/a//./b" and "a/b" both give a, b. ".." is kept as
    // an ordinary component. The views point into the caller's path, which must outlive them.
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, slash - start);
        if (!component.empty() && component != ".") components.push_back(component);
        start = slash + 1;
    }
    return components;
}

}  // namespace

std::vector<CapturedRun> read_captured_runs(const std::string& name) {
    std::vector<CapturedRun> runs;
    CapturedRun run;
    // A run without a log name is discarded; the reset keeps its bell or signal from leaking into
    // the next run.
    const auto finish_run = [&runs, &run]() {
        if (!run.log.empty()) runs.push_back(run);
        run = CapturedRun();
    };
    constexpr std::string_view saved = "Resultaten bewaard in ";
    constexpr std::string_view interrupted = "Onderbroken door signaal ";
    InputFile input = open_input(name);
    std::string line;
    while (input.read_line(line)) {
        if (line.compare(0, 5, " Eta:") == 0) finish_run();
        // Searched in the raw line, because a bell before a carriage return is no longer in the
        // shown part.
        if (line.find('\a') != std::string::npos) run.bell = true;
        const std::string_view shown = shown_part(line);
        if (shown.substr(0, saved.size()) == saved) {
            run.log = std::string(shown.substr(saved.size()));
        } else if (shown.substr(0, interrupted.size()) == interrupted) {
            std::string_view rest = shown.substr(interrupted.size());
            // At most three digits are accepted, so stoi cannot overflow.
            if (const auto digits = scan_unsigned(rest); digits && digits->size() < 4)
                run.signal = std::stoi(std::string(*digits));
        }
    }
    // No heading follows the last run, so it is finished here.
    finish_run();
    return runs;
}

bool same_log(const std::string& printed, const std::string& given) {
    const std::vector<std::string_view> a = path_components(printed);
    const std::vector<std::string_view> b = path_components(given);
    // Without this, an empty path would match every other one.
    if (a.empty() || b.empty()) return false;
    const std::size_t common = std::min(a.size(), b.size());
    // Compares from the file name backwards: "run/logs/a.log" matches "logs/a.log", but "x/a.log"
    // and "y/a.log" differ at the second step.
    for (std::size_t k = 1; k <= common; ++k) {
        if (a[a.size() - k] != b[b.size() - k]) return false;
    }
    return true;
}
