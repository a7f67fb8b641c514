/*
 * Draws a cluster tree as SVG by first giving each cluster a place and then drawing from those
 * places. Leaves take rows in the order of leaf_order and height 0; merge m becomes cluster n + m,
 * halfway between its children's rows and at its own distance. The lambdas x and y turn heights
 * and rows into picture coordinates, and the names, tree, cut and axis share them, so that they
 * line up. Everything is drawn between begin_picture and end_picture.
 */
#include "analyse/outputs/dendrogram_svg.h"

#include <algorithm>
#include <cstdio>

#include "analyse/measures/dendrogram.h"
#include "analyse/outputs/colours.h"
#include "analyse/outputs/svg.h"
#include "base/printed.h"

void write_dendrogram_svg(const Dendrogram& tree, OutputFile& file, const std::string& title,
                          Linkage method, const LeafCategories& categories, long cut) {
    const long n = static_cast<long>(tree.names.size());
    const std::vector<long> order = leaf_order(tree);
    // n leaves and n - 1 merges make 2n - 1 clusters, leaves first: with 3 leaves, 0 to 2 are
    // leaves and 3 and 4 are merges.
    std::vector<double> row(2 * n - 1), height(2 * n - 1, 0.0);
    for (long position = 0; position < n; ++position)
        row[order[position]] = position;
    double top = 0;
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        // The children's rows must be set by now, so a merge has to come after those it joins.
        // Rows 0 and 1 give 0.5; that joined to row 2 gives 1.25.
        row[n + m] = (row[merge.left] + row[merge.right]) / 2;
        height[n + m] = merge.distance;
        top = std::max(top, merge.distance);
    }
    // x divides by top, so a tree without merges, or with all of them at 0, gets a scale from 0 to
    // 1.
    if (top <= 0) top = 1;
    // Room above the tree for the cut's label, when there is one.
    const bool cut_drawn = cut > 1 && cut <= n;
    const double label_width = 140, plot_width = 440, line = 18, margin = cut_drawn ? 56 : 40;
    // The legend, with categories, right of the tree: a swatch and a name a
    // line, and last the words without a category when there are any.
    std::vector<std::string> legend = categories.names;
    std::vector<std::string> legend_colours;
    for (std::size_t c = 0; c < legend.size(); ++c)
        legend_colours.push_back(category_colour(static_cast<long>(c)));
    if (!legend.empty() && std::find(categories.category.begin(), categories.category.end(), -1) !=
                               categories.category.end()) {
        legend.emplace_back("(geen categorie)");
        legend_colours.push_back(neutral_colour());
    }
    std::size_t longest_category = 0;
    for (const std::string& name : legend)
        longest_category = std::max(longest_category, name.size());
    const double legend_x = label_width + plot_width + 40;
    // Counted in bytes, 7.5 each, with 30 for the swatch and space: "(geen categorie)", 16 bytes,
    // gives 150.
    const double legend_width = categories.names.empty() ? 0 : 30 + 7.5 * longest_category;
    const double width = legend_x + legend_width, total_height = margin + n * line + 50;
    // With top 2, a merge at distance 1 lies at 140 + 0.5 * 440 = 360.
    const auto x = [&](double d) { return label_width + d / top * plot_width; };
    const auto y = [&](double r) { return margin + r * line + line / 2; };
    begin_picture(file, width, total_height, label_width, title);
    for (long leaf = 0; leaf < n; ++leaf) {
        TextLook look;
        look.anchor = Anchor::end;
        look.centred = true;
        if (!categories.names.empty()) {
            const long category = categories.category[leaf];
            // The same index picks the colour here and in the legend, so a word matches its
            // category's swatch.
            look.fill = category >= 0 ? category_colour(category) : neutral_colour();
        }
        draw_text(file, label_width - 6, y(row[leaf]), tree.names[leaf], look);
    }
    begin_group(file, "#1f4e9a", 1.5);
    for (const Merge& merge : tree.merges) {
        PathData path;
        // One bracket a merge: from the left child's height out to the merge, along to the right
        // child's row, and back to that child's height.
        path.move(x(height[merge.left]), y(row[merge.left]));
        path.horizontal(x(merge.distance));
        path.vertical(y(row[merge.right]));
        path.horizontal(x(height[merge.right]));
        draw_path(file, path);
    }
    end_group(file);
    // The cut into `cut` clusters: between the last merge it keeps and the
    // first it undoes.
    // Where the two heights lie within a few pixels of each other the line
    // cannot show which merges the cut keeps: its label says so, with both.
    if (cut_drawn) {
        // This counts on merges in rising order: a cut into k clusters keeps the first n - k. With
        // 5 leaves and 2 clusters, merges[2] is the last kept and merges[3] the first undone. A
        // cut into n keeps none, hence 0; a cut of 1 would index past the last merge, which
        // cut_drawn rules out.
        const double kept = cut < n ? tree.merges[n - cut - 1].distance : 0;
        const double undone = tree.merges[n - cut].distance;
        const double at = x((kept + undone) / 2);
        draw_line(file, at, margin - 4, at, margin + n * line, "#595959", 1, "6 4");
        TextLook above;
        above.anchor = Anchor::middle;
        above.fill = "#595959";
        std::string label = std::to_string(cut) + " clusters";
        // With top 2, heights 1 and 1.01 lie 2.2 pixels apart and get the longer label.
        if (x(undone) - x(kept) < 4) {
            char heights[96];
            if (undone == kept) {
                std::snprintf(heights, sizeof heights, " (samenvoegingen even hoog, %.6g)",
                              printed(kept));
            } else {
                std::snprintf(heights, sizeof heights, " (tussen %.6g en %.6g, bijna gelijk)",
                              printed(kept), printed(undone));
            }
            label += heights;
        }
        draw_text(file, at, margin - 8, label, above);
    }
    // The 50 that total_height keeps below the last row holds the axis at 8, the tick labels at 26
    // and the title at 44.
    const double axis = margin + n * line + 8;
    draw_line(file, x(0), axis, x(top), axis, "black");
    TextLook centred_below;
    centred_below.anchor = Anchor::middle;
    for (double tick : nice_ticks(0, top, 5)) {
        draw_line(file, x(tick), axis, x(tick), axis + 5, "black");
        draw_text(file, x(tick), axis + 18, tick_label(tick), centred_below);
    }
    draw_text(file, x(top / 2), axis + 36, std::string("afstand (") + linkage_name(method) + ")",
              centred_below);
    for (std::size_t c = 0; c < legend.size(); ++c) {
        // Legend lines use the rows of the leaves, starting level with the first word.
        const double at = y(static_cast<double>(c));
        draw_rect(file, legend_x, at - 5, 10, 10, legend_colours[c]);
        TextLook look;
        look.centred = true;
        look.fill = legend_colours[c];
        draw_text(file, legend_x + 16, at, legend[c], look);
    }
    end_picture(file);
}
