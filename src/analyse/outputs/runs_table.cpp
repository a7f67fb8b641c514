#include "analyse/outputs/runs_table.h"

#include <cstdio>

#include "analyse/inputs/snapshot_directory.h"
#include "analyse/outputs/tables.h"
#include "base/cell_text.h"
#include "base/name_kinds.h"
#include "base/printed.h"
#include "base/report.h"
#include "data/net_files.h"
#include "net/network.h"
#include "run/options.h"
#include "run/run_state.h"

std::optional<RunSettings> read_logged_settings(const RunLog& log, std::string& refusal_text) {
    std::vector<std::string> words = {log.program};
    words.insert(words.end(), log.arguments.begin(), log.arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    RunSettings settings;
    std::optional<std::string> refusal =
        read_options(settings, static_cast<int>(words.size()), argv.data());
    for (const auto& file : {settings.pattern_file, settings.weights_file, settings.vectors_file}) {
        if (!refusal && !fits_in_cell(file.value_or("")))
            refusal = "Ongeldig teken in een bestandsnaam";
    }
    if (!refusal) return settings;
    refusal_text = *refusal;
    return std::nullopt;
}

namespace {

// The settings the run used, or nothing and a notice naming the log's line:
// the run's other cells are read as usual.
std::optional<RunSettings> logged_settings(const RunLog& log) {
    std::string refusal;
    std::optional<RunSettings> settings = read_logged_settings(log, refusal);
    if (!settings) {
        std::fprintf(stderr, "Instellingen niet gelezen uit %s, regel 1: %s\n", log.file.c_str(),
                     refusal.c_str());
    }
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
    append_to(text, "%g", printed(*value));
    return text;
}

std::string count_cell(const std::optional<long>& value) {
    return value ? std::to_string(*value) : "";
}

}  // namespace

std::string run_end(const RunLog& log, std::optional<long> max_epochs, const CapturedRun* capture) {
    if (!log.epochs) return "onbekend";
    // Without a bell a captured run was stopped by a signal, whatever its -m.
    if (capture && !capture->bell)
        return capture->signal ? "signaal " + std::to_string(*capture->signal) : "signaal";
    if (!max_epochs) return "onbekend";
    const bool at_maximum = *log.epochs == *max_epochs;
    if (capture) return at_maximum ? "maximum" : "tolerantie";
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
           "standaarddeviatie\tboven\tu\ttussenstanden\n";
}

std::string runs_table_row(const std::string& result_file, const CapturedRun* capture) {
    const RunName name = name_run(result_file);
    const RunLog log = read_run_log(name.base + ".log");
    const std::optional<RunSettings> settings = logged_settings(log);
    // A setting's cell, empty when the command line could not be read.
    const auto cell = [&](const auto& text_of) { return settings ? text_of(*settings) : ""; };
    std::string row = name.base;
    row += "\t" + name.seed_text;
    row += "\t" + cell([](const RunSettings& s) { return s.pattern_file.value_or(""); });
    row += "\t" + cell([&](const RunSettings& s) { return hidden_units_cell(s, name.base); });
    row += "\t" + cell([](const RunSettings& s) { return std::to_string(s.vector_length); });
    row += "\t" + cell([](const RunSettings& s) { return table_number(s.eta); });
    row += "\t" + cell([](const RunSettings& s) { return table_number(s.weight_range); });
    row += "\t" + cell([](const RunSettings& s) { return table_number(s.vector_range); });
    row += "\t" + cell([](const RunSettings& s) { return std::to_string(s.max_epochs); });
    row += "\t" + cell([](const RunSettings& s) { return table_number(s.quit_error); });
    row += "\t" + cell([](const RunSettings& s) { return std::to_string(s.stats_interval); });
    row += "\t" + cell([](const RunSettings& s) { return s.weights_file.value_or(""); });
    row += "\t" + cell([](const RunSettings& s) { return s.vectors_file.value_or(""); });
    row += "\t" + count_cell(log.epochs);
    const std::optional<long> max_epochs =
        settings ? std::optional<long>(settings->max_epochs) : std::nullopt;
    row += "\t" + run_end(log, max_epochs, capture);
    row += "\t" + figure_cell(log.total);
    row += "\t" + figure_cell(log.mean);
    row += "\t" + figure_cell(log.deviation);
    row += "\t" + count_cell(log.above);
    // The snapshot interval, and the snapshots the run's directory (the
    // set's base) holds, none without one.
    row += "\t" + cell([](const RunSettings& s) { return std::to_string(s.snapshot_interval); });
    row += "\t" + count_cell(count_snapshots(name.base));
    return row + "\n";
}
