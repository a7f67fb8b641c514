#include "analyse/runs_table.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "analyse/tables.h"
#include "base/numerals.h"
#include "base/report.h"
#include "base/text_file.h"
#include "data/net_files.h"
#include "net/network.h"
#include "run/options.h"
#include "run/run_state.h"

namespace {

// A line as a terminal would show it: without its line end, and of a line
// that progress counters overwrote by carriage returns only the last part.
std::string_view shown_part(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const std::size_t return_at = line.rfind('\r');
    return return_at == std::string_view::npos ? line : line.substr(return_at + 1);
}

// The components of a path between slashes, "." left out.
std::vector<std::string_view> path_components(std::string_view path) {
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

// The settings the run used: its logged command line read by symprop's own
// parser, so that a later option overrides an earlier one and a value reads
// as symprop read it; what the command line does not give keeps symprop's
// default.
RunSettings logged_settings(const RunLog& log) {
    std::vector<std::string> words = {log.program};
    words.insert(words.end(), log.arguments.begin(), log.arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    RunSettings settings;
    parse_options(settings, static_cast<int>(words.size()), argv.data());
    return settings;
}

// The hidden units of a run not given -h: derived from the corpus, so taken
// from the weights file the run saved; empty without one.
std::string hidden_units_cell(const RunSettings& settings, const std::string& base) {
    if (settings.hidden_units != 0) return std::to_string(settings.hidden_units);
    const std::string weights = base + ".wt";
    if (!name_taken(weights)) return "";
    Network network;
    load_network(network, weights);
    return std::to_string(network.hidden_units);
}

std::string figure_cell(const std::optional<double>& value) {
    if (!value) return "";
    std::string text;
    append_to(text, "%g", *value);
    return text;
}

std::string count_cell(const std::optional<long>& value) {
    return value ? std::to_string(*value) : "";
}

}  // namespace

std::vector<CapturedRun> read_captured_runs(const std::string& name) {
    std::vector<CapturedRun> runs;
    CapturedRun run;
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
        if (line.find('\a') != std::string::npos) run.bell = true;
        const std::string_view shown = shown_part(line);
        if (shown.substr(0, saved.size()) == saved) {
            run.log = std::string(shown.substr(saved.size()));
        } else if (shown.substr(0, interrupted.size()) == interrupted) {
            std::string_view rest = shown.substr(interrupted.size());
            if (const auto digits = scan_unsigned(rest); digits && digits->size() < 4)
                run.signal = std::stoi(std::string(*digits));
        }
    }
    finish_run();
    return runs;
}

bool same_log(const std::string& printed, const std::string& given) {
    const std::vector<std::string_view> a = path_components(printed);
    const std::vector<std::string_view> b = path_components(given);
    if (a.empty() || b.empty()) return false;
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 1; k <= common; ++k) {
        if (a[a.size() - k] != b[b.size() - k]) return false;
    }
    return true;
}

std::string run_end(const RunLog& log, long max_epochs, const CapturedRun* capture) {
    if (!log.epochs) return "onbekend";
    const bool at_maximum = *log.epochs == max_epochs;
    if (capture) {
        if (capture->bell) return at_maximum ? "maximum" : "tolerantie";
        return capture->signal ? "signaal " + std::to_string(*capture->signal) : "signaal";
    }
    // The epoch count of -m is reached only by training to it: a signal
    // stops inside an epoch, which the log does not count.
    if (at_maximum) return "maximum";
    // Training stops below -m only after an epoch in which no error exceeded
    // the tolerance and nothing changed, so the final errors are those.
    if (log.above && *log.above > 0) return "signaal";
    return "onbekend";
}

std::string runs_table_header() {
    return "run\tseed\tp\th\tv\te\tr\tn\tm\tq\ts\tw\tl\tepochs\teinde\ttotaal\tgemiddeld\t"
           "standaarddeviatie\tboven\n";
}

std::string runs_table_row(const std::string& result_file, const CapturedRun* capture) {
    const RunName name = name_run(result_file);
    const RunLog log = read_run_log(name.base + ".log");
    const RunSettings settings = logged_settings(log);
    std::string row = table_cell(name.base);
    row += "\t" + table_cell(name.seed_text);
    row += "\t" + table_cell(settings.pattern_file.value_or(""));
    row += "\t" + hidden_units_cell(settings, name.base);
    row += "\t" + std::to_string(settings.vector_length);
    row += "\t" + table_number(settings.eta);
    row += "\t" + table_number(settings.weight_range);
    row += "\t" + table_number(settings.vector_range);
    row += "\t" + std::to_string(settings.max_epochs);
    row += "\t" + table_number(settings.quit_error);
    row += "\t" + std::to_string(settings.stats_interval);
    row += "\t" + table_cell(settings.weights_file.value_or(""));
    row += "\t" + table_cell(settings.vectors_file.value_or(""));
    row += "\t" + count_cell(log.epochs);
    row += "\t" + run_end(log, settings.max_epochs, capture);
    row += "\t" + figure_cell(log.total);
    row += "\t" + figure_cell(log.mean);
    row += "\t" + figure_cell(log.deviation);
    row += "\t" + count_cell(log.above);
    return row + "\n";
}

void run_runs_job(const AnalyseSettings& settings) {
    struct Capture {
        CapturedRun run;
        std::string file;
        const std::string* log = nullptr;  // the given run it belongs to
    };
    std::vector<Capture> captures;
    for (const std::string& file : settings.run_outputs) {
        const std::vector<CapturedRun> runs = read_captured_runs(file);
        if (runs.empty())
            std::fprintf(stderr, "Geen bewaarde resultaten genoemd in %s\n", file.c_str());
        for (const CapturedRun& run : runs)
            captures.push_back({run, file});
    }
    std::vector<std::string> logs;
    for (const std::string& result_file : settings.result_sets)
        logs.push_back(result_base_of(result_file) + ".log");
    // Each captured run to the one given run whose log it names; a name that
    // fits two runs, or a run named by two captures, cannot be placed.
    std::vector<const Capture*> capture_of(logs.size(), nullptr);
    for (Capture& capture : captures) {
        for (std::size_t r = 0; r < logs.size(); ++r) {
            if (!same_log(capture.run.log, logs[r])) continue;
            if (capture.log && *capture.log != logs[r])
                fatal("%s in %s past bij %s en bij %s", capture.run.log.c_str(),
                      capture.file.c_str(), capture.log->c_str(), logs[r].c_str());
            if (capture_of[r] && capture_of[r] != &capture)
                fatal("De uitvoer van %s staat in %s en in %s", logs[r].c_str(),
                      capture_of[r]->file.c_str(), capture.file.c_str());
            capture.log = &logs[r];
            capture_of[r] = &capture;
        }
    }
    std::string text = runs_table_header();
    for (std::size_t r = 0; r < logs.size(); ++r)
        text +=
            runs_table_row(settings.result_sets[r], capture_of[r] ? &capture_of[r]->run : nullptr);
    put_table(settings, "runs", text, true);
}
