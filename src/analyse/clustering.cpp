/*
 * Runs the cluster job: for each vectors file it selects words, builds a merge tree, prints it
 * with the neighbour list and the cut, and scores the cut against categories if there are any.
 * Clusters are numbered alike throughout: below n a number is a leaf, n + i is the cluster made by
 * merges[i], and a merge comes after the merges of its children. The text and SVG drawings both
 * depend on that order, filling arrays of 2n - 1 entries in one pass. Tables and scores gather
 * over the runs and are put out after the last one.
 */
#include "analyse/clustering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "analyse/cluster_scores.h"
#include "analyse/cluster_tables.h"
#include "analyse/tables.h"
#include "analyse/svg.h"
#include "base/report.h"
#include "data/net_files.h"

namespace {

// Euclidean: (0, 0) and (3, 4) are 5 apart. The loop runs over the length of a, so b must have at
// least as many components.
double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t c = 0; c < a.size(); ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
}

// The first `limit` members of a cluster in leaf order (all when limit < 0),
// found without recursion: a chain of a hundred thousand merges is as deep.
std::vector<long> members(const Dendrogram& tree, long cluster, long limit = -1) {
    const long n = static_cast<long>(tree.names.size());
    // pending is a stack of clusters still to be opened, so the depth of the tree costs heap
    // memory and not call stack.
    std::vector<long> leaves, pending = {cluster};
    // The limit is tested before each pop, so no more than limit leaves come out. Reaching the
    // first leaf may still mean walking down a long chain of left children.
    while (!pending.empty() && (limit < 0 || static_cast<long>(leaves.size()) < limit)) {
        const long c = pending.back();
        pending.pop_back();
        if (c < n) {
            leaves.push_back(c);
        } else {
            // Right goes on first so that left comes off first. With n = 3 and merges (0, 1) and
            // (3, 2), cluster 4 pushes 2 and then 3, 3 pushes 1 and then 0, and the leaves come
            // out as 0, 1, 2.
            pending.push_back(tree.merges[c - n].right);
            pending.push_back(tree.merges[c - n].left);
        }
    }
    return leaves;
}

// A leaf has no entry in merges, so its size of 1 is answered before the subtraction could give a
// negative index.
long cluster_size(const Dendrogram& tree, long cluster) {
    const long n = static_cast<long>(tree.names.size());
    return cluster < n ? 1 : tree.merges[cluster - n].size;
}

// Names at most six members, keeping the merge list readable near the root. From seven members on
// the full size follows: {a b c d e f ... (7)}.
std::string describe(const Dendrogram& tree, long cluster) {
    const std::vector<long> leaves = members(tree, cluster, 6);
    std::string text = "{";
    for (std::size_t m = 0; m < leaves.size(); ++m)
        text += (m ? " " : "") + tree.names[leaves[m]];
    const long size = cluster_size(tree, cluster);
    if (size > 6) text += " ... (" + std::to_string(size) + ")";
    return text + "}";
}

// Colours of the categories: ten that tell apart well, then hues a golden
// angle apart.
std::string category_colour(long category) {
    static const char* const palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                          "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
    // The number must not be negative, as it indexes the palette directly. From 10 on the colour
    // is computed.
    if (category < 10) return palette[category];
    // HSV (s = 0.65, v = 0.75) to RGB: channel n is
    // v - v s max(0, min(k, 4 - k, 1)) with k = (n + hue / 60) mod 6.
    const double hue = std::fmod(category * 137.507764, 360.0), value = 0.75, saturation = 0.65;
    // Category 10 has hue 1375.08 mod 360 = 295.08, so hue / 60 is 4.918. Red, n = 5, has k =
    // 3.918 and gives 181. Green, n = 3, has k = 1.918 and gives 67. Blue, n = 1, has k = 5.918,
    // where 4 - k is negative and counts as 0, and gives 191. The result is #b543bf.
    const auto channel = [&](double n) {
        const double k = std::fmod(n + hue / 60, 6.0);
        const double v = value - value * saturation * std::max(0.0, std::min({k, 4 - k, 1.0}));
        return static_cast<int>(std::lround(v * 255));
    };
    // Room for the #, six hex digits and the closing zero. With this value and saturation a
    // channel stays within 67 to 191, so two digits are enough.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(5), channel(3), channel(1));
    return text;
}

