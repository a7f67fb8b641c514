// Which words the cluster job clusters in one run, with their vectors and
// categories.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/word_lists.h"

// The words one run clusters, their vectors and, with -K, their categories.
struct Selection {
    std::vector<std::string> names;
    std::vector<std::vector<double>> points;
    // With -K, category[i]: the category of names[i], an index into
    // category_names (which holds the categories these words have, in the
    // order of the -K file), or -1 for a word the file gives none.
    std::vector<long> category;
    std::vector<std::string> category_names;
};

// What chooses the words of every run: the words of a -W file, read once,
// else all but the reserved ones unless -a.
struct WordChoice {
    std::optional<std::vector<std::string>> listed;  // the -W file's words
    std::string list_file;                           // its name, for the reports
    bool reserved_too = false;                       // -a
};

// Reads the -W file `list_file` when there is one.
WordChoice choose_words(const std::optional<std::string>& list_file, bool reserved_too);

// The words of the vectors file that `choice` takes, in the order of the
// vectors file. -K gives categories to those it names; its lines for other
// words are passed over.
Selection select_words(const WordChoice& choice, const std::string& vectors_file,
                       const std::optional<CategoryList>& categories);

// The words of a selection that have a category, by their index.
std::vector<long> scored_words(const Selection& words);
