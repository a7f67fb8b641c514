// Reading the analyser's command line by its option table (option_table.h),
// refusing what the chosen job cannot do with it; the files the job will
// write, tested before any work; and the usage text.
#include "analyse/jobs/analyse_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/jobs/hidden_job.h"
#include "analyse/jobs/option_table.h"
#include "analyse/outputs/tables.h"
#include "base/cell_text.h"
#include "base/file_batch.h"
#include "base/name_kinds.h"
#include "base/numerals.h"
#include "base/report.h"
#include "run/options.h"

namespace {

// Whether the option of `letter` is among those given.
bool given(const std::string& letters, char letter) {
    return letters.find(letter) != std::string::npos;
}

// The value of the option at argv[position] as its row's kind checks it.
OptionValue value_of(const AnalyseOption& option, int argc, char** argv, int& position) {
    OptionValue value;
    if (option.kind == ValueKind::job || option.kind == ValueKind::flag) return value;
    value.text = option_argument(argc, argv, position);
    const char letter = option.letter;
    const std::string name = std::string("-") + letter;
    switch (option.kind) {
        case ValueKind::job:
        case ValueKind::flag:
        case ValueKind::text:
            break;
        case ValueKind::run_file:
            // The tables name runs by their files, so a name a cell cannot
            // hold is refused (base/cell_text.h).
            if (!fits_in_cell(value.text))
                fatal("Ongeldig teken in de bestandsnaam bij -%c", letter);
            break;
        case ValueKind::count:
            value.count = integer_value(value.text, name.c_str());
            if (value.count < option.least) fatal("Ongeldige waarde voor -%c", letter);
            break;
        case ValueKind::fraction:
            value.fraction = real_value(value.text, name.c_str());
            if (!(value.fraction >= 0.0f && value.fraction < 1.0f))
                fatal("Ongeldige waarde voor -%c", letter);
            break;
        case ValueKind::seed: {
            const auto seed = digits_value(value.text, UINT32_MAX);
            if (!seed) fatal("Ongeldige waarde voor -%c", letter);
            value.seed = static_cast<std::uint32_t>(*seed);
            break;
        }
        case ValueKind::keyword: {
            const std::string keywords = std::string("|") + option.keywords + "|";
            if (std::strchr(value.text, '|') != nullptr ||
                keywords.find(std::string("|") + value.text + "|") == std::string::npos)
                fatal("Ongeldige waarde voor -%c", letter);
            break;
        }
    }
    return value;
}

// The refusals of the form's line in the synopsis: runs given two ways
// (`both`), an option the form cannot do without (`missing`, with the
// letter), and an option of the job that the form does nothing with
// (`outside`, with the letter).
struct FormRefusals {
    const char* both;
    const char* missing;
    const char* outside;
};
FormRefusals refusals_of(Form form) {
    switch (form) {
        case Form::test:
            return {"", "Optie -%c ontbreekt", "Optie -%c vraagt bij -t om -u"};
        case Form::test_snapshots:
            return {"Geef bij -t runs met -w en -l of met -u, niet beide", "Optie -%c ontbreekt",
                    ""};
        case Form::cluster_snapshots:
            return {"Geef bij -c runs met -l of met -u, niet beide",
                    "Optie -u vraagt bij -c om -%c", "Optie -%c hoort niet bij -c met -u"};
        case Form::projection:
            return {"Geef bij -j runs met -l of met -u, niet beide", "Optie -%c ontbreekt", ""};
        case Form::cluster:
        case Form::curve:
        case Form::vectors:
        case Form::runs:
        case Form::hidden:
            break;
    }
    return {"", "Optie -%c ontbreekt", ""};
}

// Refuses what the options given (`letters`) cannot do in the chosen job:
// an option of another job, a title without a picture, then within the
// job's form runs given two ways, a missing option and an option of the job
// the form does nothing with.
void check_options_apply(const AnalyseSettings& settings, const std::string& letters) {
    const char job = job_letter(settings.job);
    unsigned job_forms = 0;
    for (const FormLine& line : form_lines()) {
        if (line.job == settings.job) job_forms |= form_bit(line.form);
    }
    for (const AnalyseOption& option : analyse_options()) {
        if (option.kind != ValueKind::job && given(letters, option.letter) &&
            (option.forms & job_forms) == 0)
            fatal("Optie -%c hoort niet bij -%c", option.letter, job);
    }
    if (settings.title && !settings.picture_file) fatal("Optie -T vraagt om -g");
    if (settings.no_labels && !settings.picture_file) fatal("Optie -N vraagt om -g");

    const Form form = form_of(settings.job, !settings.snapshot_directories.empty());
    const unsigned bit = form_bit(form);
    const FormRefusals refusals = refusals_of(form);
    long either = 0;
    bool has_either = false;
    for (const AnalyseOption& option : analyse_options()) {
        if (!given(letters, option.letter)) continue;
        if (option.gives_runs && (option.forms & bit) == 0) fatal("%s", refusals.both);
        if ((option.either & bit) != 0) ++either;
    }
    for (const AnalyseOption& option : analyse_options()) {
        has_either = has_either || (option.either & bit) != 0;
        if ((option.required & bit) != 0 && !given(letters, option.letter))
            fatal(refusals.missing, option.letter);
    }
    if (has_either && either == 0) fatal("Optie -l of -u ontbreekt");
    if (either > 1) fatal("%s", refusals.both);
    for (const AnalyseOption& option : analyse_options()) {
        if (option.kind != ValueKind::job && given(letters, option.letter) &&
            (option.forms & bit) == 0)
            fatal(refusals.outside, option.letter);
    }
}

}  // namespace