// The words of the axis label naming the linkage.
const char* linkage_phrase(Linkage method) {
    switch (method) {
        case Linkage::average:
            return "gemiddelde koppeling";
        case Linkage::complete:
            return "volledige koppeling";
        case Linkage::single:
            return "enkelvoudige koppeling";
        case Linkage::ward:
            // Ward leaves the switch for the return below it, which also gives the function a
            // value on its last path.
            break;
    }
    return "methode van Ward";
}

// What colours the leaves of a picture: leaf i has category[i], one of
// `names`; both empty for none.
struct LeafCategories {
    // Indexed by leaf number, not by the position a leaf has in the picture.
    std::vector<long> category;
    std::vector<std::string> names;
};

// The tree needs at least one leaf, because the arrays below are sized 2n - 1. Leaves stand at
// distance 0 on the left and the root is at the right edge of the plot.
void write_dendrogram_svg(const Dendrogram& tree, OutputFile& file, const std::string& title,
                          Linkage method, const LeafCategories& categories) {
    const long n = static_cast<long>(tree.names.size());
    const std::vector<long> order = leaf_order(tree);
    std::vector<double> row(2 * n - 1), height(2 * n - 1, 0.0);
    // Turns position to leaf into leaf to position: order 2, 0, 1 gives row[2] = 0, row[0] = 1,
    // row[1] = 2.
    for (long position = 0; position < n; ++position)
        row[order[position]] = position;
    double top = 0;
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        // A cluster's line starts halfway between its children, whose rows are already set because
        // their merges came earlier. Leaves in rows 0 and 1 give 0.5, and joining that with row 2
        // gives 1.25.
        row[n + m] = (row[merge.left] + row[merge.right]) / 2;
        height[n + m] = merge.distance;
        top = std::max(top, merge.distance);
    }
    // When all merges are at distance 0, x() would divide 0 by 0. A top of 1 puts them at the left
    // edge instead.
    if (top <= 0) top = 1;
    const double label_width = 140, plot_width = 440, line = 18, margin = 40;
    // The legend, with categories, right of the tree: a swatch and a name a line.
    std::size_t longest_category = 0;
    for (const std::string& name : categories.names)
        longest_category = std::max(longest_category, name.size());
    const double legend_x = label_width + plot_width + 40;
    // The width is estimated at 7.5 units per byte of the longest name, plus room for the swatch.
    const double legend_width = categories.names.empty() ? 0 : 30 + 7.5 * longest_category;
    // The height counts leaf rows only. The legend fits in them because select_words keeps just
    // the categories that occur, which can't outnumber the words.
    const double width = legend_x + legend_width, total_height = margin + n * line + 50;
    // Distance 0 falls at 140 and top at 580, so half of top is at 360. y() gives the middle of a
    // row, 49 for row 0.
    const auto x = [&](double d) { return label_width + d / top * plot_width; };
    const auto y = [&](double r) { return margin + r * line + line / 2; };
    begin_picture(file, width, total_height, label_width, title);
    for (long leaf = 0; leaf < n; ++leaf) {
        const std::string fill =
            categories.names.empty()
                ? ""
                : " fill=\"" + category_colour(categories.category[leaf]) + "\"";
        file.print(
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" "
            "dominant-baseline=\"middle\"%s>%s</text>\n",
            label_width - 6, y(row[leaf]), fill.c_str(), svg_text(tree.names[leaf]).c_str());
    }
    file.print("<g stroke=\"#1f4e9a\" stroke-width=\"1.5\" fill=\"none\">\n");
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        const double at = x(merge.distance);
        // One bracket per merge: from the end of the left child's line to the merge distance, up
        // or down to the right child's row, and back to where that child's line ends. For a leaf
        // that end is at distance 0.
        file.print("<path d=\"M%.1f %.1f H%.1f V%.1f H%.1f\"/>\n", x(height[merge.left]),
                   y(row[merge.left]), at, y(row[merge.right]), x(height[merge.right]));
    }
    file.print("</g>\n");
    const double axis = margin + n * line + 8;
    file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n", x(0),
               axis, x(top), axis);
    for (double tick : nice_ticks(0, top, 5)) {
        file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n",
                   x(tick), axis, x(tick), axis + 5);
        file.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n", x(tick),
                   axis + 18, tick);
    }
    file.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">afstand (%s)</text>\n",
               x(top / 2), axis + 36, linkage_phrase(method));
    for (std::size_t c = 0; c < categories.names.size(); ++c) {
        // Legend lines use the same y() as the leaves, so they keep the same spacing.
        const double at = y(static_cast<double>(c));
        file.print(
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"10\" height=\"10\" fill=\"%s\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" dominant-baseline=\"middle\" fill=\"%s\">%s</text>\n",
            legend_x, at - 5, category_colour(static_cast<long>(c)).c_str(), legend_x + 16, at,
            category_colour(static_cast<long>(c)).c_str(), svg_text(categories.names[c]).c_str());
    }
    end_picture(file);
}

}  // namespace

