// The analyser's option table: every form of the command line against every
// option, and the manual page's synopsis against the table.
#include "analyse/jobs/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture.h"

namespace {

// A value each option takes.
const std::map<char, std::vector<std::string>> values = {
    {'p', {"x.pat"}}, {'w', {"x.wt"}},    {'l', {"x.vec"}}, {'u', {"d"}},     {'q', {"0.1"}},
    {'Y', {"mds"}},   {'a', {}},          {'b', {"2"}},     {'M', {"ward"}},  {'W', {"w.txt"}},
    {'K', {"k.cat"}}, {'C', {"2"}},       {'P', {"9"}},     {'S', {"5"}},     {'U', {"1"}},
    {'Q', {"n.txt"}}, {'i', {"run.txt"}}, {'g', {"x.svg"}}, {'T', {"titel"}}, {'L', {}},
    {'o', {"t"}},     {'f', {}},        {'N', {}},
};

// The report of parsing `arguments`, "" when they are taken.
std::string refusal(const std::vector<std::string>& arguments) {
    const Outcome outcome = run_captured([&] {
        std::vector<std::string> words = {"symprop-analyse"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // The pointers lead into the strings of words, so they are taken after the last insertion:
        // growing the vector later could move the strings and leave argv dangling.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        AnalyseSettings settings;
        parse_analyse_options(settings, static_cast<int>(argv.size()), argv.data());
    });
    if (outcome.status == 0) return "";
    const std::string lead = "\nError symprop: ";
    // Strips the lead and the last two characters, the newlines that close a report: "\nError
    // symprop: Optie -T vraagt om -g\n\n" becomes "Optie -T vraagt om -g". Output without the lead
    // comes back whole, so an unexpected failure shows up in the comparison.
    return outcome.err.substr(0, lead.size()) == lead
               ? outcome.err.substr(lead.size(), outcome.err.size() - lead.size() - 2)
               : outcome.err;
}

}  // namespace

// Adds one option at a time to the smallest command line of a form and compares the report. The
// loop runs over the analyser's own table, so an option added there is tried against these forms
// too.
TEST(OptionTable, EveryFormTakesItsOwnOptionsAndRefusesEveryOther) {
    // Each form of the command line: the least it is given, the options it
    // takes besides, and what it says of those it refuses that belong to
    // its job's other form (the others "hoort niet bij" the job).
    const struct {
        std::vector<std::string> base;
        const char* takes;
        std::map<char, std::string> of_the_other_form;
    } forms[] = {
        {{"-t", "-p", "x.pat", "-w", "x.wt", "-l", "x.vec"},
         "qKof",
         {{'u', "Geef bij -t runs met -w en -l of met -u, niet beide"},
          {'g', "Optie -g vraagt bij -t om -u"},
          {'T', "Optie -T vraagt om -g"}}},
        {{"-t", "-p", "x.pat", "-u", "d"},
         "qKgTof",
         {{'w', "Geef bij -t runs met -w en -l of met -u, niet beide"},
          {'l', "Geef bij -t runs met -w en -l of met -u, niet beide"}}},
        {{"-c", "-l", "x.vec"},
         "abMWKCgTof",
         {{'u', "Geef bij -c runs met -l of met -u, niet beide"},
          {'P', "Optie -P vraagt bij -c om -K of meer runs"},
          {'S', "Optie -S vraagt bij -c om -K of meer runs"}}},
        // The permutation tests: of the category scores, of the agreement of runs.
        {{"-c", "-l", "x.vec", "-K", "k.cat"},
         "abMWCPSgTof",
         {{'u', "Geef bij -c runs met -l of met -u, niet beide"}}},
        {{"-c", "-l", "x.vec", "-l", "y.vec"},
         "abMWKCPSgTof",
         {{'u', "Geef bij -c runs met -l of met -u, niet beide"}}},
        {{"-c", "-u", "d", "-K", "k.cat"},
         "aMWPSgTof",
         {{'l', "Geef bij -c runs met -l of met -u, niet beide"},
          {'b', "Optie -b hoort niet bij -c met -u"},
          {'C', "Optie -C hoort niet bij -c met -u"}}},
        {{"-k", "-i", "run.txt"}, "gTLof", {}},
        {{"-d", "-l", "x.vec"}, "of", {}},
        {{"-j", "-l", "x.vec"},
         "YaWKgTNof",
         {{'u', "Geef bij -j runs met -l of met -u, niet beide"}}},
        {{"-j", "-u", "d"},
         "YaWKgTNof",
         {{'l', "Geef bij -j runs met -l of met -u, niet beide"}}},
        {{"-R", "r.log"}, "iof", {}},
        {{"-H", "-p", "x.pat", "-w", "x.wt", "-l", "x.vec", "-o", "h"}, "UQf", {}},
    };
    for (const auto& form : forms) {
        // The base must pass by itself; otherwise a refusal further on could come from the base
        // and not from the added option.
        ASSERT_EQ("", refusal(form.base)) << form.base[0];
        // The options of the least are taken with it.
        std::string least;
        // Starts at 1 to leave out the job's own letter. For -t -p x.pat -w x.wt -l x.vec this
        // collects "pwl".
        for (std::size_t a = 1; a < form.base.size(); ++a) {
            if (form.base[a][0] == '-') least += form.base[a][1];
        }
        for (const AnalyseOption& option : analyse_options()) {
            if (option.kind == ValueKind::job) continue;
            const char letter = option.letter;
            if (least.find(letter) != std::string::npos) continue;
            std::vector<std::string> arguments = form.base;
            // -T and -N are tried together with -g where the form takes it, so that a missing -g
            // is not what gets them refused. Elsewhere -g stays out, as it would be refused
            // itself.
            if ((letter == 'T' || letter == 'N') &&
                std::string(form.takes).find('g') != std::string::npos)
                arguments.insert(arguments.end(), {"-g", "x.svg"});
            arguments.push_back(std::string("-") + letter);
            // at() throws for a letter that values lacks, so a new option in the table needs an
            // entry there as well.
            const std::vector<std::string>& value = values.at(letter);
            arguments.insert(arguments.end(), value.begin(), value.end());
            const auto other = form.of_the_other_form.find(letter);
            // What the form takes is asked first, then its special messages, then the default: -d
            // with -q gives "Optie -q hoort niet bij -d".
            const std::string expected =
                std::string(form.takes).find(letter) != std::string::npos ? ""
                : other != form.of_the_other_form.end()
                    ? other->second
                    : std::string("Optie -") + letter + " hoort niet bij " + form.base[0];
            EXPECT_EQ(expected, refusal(arguments))
                << form.base[0] << " " << form.base[1] << " with -" << letter;
        }
    }
}

namespace {

// The synopsis of the manual page as the table gives it, in the manual's
// markup: options in bold, their values in italics, a repeatable one
// followed by "...", a choice between parentheses.
std::string man_synopsis() {
    std::string text;
    bool first = true;
    for (const FormLine& line : form_lines()) {
        if (!first) text += ".br\n";
        first = false;
        text += std::string(".B symprop-analyse \\-") + job_letter(line.job) + "\n";
        const std::vector<SynopsisEntry> entries = synopsis_of(line.form);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const SynopsisEntry& entry = entries[e];
            const std::string option = std::string("\\-") + entry.option->letter;
            const std::string value = entry.option->man_value;
            const bool keywords = value.find('|') != std::string::npos;
            // Sets the value and closes it with `after`. A value with a bar is a choice of
            // keywords: the spaces make the bar an argument of its own, so that .BR sets the words
            // bold and the bar roman. "a|b" with " ]" gives ".BR a | b ]". Only the first bar is
            // spaced out.
            const auto value_line = [&](const std::string& after) {
                if (keywords) {
                    std::string words = value;
                    words.replace(words.find('|'), 1, " | ");
                    return ".BR " + words + after;
                }
                return ".IR " + value + after;
            };
            switch (entry.use) {
                case SynopsisEntry::required:
                    text += ".B " + option + "\n";
                    if (!value.empty()) text += ".I " + value + "\n";
                    // A repeatable required option is written once plain and once more in
                    // brackets, since only the first is needed. The quotes keep " ...]" one macro
                    // argument with its leading space.
                    if (entry.repeats)
                        text += ".RB [ " + option + "\n" + value_line(" \" ...]\"") + "\n";
                    break;
                case SynopsisEntry::either: {
                    // Neighbouring `either` entries form one choice, found by looking at the entry
                    // on each side; the index tests come first so that nothing outside the vector
                    // is read. For -l and then -u, -l opens with "(" and ends in " |", and -u ends
                    // in ")".
                    const bool opens = e == 0 || entries[e - 1].use != SynopsisEntry::either;
                    const bool closes =
                        e + 1 == entries.size() || entries[e + 1].use != SynopsisEntry::either;
                    text += (opens ? ".RB ( " : ".B ") + option + "\n";
                    text += value_line(std::string(" \"") + (entry.repeats ? " ..." : "") +
                                       (closes ? ")" : " |") + "\"") +
                            "\n";
                    break;
                }
                case SynopsisEntry::optional:
                    // Without a value the closing bracket fits on the option's line; otherwise it
                    // has to follow the value on the next.
                    if (value.empty()) {
                        text += ".RB [ " + option + " ]\n";
                        break;
                    }
                    text += ".RB [ " + option + "\n" +
                            (entry.repeats ? value_line(" \" ...]\"") : value_line(" ]")) + "\n";
                    break;
            }
        }
        // An empty operand adds no line, so the form ends with its last option.
        if (*line.man_operand != '\0')
            text += std::string(".IR ") + line.man_operand + " \" ...\"\n";
    }
    return text;
}

}  // namespace

TEST(OptionTable, TheManualPagesSynopsisIsTheTables) {
    std::ifstream page(MAN_PAGE);
    ASSERT_TRUE(page.good()) << MAN_PAGE;
    std::stringstream whole;
    whole << page.rdbuf();
    const std::string text = whole.str();
    const std::string opening = ".SH SYNOPSIS\n";
    const std::size_t start = text.find(opening);
    const std::size_t end = text.find(".SH DESCRIPTION\n");
    // Both positions must be real before the subtraction below, where npos would wrap around.
    ASSERT_NE(std::string::npos, start);
    ASSERT_NE(std::string::npos, end);
    // Compares the exact text between the two headings, so a stray blank line in the page fails
    // too. With the headings at 100 and 400, the 13 characters of the first are skipped and 287
    // are compared.
    EXPECT_EQ(man_synopsis(), text.substr(start + opening.size(), end - start - opening.size()));
}
