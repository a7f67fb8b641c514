/*
 * Reads two kinds of word file, a plain list and a list of words with their categories, line by
 * line with the surrounding blanks removed. Both keep a set of case-folded words to recognise
 * repeats, but return the words as written. A repeat is dropped from a plain list and refused
 * among the categories, where a second line could contradict the first.
 */
#include "analyse/inputs/word_lists.h"

#include <set>

#include "base/cell_text.h"
#include "base/report.h"
#include "base/input_file.h"
#include "data/symbols.h"

namespace {

// `text` without the blanks, tabs and line end around it.
std::string trimmed(const std::string& text, std::size_t from, std::size_t to) {
    const char* const space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space, from);
    // Also covers to == 0, where to - 1 below would wrap around. Past this check a character that
    // is no blank lies before to, so the backward search finds one.
    if (first == std::string::npos || first >= to) return "";
    const std::size_t last = text.find_last_not_of(space, to - 1);
    return text.substr(first, last + 1 - first);
}

}  // namespace

std::vector<std::string> read_word_list(const std::string& file_name) {
    InputFile file(file_name);
    std::vector<std::string> words;
    std::set<std::string> seen;
    std::string line;
    while (file.read_line(line)) {
        const std::string word = trimmed(line, 0, line.size());
        if (!fits_in_cell(word))
            fatal("Ongeldig teken in %s, regel %li", file.name().c_str(), file.line_number());
        // Of "Man" and "MAN" the one met first is kept, in its own spelling.
        if (!word.empty() && seen.insert(folded(word)).second) words.push_back(word);
    }
    return words;
}

CategoryList read_categories(const std::string& file_name) {
    InputFile file(file_name);
    CategoryList list;
    std::set<std::string> seen;
    std::string line;
    while (file.read_line(line)) {
        if (trimmed(line, 0, line.size()).empty()) continue;
        // The first tab separates the fields. Tabs at the end of the line are trimmed off with the
        // category, but one inside it means a third field and is refused; a line without a tab
        // leaves both fields empty and fails the same check.
        const std::size_t tab = line.find('\t');
        const std::string word = tab == std::string::npos ? "" : trimmed(line, 0, tab);
        const std::string category =
            tab == std::string::npos ? "" : trimmed(line, tab + 1, line.size());
        if (word.empty() || category.empty() || category.find('\t') != std::string::npos)
            fatal("Ongeldige regel in %s, regel %li", file.name().c_str(), file.line_number());
        if (!fits_in_cell(word) || !fits_in_cell(category))
            fatal("Ongeldig teken in %s, regel %li", file.name().c_str(), file.line_number());
        // Words match the vectors file's symbols whatever the case of A-Z,
        // so "man" and "MAN" are one word given twice.
        if (!seen.insert(folded(word)).second)
            fatal("Woord %s staat twee keer in %s", word.c_str(), file.name().c_str());
        // The two vectors grow together, so the same index gives a word and its category.
        list.words.push_back(word);
        list.categories.push_back(category);
    }
    return list;
}