// The words come out in the order of the vectors file, whatever the order of the lists. Categories
// are renumbered without gaps, so that a number indexes category_names.
Selection select_words(const AnalyseSettings& settings, const std::string& vectors_file,
                       const std::optional<std::vector<std::string>>& word_list,
                       const std::optional<CategoryList>& categories) {
    const SymbolTable table = load_vector_table(vectors_file);
    const long count = symbol_count(table);
    // A flag per symbol: a word listed twice is still clustered once.
    std::vector<char> chosen(count, 0);
    const auto choose_listed = [&](const std::vector<std::string>& words, const std::string& file) {
        for (const std::string& word : words) {
            const long y = find_symbol(table, word);
            // A negative index means the table lacks the word, and must not get as far as
            // chosen[y].
            if (y < 0)
                fatal("Woord %s uit %s staat niet in %s", word.c_str(), file.c_str(),
                      vectors_file.c_str());
            chosen[y] = 1;
        }
    };
    // The word list takes precedence; the categories then only label the words it chose. With
    // neither, the whole table is taken, less !NILL and !ANY unless reserved_too is set.
    if (word_list) {
        choose_listed(*word_list, *settings.word_list);
    } else if (categories) {
        choose_listed(categories->words, *settings.categories_file);
    } else {
        for (long y = 0; y < count; ++y) {
            const std::string& name = table.names[y];
            chosen[y] = (settings.reserved_too || (name != "!NILL" && name != "!ANY")) ? 1 : 0;
        }
    }
    // The category of every symbol the -K file names, by its first appearance there.
    std::vector<long> category_of(count, -1);
    std::vector<std::string> all_categories;
    if (categories) {
        std::map<std::string, long> number;
        // emplace inserts only a new name, with the map's size before insertion as its number, and
        // otherwise returns the existing entry. The names dier, plant, dier get 0, 1, 0.
        for (std::size_t w = 0; w < categories->words.size(); ++w) {
            const auto found =
                number.emplace(categories->categories[w], static_cast<long>(number.size()));
            if (found.second) all_categories.push_back(categories->categories[w]);
            const long y = find_symbol(table, categories->words[w]);
            // A word absent from the vectors is passed over here. With a word list in charge, the
            // category file may therefore name more words than the vectors hold. If a word appears
            // twice, its last category stands.
            if (y >= 0) category_of[y] = found.first->second;
        }
    }
    Selection words;
    std::vector<long> file_category;  // of each chosen word, as numbered in the file
    for (long y = 0; y < count; ++y) {
        if (!chosen[y]) continue;
        words.names.push_back(table.names[y]);
        // Copies the row, since table is local and its vectors end with this function.
        words.points.emplace_back(table.vectors[y], table.vectors[y] + table.vectors.columns);
        // Categories must cover the whole choice, because the -1 of a word without one would index
        // present below. Without categories the -1 is never used.
        if (categories && category_of[y] < 0)
            fatal("Woord %s heeft geen categorie in %s", table.names[y].c_str(),
                  settings.categories_file->c_str());
        file_category.push_back(category_of[y]);
    }
    if (categories) {
        // Only the categories of the chosen words count, in file order.
        std::vector<long> present(all_categories.size(), -1);
        // First marks the categories in use, after which the marks become their new numbers. If
        // the chosen words have file categories 2, 0, 2 out of three, present goes from 0, -1, 0
        // to 0, -1, 1 and the words get 1, 0, 1. An unused category would otherwise raise the
        // number of clusters the scores ask for.
        for (long c : file_category)
            present[c] = 0;
        for (std::size_t c = 0; c < present.size(); ++c) {
            if (present[c] < 0) continue;
            present[c] = static_cast<long>(words.category_names.size());
            words.category_names.push_back(all_categories[c]);
        }
        for (long c : file_category)
            words.category.push_back(present[c]);
    }
    return words;
}

