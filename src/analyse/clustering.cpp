#include "analyse/clustering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "analyse/svg.h"
#include "data/net_files.h"
#include "base/report.h"

namespace {

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t c = 0; c < a.size(); ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
}

// The members of a cluster, in leaf order.
std::vector<long> members(const Dendrogram& tree, long cluster) {
    const long n = static_cast<long>(tree.names.size());
    if (cluster < n) return {cluster};
    std::vector<long> all = members(tree, tree.merges[cluster - n].left);
    const std::vector<long> right = members(tree, tree.merges[cluster - n].right);
    all.insert(all.end(), right.begin(), right.end());
    return all;
}

std::string describe(const Dendrogram& tree, long cluster) {
    const std::vector<long> leaves = members(tree, cluster);
    std::string text = "{";
    for (std::size_t m = 0; m < leaves.size() && m < 6; ++m)
        text += (m ? " " : "") + tree.names[leaves[m]];
    if (leaves.size() > 6) text += " ... (" + std::to_string(leaves.size()) + ")";
    return text + "}";
}

void write_dendrogram_svg(const Dendrogram& tree, OutputFile& file, const std::string& title) {
    const long n = static_cast<long>(tree.names.size());
    const std::vector<long> order = leaf_order(tree);
    std::vector<double> row(2 * n - 1), height(2 * n - 1, 0.0);
    for (long position = 0; position < n; ++position)
        row[order[position]] = position;
    double top = 0;
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        row[n + m] = (row[merge.left] + row[merge.right]) / 2;
        height[n + m] = merge.distance;
        top = std::max(top, merge.distance);
    }
    if (top <= 0) top = 1;
    const double label_width = 140, plot_width = 440, line = 18, margin = 40;
    const double width = label_width + plot_width + 40, total_height = margin + n * line + 50;
    const auto x = [&](double d) { return label_width + d / top * plot_width; };
    const auto y = [&](double r) { return margin + r * line + line / 2; };
    begin_picture(file, width, total_height, label_width, title);
    for (long leaf = 0; leaf < n; ++leaf) {
        file.print(
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" "
            "dominant-baseline=\"middle\">%s</text>\n",
            label_width - 6, y(row[leaf]), svg_text(tree.names[leaf]).c_str());
    }
    file.print("<g stroke=\"#1f4e9a\" stroke-width=\"1.5\" fill=\"none\">\n");
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        const double at = x(merge.distance);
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
    file.print(
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">afstand (gemiddelde "
        "koppeling)</text>\n",
        x(top / 2), axis + 36);
    end_picture(file);
}

}  // namespace

Dendrogram average_linkage(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& points) {
    const long n = static_cast<long>(names.size());
    Dendrogram tree;
    tree.names = names;
    // between[a][b]: mean distance of the active clusters in slots a and b.
    std::vector<std::vector<double>> between(n, std::vector<double>(n, 0.0));
    for (long a = 0; a < n; ++a)
        for (long b = 0; b < n; ++b)
            between[a][b] = distance(points[a], points[b]);
    std::vector<long> cluster(n), size(n, 1);  // slot -> cluster number and its size
    std::vector<bool> active(n, true);
    for (long a = 0; a < n; ++a)
        cluster[a] = a;
    for (long step = 0; step + 1 < n; ++step) {
        long best_a = -1, best_b = -1;
        for (long a = 0; a < n; ++a) {
            if (!active[a]) continue;
            for (long b = a + 1; b < n; ++b) {
                if (active[b] && (best_a < 0 || between[a][b] < between[best_a][best_b])) {
                    best_a = a;
                    best_b = b;
                }
            }
        }
        tree.merges.push_back({cluster[best_a], cluster[best_b], between[best_a][best_b]});
        // The merged cluster takes slot best_a.
        for (long k = 0; k < n; ++k) {
            if (!active[k] || k == best_a || k == best_b) continue;
            const double mean =
                (size[best_a] * between[k][best_a] + size[best_b] * between[k][best_b]) /
                (size[best_a] + size[best_b]);
            between[k][best_a] = between[best_a][k] = mean;
        }
        size[best_a] += size[best_b];
        active[best_b] = false;
        cluster[best_a] = n + step;
    }
    return tree;
}

std::vector<long> leaf_order(const Dendrogram& tree) {
    const long n = static_cast<long>(tree.names.size());
    return n == 0 ? std::vector<long>{}
                  : members(tree, n + static_cast<long>(tree.merges.size()) - 1);
}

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
        long at = top > 0 ? std::lround(merge.distance / top * columns) : 0;
        at = std::max({at, column[merge.left] + 1, column[merge.right] + 1});
        at = std::min(at, columns);
        for (long child : {merge.left, merge.right}) {
            for (long c = column[child]; c < at; ++c) {
                if (grid[row[child]][c] == ' ') grid[row[child]][c] = '-';
            }
        }
        const long first = std::min(row[merge.left], row[merge.right]);
        const long last = std::max(row[merge.left], row[merge.right]);
        for (long r = first; r <= last; ++r)
            grid[r][at] = (r == first || r == last) ? '+' : '|';
        row[n + m] = first;
        column[n + m] = at;
    }
    std::string text;
    for (long position = 0; position < n; ++position) {
        const long leaf = order[position];
        std::string line = tree.names[leaf];
        line.resize(name_width + 1, ' ');
        line += grid[position];
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    char scale[80];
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
    const SymbolTable table = load_vector_table(settings.vectors_files.front());
    std::vector<std::string> names;
    std::vector<std::vector<double>> points;
    for (long y = 0; y < symbol_count(table); ++y) {
        const std::string& name = table.names[y];
        if (!settings.reserved_too && (name == "!NILL" || name == "!ANY")) continue;
        names.push_back(name);
        points.emplace_back(table.vectors[y], table.vectors[y] + table.vectors.columns);
    }
    if (names.size() < 2)
        fatal("Te weinig symbolen om te clusteren in %s", settings.vectors_files.front().c_str());
    const Dendrogram tree = average_linkage(names, points);
    std::printf("Dendrogram van %zu symbolen uit %s:\n\n%s", names.size(),
                settings.vectors_files.front().c_str(), dendrogram_text(tree).c_str());

    const long k = std::min<long>(settings.neighbours, static_cast<long>(names.size()) - 1);
    std::size_t name_width = 0;
    for (const std::string& name : names)
        name_width = std::max(name_width, name.size());
    std::printf("\nNaaste buren (afstand):\n");
    for (std::size_t a = 0; a < names.size(); ++a) {
        std::vector<std::pair<double, std::size_t>> others;
        for (std::size_t b = 0; b < names.size(); ++b) {
            if (b != a) others.emplace_back(distance(points[a], points[b]), b);
        }
        std::stable_sort(others.begin(), others.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::printf("  %-*s", static_cast<int>(name_width), names[a].c_str());
        for (long m = 0; m < k; ++m)
            std::printf("  %s %.4f", names[others[m].second].c_str(), others[m].first);
        std::printf("\n");
    }

    if (settings.picture_file) {
        OutputFile file = create_picture(*settings.picture_file, settings.replace);
        write_dendrogram_svg(tree, file, "Clusters van " + settings.vectors_files.front());
        file.close();
        std::printf("\nFiguur bewaard in %s\n", settings.picture_file->c_str());
    }
}