void parse_analyse_options(AnalyseSettings& settings, int argc, char** argv) {
    std::string letters;  // of the options given, jobs aside
    for (int position = 1; position < argc; ++position) {
        const char* argument = argv[position];
        // Words without a dash name result sets, which only -R takes.
        if (argument[0] != '-') {
            if (!fits_in_cell(argument)) fatal("Ongeldig teken in de bestandsnaam bij -R");
            settings.result_sets.emplace_back(argument);
            continue;
        }
        if (argument[1] == 'n') fatal("Optie -n heet nu -b (naaste buren)");
        const AnalyseOption* option =
            argument[1] == '\0' ? nullptr : find_analyse_option(argument[1]);
        if (option == nullptr) fatal("Illegal option '%s'", argument);
        if (option->kind == ValueKind::job) {
            if (settings.job != Job::none && settings.job != option->job)
                fatal("Kies een van -t, -c, -k, -d, -j, -R en -H");
            settings.job = option->job;
            continue;
        }
        letters += option->letter;
        option->store(settings, value_of(*option, argc, argv, position));
    }
    if (settings.job == Job::none) fatal("Kies een van -t, -c, -k, -d, -j, -R en -H");
    if (settings.job != Job::runs && !settings.result_sets.empty()) fatal("Illegal argument");
    check_options_apply(settings, letters);
    // What the table cannot say: how many runs a job takes.
    if (settings.job == Job::test && settings.snapshot_directories.empty() &&
        settings.weights_files.size() != settings.vectors_files.size())
        fatal("Geef bij elke -w een -l");
    if (settings.job == Job::runs && settings.result_sets.empty())
        fatal("Geef de resultaten van de runs");
    if (settings.job == Job::hidden &&
        (settings.weights_files.size() > 1 || settings.vectors_files.size() > 1))
        fatal("Geef bij -H een -w en een -l");
    const std::vector<long>& slots = settings.hidden_slots;
    for (auto slot = slots.begin(); slot != slots.end(); ++slot) {
        if (std::find(slots.begin(), slot, *slot) != slot)
            fatal("Slot %li staat twee keer bij -U", *slot);
    }
    // -P and -S set the permutation tests, which -c runs on the category
    // scores (-K) and on the agreement of runs (more than one -l) only.
    if (settings.job == Job::cluster && settings.snapshot_directories.empty() &&
        !settings.categories_file && settings.vectors_files.size() < 2) {
        for (const char letter : {'P', 'S'}) {
            if (given(letters, letter))
                fatal("Optie -%c vraagt bij -c om -K of meer runs", letter);
        }
    }
}

std::vector<std::string> files_to_write(const AnalyseSettings& settings) {
    std::vector<std::string> files;
    if (settings.picture_file) {
        if (settings.job == Job::cluster && settings.vectors_files.size() > 1 &&
            settings.snapshot_directories.empty()) {
            for (const std::string& vectors_file : settings.vectors_files)
                files.push_back(run_picture_name(*settings.picture_file, vectors_file));
        } else {
            files.push_back(*settings.picture_file);
        }
    }
    if (!settings.table_base) return files;
    if (settings.job == Job::hidden)
        return hidden_job_files(*settings.table_base, settings.hidden_slots);
    std::vector<const char*> tables;
    switch (settings.job) {
        case Job::test:
            tables = {"slots", "woorden", "runs"};
            if (!settings.snapshot_directories.empty()) tables = {"tussenstanden"};
            if (settings.categories_file) tables.push_back("categorieen");
            break;
        case Job::cluster:
            tables = {"linkage", "clusters", "neighbours", "scores"};
            if (!settings.snapshot_directories.empty()) {
                tables = {"tussenstanden"};
                break;
            }
            if (settings.vectors_files.size() > 1) tables.push_back("overeenstemming");
            break;
        case Job::curve:
            tables = {"curve"};
            break;
        case Job::vectors:
            tables = {"vectoren"};
            break;
        case Job::projection:
            tables = {"projectie", "assen"};
            break;
        case Job::runs:
            tables = {"runs"};
            break;
        case Job::hidden:
        case Job::none:
            break;
    }
    for (const char* table : tables)
        files.push_back(table_file_name(*settings.table_base, table));
    return files;
}