namespace {

// Lists each word's nearest neighbours (-b of them); returns the nearest of
// each. Of equally near words the first in the list comes first.
std::vector<long> print_neighbours(const AnalyseSettings& settings, const Selection& words) {
    const std::vector<std::string>& names = words.names;
    // A word has at most n - 1 neighbours. k has to be at least 1, since the nearest word is read
    // from others[0] after the partial sort.
    const long k = std::min<long>(settings.neighbours, static_cast<long>(names.size()) - 1);
    std::size_t name_width = 0;
    for (const std::string& name : names)
        name_width = std::max(name_width, name.size());
    std::vector<long> nearest;
    std::printf("\nNaaste buren (afstand):\n");
    std::vector<std::pair<double, std::size_t>> others;
    // Works out the distances of one word at a time, each pair twice over, so that memory grows
    // with the number of words and not with its square.
    for (std::size_t a = 0; a < names.size(); ++a) {
        others.clear();
        for (std::size_t b = 0; b < names.size(); ++b) {
            if (b != a) others.emplace_back(distance(words.points[a], words.points[b]), b);
        }
        // (distance, index) pairs: the first k as a stable sort by distance has them.
        std::partial_sort(others.begin(), others.begin() + k, others.end());
        std::printf("  %-*s", static_cast<int>(name_width), names[a].c_str());
        for (long m = 0; m < k; ++m)
            std::printf("  %s %.4f", names[others[m].second].c_str(), others[m].first);
        std::printf("\n");
        nearest.push_back(static_cast<long>(others[0].second));
    }
    return nearest;
}

// The clusters of a cut, one line each, its words in input order.
void print_cut(const Selection& words, const std::vector<long>& cut, long clusters) {
    std::printf("\nVerdeling in %li clusters:\n", clusters);
    // cut numbers its clusters from 1. Going through all words again for each cluster is what
    // keeps them in input order.
    for (long c = 1; c <= clusters; ++c) {
        std::printf("  %li:", c);
        for (std::size_t w = 0; w < cut.size(); ++w) {
            if (cut[w] != c) continue;
            std::printf(" %s", words.names[w].c_str());
            if (!words.category_names.empty())
                std::printf(" (%s)", words.category_names[words.category[w]].c_str());
        }
        std::printf("\n");
    }
}

// The scores of one run's cut into as many clusters as categories.
struct RunScores {
    double purity = 0;
    double chance_purity = 0;
    double rand_index = 0;  // adjusted; 0 by chance
    double neighbour_share = 0;
    double chance_neighbour_share = 0;
};

void print_scores(const RunScores& score, long categories, const std::string& file) {
    std::printf("\nVergelijking met de %li categorieen uit %s (de boom in %li clusters):\n",
                categories, file.c_str(), categories);
    std::printf("                      score  toeval\n");
    std::printf("  zuiverheid         %.4f  %.4f\n", score.purity, score.chance_purity);
    // The adjustment already takes chance out of the index, so the chance column is a fixed zero.
    std::printf("  aangepaste Rand    %.4f  %.4f\n", score.rand_index, 0.0);
    std::printf("  naaste buur        %.4f  %.4f\n", score.neighbour_share,
                score.chance_neighbour_share);
}

// Each run's scores, then their mean and sample standard deviation.
void print_score_spread(const std::vector<RunScores>& scores) {
    std::printf("\nScores over %zu runs (toeval tussen haakjes):\n", scores.size());
    std::printf("  %-18s  %-17s  %-17s  %s\n", "run", "zuiverheid", "aangepaste Rand",
                "naaste buur");
    // One list per score, as spread_across_runs takes the values of a single figure over the runs.
    std::vector<double> purity, chance, rand_index, share, chance_share;
    for (std::size_t r = 0; r < scores.size(); ++r) {
        const RunScores& s = scores[r];
        std::printf("  %-18zu  %.4f (%.4f)    %.4f (%.4f)    %.4f (%.4f)\n", r + 1, s.purity,
                    s.chance_purity, s.rand_index, 0.0, s.neighbour_share,
                    s.chance_neighbour_share);
        purity.push_back(s.purity);
        chance.push_back(s.chance_purity);
        rand_index.push_back(s.rand_index);
        share.push_back(s.neighbour_share);
        chance_share.push_back(s.chance_neighbour_share);
    }
    // The chance levels get a mean below but no deviation.
    const RunSpread p = spread_across_runs(purity), r = spread_across_runs(rand_index),
                    n = spread_across_runs(share);
    std::printf("  %-18s  %.4f (%.4f)    %.4f (%.4f)    %.4f (%.4f)\n", "gemiddelde", p.mean,
                spread_across_runs(chance).mean, r.mean, 0.0, n.mean,
                spread_across_runs(chance_share).mean);
    // The 13 blanks take the place of the bracketed chance value and the gap after it, which keeps
    // the columns in line.
    std::printf("  %-18s  %.4f             %.4f             %.4f\n", "standaardafwijking",
                p.deviation, r.deviation, n.deviation);
}

}  // namespace

