// The files that choose and label the words of the cluster job: a list of
// words (-W) and a list of words with their categories (-K).
#pragma once

#include <string>
#include <vector>

// Both refuse a word or category that a table cell cannot hold
// (base/cell_text.h): "Ongeldig teken in %s, regel %li".
//
// A -W file: one word a line; blanks and tabs around it are ignored, empty
// lines skipped, a word given twice counts once. Words in file order.
std::vector<std::string> read_word_list(const std::string& file_name);

// A -K file: lines "word<TAB>category" (blanks around either are ignored,
// empty lines skipped). A line without a tab, with an empty word or category,
// or with a second tab: "Ongeldige regel in %s, regel %li". A word given twice,
// the case of A-Z ignored as words are matched: "Woord %s staat twee keer in
// %s".
struct CategoryList {
    std::vector<std::string> words;       // in file order
    std::vector<std::string> categories;  // categories[i]: the category of words[i]
};
CategoryList read_categories(const std::string& file_name);