std::string run_picture_name(const std::string& picture_file, const std::string& vectors_file) {
    std::string run = result_base_of(vectors_file);
    run.erase(0, run.rfind('/') + 1);
    const std::string extension = ".svg";
    const bool has_extension = picture_file.size() > extension.size() &&
                               picture_file.compare(picture_file.size() - extension.size(),
                                                    extension.size(), extension) == 0;
    return has_extension ? picture_file.substr(0, picture_file.size() - extension.size()) + "-" +
                               run + extension
                         : picture_file + "-" + run;
}

void check_files_free(const AnalyseSettings& settings) {
    const std::vector<std::string> files = files_to_write(settings);
    // One job's files are one set: no two of them may be one file. The
    // pictures of several runs come first; two of them that would be one
    // file are two runs of one name.
    const std::size_t run_pictures =
        settings.job == Job::cluster && settings.picture_file && settings.vectors_files.size() > 1
            ? settings.vectors_files.size()
            : 0;
    for (std::size_t n = 1; n < files.size(); ++n) {
        for (std::size_t m = 0; m < n; ++m) {
            if (!same_directory_entry(files[m], files[n])) continue;
            if (n < run_pictures) fatal("Twee runs zouden in figuur %s komen", files[n].c_str());
            fatal("Bestand %s is twee keer opgegeven", files[n].c_str());
        }
    }
    for (const std::string& name : files) {
        // A device or FIFO is written into and a directory refused, with or
        // without -f; only a file is ever replaced.
        const NameKind kind = name_kind(name);
        if (kind == NameKind::directory) cannot_write(name, EISDIR);
        if (kind == NameKind::file && !settings.replace)
            fatal("Bestand %s bestaat al (-f vervangt het)", name.c_str());
    }
}

namespace {

// The name of a value in the usage text.
const char* usage_value(ValueKind kind) {
    switch (kind) {
        case ValueKind::job:
        case ValueKind::flag:
            return "";
        case ValueKind::count:
        case ValueKind::seed:
            return "int";
        case ValueKind::fraction:
            return "float";
        case ValueKind::text:
        case ValueKind::run_file:
        case ValueKind::keyword:
            break;
    }
    return "string";
}

// A form's line of the synopsis without the program name: the job, its
// options and its operand, going on after two tabs on the next line where
// it would grow past `width` characters.
std::string usage_line(const FormLine& line) {
    constexpr std::size_t width = 71;
    std::vector<std::string> words = {std::string("-") + job_letter(line.job)};
    bool in_choice = false;
    for (const SynopsisEntry& entry : synopsis_of(line.form)) {
        const bool optional = entry.use == SynopsisEntry::optional;
        std::string word = optional                                          ? "["
                           : entry.use == SynopsisEntry::either && in_choice ? "| "
                                                                             : "";
        word += '-';
        word += entry.option->letter;
        const char* value = usage_value(entry.option->kind);
        if (*value != '\0') word.append(" ").append(value);
        if (optional) word += ']';
        in_choice = entry.use == SynopsisEntry::either;
        words.push_back(word);
    }
    if (*line.operand != '\0') words.emplace_back(line.operand);
    std::string text = words.front();
    std::size_t line_start = 0;
    for (std::size_t w = 1; w < words.size(); ++w) {
        if (text.size() - line_start + 1 + words[w].size() > width) {
            text += "\n\t\t";
            line_start = text.size();
        } else {
            text += " ";
        }
        text += words[w];
    }
    return text;
}

}  // namespace

std::string analyse_usage(const std::string& program) {
    std::string text =
        "\n"
        "symprop-analyse: wat een netwerk van symprop geleerd heeft\n"
        "\n"
        "Test een getraind netwerk, clustert de geleerde vectoren, tekent de leercurve,\n"
        "zet de vectoren of de runs van een studie in een tabel of projecteert de\n"
        "vectoren op twee dimensies\n"
        "\n";
    const char* lead = "Syntax:\t";
    for (const FormLine& line : form_lines()) {
        text += lead + program + " " + usage_line(line) + "\n";
        lead = "\t";
    }
    text += "\n";
    for (const AnalyseOption& option : analyse_options())
        text += std::string("-") + option.letter + " : " + option.usage + "\n";
    return text;
}

void print_analyse_usage() {
    std::fputs(analyse_usage(program_name()).c_str(), stderr);
}
