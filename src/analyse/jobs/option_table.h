// The analyser's options as one table: each option a row with its letter, the
// kind and range of its value, the forms of the command line it belongs to
// and its line in the usage text. The parsing and its refusals
// (analyse_options.cpp), the usage text and the synopsis all come from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyse/jobs/analyse_options.h"

// The forms of the command line, a line of the synopsis each: a job, and for
// -t and -c whether the runs come from snapshot directories (-u) or not.
enum class Form {
    test,
    test_snapshots,
    cluster,
    cluster_snapshots,
    curve,
    vectors,
    projection,
    runs,
    hidden,
};
constexpr unsigned form_bit(Form form) {
    return 1u << static_cast<unsigned>(form);
}

// What an option's value is, and how it is checked.
enum class ValueKind {
    job,       // no value: chooses the job
    flag,      // no value
    text,      // any text: a file name, a title
    run_file,  // the file or directory of a run: a name a table cell can hold
    count,     // a whole number from `least` to 32767
    fraction,  // a real number from 0 up to (not including) 1
    seed,      // digits only, 0 to 4294967295
    keyword,   // one of `keywords`
};

// A value as its kind gives it to the row's store.
struct OptionValue {
    const char* text = nullptr;
    long count = 0;
    float fraction = 0;
    std::uint32_t seed = 0;
};

struct AnalyseOption {
    char letter;
    ValueKind kind;
    long least;             // of a count
    const char* keywords;   // of a keyword: the words allowed, between '|'
    unsigned forms;         // form_bit()s of the forms it belongs to
    unsigned required;      // of the forms that cannot do without it
    unsigned either;        // of the forms that take it or another of these
    unsigned repeats;       // of the forms that take it more than once (a run each)
    bool gives_runs;        // names runs: another form's runs instead of these
    const char* man_value;  // the name of its value in the manual page
    const char* usage;      // its line in the usage text, after "-x : "
    void (*store)(AnalyseSettings& settings, const OptionValue& value);
    Job job;  // of a job's letter
};

// Every option, in the order of the usage text.
const std::vector<AnalyseOption>& analyse_options();

// The row of `letter`, or nullptr.
const AnalyseOption* find_analyse_option(char letter);

// A form's job, and the words that end its synopsis line.
struct FormLine {
    Form form;
    Job job;
    const char* operand;      // in the usage text, or ""
    const char* man_operand;  // in the manual page, or ""
};
const std::vector<FormLine>& form_lines();

// One entry of a form's synopsis: an option given as it must be (required),
// one of a choice (either), or as it may be (optional), in that order, each
// group in the order of the table.
struct SynopsisEntry {
    enum Use { required, either, optional };
    const AnalyseOption* option;
    Use use;
    bool repeats;
};
std::vector<SynopsisEntry> synopsis_of(Form form);

// The form a job's options name: for -t and -c, with -u or without.
Form form_of(Job job, bool snapshots);

// The letter of a job's option.
char job_letter(Job job);
