/*
 * Marks the wanted symbols of one vectors file in a flag per symbol, then walks the table once to
 * gather names, vectors and category numbers in table order. choose_words runs once per job;
 * select_words takes its result for each vectors file, since the same word can sit at another row
 * in each table. Categories are numbered twice: first over the whole -K file, then over those the
 * chosen words have, so that category_names has no unused entries. scored_words then reads the -1
 * marks this leaves.
 */
#include "analyse/inputs/word_selection.h"

#include <map>

#include "base/report.h"
#include "data/net_files.h"

WordChoice choose_words(const std::optional<std::string>& list_file, bool reserved_too) {
    WordChoice choice;
    if (list_file) {
        choice.listed = read_word_list(*list_file);
        choice.list_file = *list_file;
    }
    choice.reserved_too = reserved_too;
    return choice;
}

Selection select_words(const WordChoice& choice, const std::string& vectors_file,
                       const std::optional<CategoryList>& categories) {
    const SymbolTable table = load_vector_table(vectors_file);
    const long count = symbol_count(table);
    std::vector<char> chosen(count, 0);
    const auto choose_listed = [&](const std::vector<std::string>& words, const std::string& file) {
        for (const std::string& word : words) {
            const long y = find_symbol(table, word);
            // Relies on fatal not returning: a y of -1 would otherwise index `chosen` below.
            if (y < 0)
                fatal("Woord %s uit %s staat niet in %s", word.c_str(), file.c_str(),
                      vectors_file.c_str());
            chosen[y] = 1;
        }
    };
    if (choice.listed) {
        // A word list overrules the reserved-word rule: !NILL in a -W file is chosen even without
        // -a.
        choose_listed(*choice.listed, choice.list_file);
    } else {
        for (long y = 0; y < count; ++y) {
            const std::string& name = table.names[y];
            chosen[y] = (choice.reserved_too || (name != "!NILL" && name != "!ANY")) ? 1 : 0;
        }
    }
    // The category of every symbol the -K file names, by its first appearance there.
    std::vector<long> category_of(count, -1);
    std::vector<std::string> all_categories;
    if (categories) {
        std::map<std::string, long> number;
        for (std::size_t w = 0; w < categories->words.size(); ++w) {
            // emplace leaves a known category as it is, and number.size() is read before the
            // insertion. So dier, plant, dier get 0, 1, 0, and all_categories[number] gives the
            // name back.
            const auto found =
                number.emplace(categories->categories[w], static_cast<long>(number.size()));
            if (found.second) all_categories.push_back(categories->categories[w]);
            const long y = find_symbol(table, categories->words[w]);
            if (y >= 0) category_of[y] = found.first->second;
        }
    }
    Selection words;
    std::vector<long> file_category;  // of each chosen word, as numbered in the file
    for (long y = 0; y < count; ++y) {
        if (!chosen[y]) continue;
        words.names.push_back(table.names[y]);
        // Copies the row's values, because `table` is gone when the function returns.
        words.points.emplace_back(table.vectors[y], table.vectors[y] + table.vectors.columns);
        file_category.push_back(category_of[y]);
    }
    if (categories) {
        // Only the categories of the chosen words count, in file order.
        std::vector<long> present(all_categories.size(), -1);
        for (long c : file_category) {
            if (c >= 0) present[c] = 0;
        }
        for (std::size_t c = 0; c < present.size(); ++c) {
            if (present[c] < 0) continue;
            // Closes the gaps in the numbering: with file categories 0, 1, 2 of which the chosen
            // words have 0 and 2, `present` becomes 0, -1, 1.
            present[c] = static_cast<long>(words.category_names.size());
            words.category_names.push_back(all_categories[c]);
        }
        for (long c : file_category)
            words.category.push_back(c >= 0 ? present[c] : -1);
    }
    return words;
}

std::vector<long> scored_words(const Selection& words) {
    std::vector<long> scored;
    // Without -K `category` is empty, though `names` is not, so the result is empty too.
    for (std::size_t w = 0; w < words.category.size(); ++w) {
        if (words.category[w] >= 0) scored.push_back(static_cast<long>(w));
    }
    return scored;
}