Dendrogram average_linkage(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& points) {
    return build_dendrogram(names, points, Linkage::average);
}

// The root is the last cluster made. Three leaves and two merges give cluster 4, and a lone leaf
// without merges gives 0, the leaf itself. An empty tree would give -1, hence the separate case.
std::vector<long> leaf_order(const Dendrogram& tree) {
    const long n = static_cast<long>(tree.names.size());
    return n == 0 ? std::vector<long>{}
                  : members(tree, n + static_cast<long>(tree.merges.size()) - 1);
}

// Draws on a grid of characters, a row per leaf and 51 columns from 0 to the largest distance,
// then lists the merges. Needs at least one leaf, like the SVG drawing.
std::string dendrogram_text(const Dendrogram& tree) {
    const long n = static_cast<long>(tree.names.size());
    const std::vector<long> order = leaf_order(tree);
    std::size_t name_width = 0;
    for (const std::string& name : tree.names)
        name_width = std::max(name_width, name.size());
    const long columns = 50;
    double top = 0;
    for (const Merge& merge : tree.merges)
        top = std::max(top, merge.distance);
    // The row and column where each cluster's line ends.
    std::vector<long> row(2 * n - 1), column(2 * n - 1, 0);
    for (long position = 0; position < n; ++position)
        row[order[position]] = position;
    std::vector<std::string> grid(n, std::string(columns + 1, ' '));
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        // Scales the distance to columns 0 to 50: 2.5 with a top of 10 is 12.5, which lround takes
        // to 13.
        long at = top > 0 ? std::lround(merge.distance / top * columns) : 0;
        // A merge goes at least one column right of both children, so that nearly equal distances
        // still show as separate joints. If a child ends in column 13 and this merge also rounds
        // to 13, it moves to 14.
        at = std::max({at, column[merge.left] + 1, column[merge.right] + 1});
        // The cap comes last, because the shift can push past the grid. Merges close to the root
        // may then share the last column.
        at = std::min(at, columns);
        for (long child : {merge.left, merge.right}) {
            for (long c = column[child]; c < at; ++c) {
                // Fills blanks only: the line starts in the column of the child's own joint, and
                // that + has to stay.
                if (grid[row[child]][c] == ' ') grid[row[child]][c] = '-';
            }
        }
        const long first = std::min(row[merge.left], row[merge.right]);
        const long last = std::max(row[merge.left], row[merge.right]);
        // Written over whatever is there, with corners at the two children's rows and a bar
        // through the rows between.
        for (long r = first; r <= last; ++r)
            grid[r][at] = (r == first || r == last) ? '+' : '|';
        // The line goes on from the upper child's row, since a midpoint may fall between rows of
        // text and the upper corner is a place where a joint really stands.
        row[n + m] = first;
        column[n + m] = at;
    }
    std::string text;
    for (long position = 0; position < n; ++position) {
        const long leaf = order[position];
        std::string line = tree.names[leaf];
        line.resize(name_width + 1, ' ');
        line += grid[position];
        // Cuts trailing blanks. On a line of blanks only, npos + 1 wraps to 0 and the line becomes
        // empty.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    char scale[80];
    // Puts the 0 under column 0 and, after 49 blanks, the start of the top distance under column
    // 50.
    std::snprintf(scale, sizeof scale, "%*s0%*s%.4f\n", static_cast<int>(name_width + 1), "",
                  static_cast<int>(columns - 1), "", top);
    text += scale;
    text += "\nSamenvoegingen (afstand: groepen):\n";
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        char distance_text[32];
        std::snprintf(distance_text, sizeof distance_text, "%10.4f: ", tree.merges[m].distance);
        text += distance_text + describe(tree, tree.merges[m].left) + " + " +
                describe(tree, tree.merges[m].right) + "\n";
    }
    return text;
}

