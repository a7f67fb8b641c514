/*
 * Turns a run's log into a record of optional figures, and derives from it the base name and seed
 * that identify the run. Each line is matched by its fixed opening words and sets its own fields;
 * a field whose line is absent or unreadable stays empty, and when a line occurs twice the later
 * one wins. The command line is split into words first, so that a seed can still be found there
 * once the whole log has been read. The naming functions build on this, reducing the seed to a
 * text for tables and printouts.
 */
#include "analyse/inputs/run_log.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/numerals.h"
#include "base/input_file.h"
#include "base/name_kinds.h"

namespace {

// The digits-only numeral `text` as a 32-bit unsigned value, or nothing.
std::optional<std::uint32_t> seed_numeral(std::string_view text) {
    const auto value = digits_value(text, UINT32_MAX);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The text after `prefix` when `line` starts with it.
std::optional<std::string_view> after(std::string_view line, std::string_view prefix) {
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    return line.substr(prefix.size());
}

// A whole integer numeral at the front of `text`, advancing past it.
std::optional<long> integer_at(std::string_view& text) {
    const auto digits = scan_unsigned(text);
    // Eighteen digits fit a 64-bit long, whose maximum has nineteen, so stol cannot throw for a
    // number out of range.
    if (!digits || digits->size() > 18) return std::nullopt;
    return std::stol(*digits);
}

// A figure as "%g" prints it, inf and nan included, alone on the rest of the
// line; from_chars reads it the same in every locale.
std::optional<double> figure(std::string_view text) {
    // For a text of blanks alone the search gives npos; min turns that into the text's size, as
    // remove_prefix may not go beyond the end.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    while (!text.empty() && is_white_space(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number followed by other text is refused as a whole, not read up to where it stops.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The words of `text` between blanks, as the log joined them.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The bound includes text.size(), so even an empty text gives one (empty) word, and
    // read_line_into can take words.front() without a check. Two blanks in a row give an empty
    // word between them. For "a b" the starts are 0 and 2, and the next, 4, ends the loop.
    while (start <= text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        words.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

// Line `number` of the log (from 1): the first is the command line.
void read_line_into(RunLog& log, std::string_view line, long number) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::string_view rest;
    constexpr std::string_view snapshots_in = " tussenstanden in ";
    if (number == 1) {
        if (const auto command = after(line, "# ")) {
            std::vector<std::string> words = words_of(*command);
            log.program = words.front();
            log.arguments.assign(words.begin() + 1, words.end());
        }
    } else if (const auto text = after(line, "# begintoestand ")) {
        log.seed = seed_numeral(*text);
    } else if (const auto epochs = after(line, "# ");
               epochs && epochs->size() > 7 && epochs->substr(epochs->size() - 7) == " epochs") {
        // The suffix test required more than the seven characters of " epochs", so something
        // stands before it: "500 epochs" gives 500.
        rest = *epochs;
        log.epochs = integer_at(rest);
    } else if (const auto count = after(line, "# ");
               count && count->find(snapshots_in) != std::string_view::npos) {
        // In "3 tussenstanden in zinne000" the separator is found at 1: the count is read from the
        // text before it, and all that follows it is the directory, blanks included.
        const std::size_t at = count->find(snapshots_in);
        rest = count->substr(0, at);
        log.snapshots = integer_at(rest);
        log.snapshot_directory = std::string(count->substr(at + snapshots_in.size()));
    } else if (const auto sizes = after(line, "Fouten over ")) {
        rest = *sizes;
        log.patterns = integer_at(rest);
        // This matches only because integer_at has moved rest past the first number, leaving "
        // patronen * 24 ..." at its front.
        if (const auto units = after(rest, " patronen * ")) {
            rest = *units;
            log.output_units = integer_at(rest);
        }
    } else if (const auto total = after(line, "  Totaal:")) {
        log.total = figure(*total);
    } else if (const auto mean = after(line, "  Gemiddeld:")) {
        log.mean = figure(*mean);
    } else if (const auto deviation = after(line, "  Standaarddeviatie s(n-1):")) {
        log.deviation = figure(*deviation);
    } else if (const auto above = after(line, "  Aantal groter dan ")) {
        // The tolerance is part of the label itself, so the line is cut at the colon: the limit
        // stands before it, the count after it.
        const std::size_t colon = above->find(':');
        if (colon == std::string_view::npos) return;
        log.tolerance = figure(above->substr(0, colon));
        rest = above->substr(colon + 1);
        log.above = integer_at(rest);
    }
}

}  // namespace

RunLog read_run_log(const std::string& file) {
    RunLog log;
    log.file = file;
    InputFile input = open_input(file);
    std::string line;
    while (input.read_line(line))
        read_line_into(log, line, input.line_number());
    // Decided after the last line, so that a seed stated by the log itself goes before the one on
    // the command line.
    if (!log.seed) {
        if (const auto seed = logged_option(log, 'S')) log.seed = seed_numeral(*seed);
    }
    return log;
}

std::optional<std::string> logged_option(const RunLog& log, char letter) {
    const std::string flag = {'-', letter};
    // The first match decides: "-S 7" gives the next word, "-S7" the rest of the same word, and
    // "-S" as the last word gives nothing.
    for (std::size_t a = 0; a < log.arguments.size(); ++a) {
        const std::string& argument = log.arguments[a];
        if (argument == flag) {
            if (a + 1 < log.arguments.size()) return log.arguments[a + 1];
            return std::nullopt;
        }
        if (argument.size() > 2 && argument.compare(0, 2, flag) == 0) return argument.substr(2);
    }
    return std::nullopt;
}

std::string result_base_of(const std::string& result_file) {
    // A snapshot directory named with a trailing slash is its base all the same.
    std::string_view file = result_file;
    while (file.size() > 1 && file.back() == '/') file.remove_suffix(1);
    // One extension at most is removed, so "a.wt.log" becomes "a.wt"; a name that is nothing but
    // an extension is kept, which avoids an empty base.
    for (const std::string_view extension : {".wt", ".vec", ".log"}) {
        if (file.size() > extension.size() &&
            file.substr(file.size() - extension.size()) == extension)
            return std::string(file.substr(0, file.size() - extension.size()));
    }
    return std::string(file);
}

RunName name_run(const std::string& result_file) {
    const std::string base = result_base_of(result_file);
    return name_run_by_log(base, base + ".log");
}

// The log is an argument of its own because name_snapshot_run passes a file that is not base +
// ".log".
RunName name_run_by_log(const std::string& base, const std::string& log_file) {
    RunName name;
    name.base = base;
    // Asked before reading, since read_run_log treats a log it cannot open as an error, while here
    // its absence is an ordinary answer.
    if (!name_taken(log_file)) {
        name.seed_text = "geen log";
        return name;
    }
    name.seed = read_run_log(log_file).seed;
    name.seed_text = name.seed ? std::to_string(*name.seed) : "onbekend";
    return name;
}

std::string seed_phrase(const RunName& name) {
    // The comparison relies on the exact text name_run_by_log stores; change both together.
    return name.seed_text == "geen log" ? name.seed_text : "begintoestand " + name.seed_text;
}