void run_cluster_job(const AnalyseSettings& settings) {
    const std::size_t runs = settings.vectors_files.size();
    // There is one picture file, and each run would need its own.
    if (settings.picture_file && runs > 1) fatal("Een figuur (-g) hoort bij een enkele -l");
    std::optional<std::vector<std::string>> word_list;
    // The lists are read once, ahead of the loop, so that all runs are measured against the same
    // words and categories.
    if (settings.word_list) word_list = read_word_list(*settings.word_list);
    std::optional<CategoryList> categories;
    if (settings.categories_file) categories = read_categories(*settings.categories_file);

    ClusterTables tables;
    add_header_rows(tables, runs > 1, categories.has_value());
    std::vector<RunScores> scores;
    for (std::size_t run = 0; run < runs; ++run) {
        const std::string& vectors_file = settings.vectors_files[run];
        // Chosen anew for each run, because the symbols are looked up in that run's own vectors.
        const Selection words = select_words(settings, vectors_file, word_list, categories);
        const long n = static_cast<long>(words.names.size());
        // With fewer than two words there is nothing to merge, and print_neighbours would have no
        // nearest word to return.
        if (n < 2) fatal("Te weinig symbolen om te clusteren in %s", vectors_file.c_str());
        if (settings.clusters > n)
            fatal("Meer clusters (-C %li) dan woorden (%li) in %s", settings.clusters, n,
                  vectors_file.c_str());
        check_linkage_size(n, memory_for_linkage());
        const Dendrogram tree = build_dendrogram(words.names, words.points, settings.linkage);
        if (run > 0) std::printf("\n");
        if (settings.linkage == Linkage::average) {
            std::printf("Dendrogram van %li symbolen uit %s:\n\n", n, vectors_file.c_str());
        } else {
            std::printf("Dendrogram van %li symbolen uit %s (%s):\n\n", n, vectors_file.c_str(),
                        linkage_phrase(settings.linkage));
        }
        std::printf("%s", dendrogram_text(tree).c_str());
        const std::vector<long> nearest = print_neighbours(settings, words);

        const long category_count = static_cast<long>(words.category_names.size());
        // A -C number goes first, then the number of categories, then 2. That last cut is not
        // printed and serves only the clusters table.
        const long cut_size = settings.clusters != 0 ? settings.clusters
                              : categories           ? category_count
                                                     : 2;
        const std::vector<long> cut = cut_tree(tree, cut_size);
        if (settings.clusters != 0 || categories) print_cut(words, cut, cut_size);
        if (categories) {
            // The scores have a cut of their own, with as many clusters as categories whatever -C
            // says. With -C 5 and three categories, five clusters are printed and three are
            // scored.
            const std::vector<long> category_cut = cut_tree(tree, category_count);
            RunScores score;
            score.purity = cluster_purity(category_cut, words.category);
            score.chance_purity = chance_purity(category_cut, words.category);
            score.rand_index = adjusted_rand_index(category_cut, words.category);
            score.neighbour_share = same_category_share(nearest, words.category);
            score.chance_neighbour_share = chance_same_category_share(words.category);
            print_scores(score, category_count, *settings.categories_file);
            scores.push_back(score);
        }

        if (settings.table_base) {
            add_linkage_rows(tables, tree, runs > 1 ? static_cast<long>(run) + 1 : 0);
            // Stays empty without categories, which makes add_cluster_rows leave the column out,
            // in step with the header.
            std::vector<std::string> leaf_categories;
            for (long c : words.category)
                leaf_categories.push_back(words.category_names[c]);
            add_cluster_rows(tables, tree, cut, leaf_categories,
                             runs > 1 ? static_cast<long>(run) + 1 : 0);
        }
        if (settings.picture_file) {
            OutputFile file(*settings.picture_file, settings.replace);
            write_dendrogram_svg(tree, file,
                                 settings.title ? *settings.title : "Clusters van " + vectors_file,
                                 settings.linkage, {words.category, words.category_names});
            // Closed before the message, so that the file is reported only once it is finished.
            // The message goes to stderr and stays out of the printed results.
            file.close();
            std::fprintf(stderr, "Figuur bewaard in %s\n", settings.picture_file->c_str());
        }
    }
    // A sample deviation needs two runs or more. Without categories scores is empty and nothing is
    // printed.
    if (scores.size() > 1) print_score_spread(scores);
    // Written after the loop, since each table holds the rows of all runs.
    if (settings.table_base) {
        put_table(settings, "linkage", tables.linkage, false);
        put_table(settings, "clusters", tables.clusters, false);
    }
}
