/*
 * Draws words as points in a plane, with their paths through the snapshots, their labels and a
 * legend of categories. The places are indexed by run, then frame, then word; each run needs at
 * least one frame and each frame a place for every word. A first pass over all places fixes the
 * scale, and all later drawing of places goes through the px and py made from it. SVG paints later
 * elements over earlier ones, so the order of the steps decides what stays visible: grid, paths,
 * last places, links, labels.
 */
#include "analyse/projection_picture.h"

#include <algorithm>
#include <cmath>

#include "analyse/category_palette.h"
#include "analyse/colours.h"
#include "analyse/svg.h"

namespace {

// A marker of `shape` (category_marker) centred at (x, y), `size` across.
void print_marker(OutputFile& file, int shape, double x, double y, double size,
                  const std::string& fill, const std::string& stroke) {
    const double h = size / 2;
    const std::string paint = " fill=\"" + fill + "\" stroke=\"" + stroke + "\"";
    switch (shape) {
        case 1:
            file.print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"%s/>\n", x - h,
                       y - h, size, size, paint.c_str());
            break;
        case 2:
            // The tip lies 1.2 h above the centre and the base 0.8 h below: at size 7, 4.2 up and
            // 2.8 down.
            file.print("<path d=\"M%.1f %.1f L%.1f %.1f L%.1f %.1f Z\"%s/>\n", x, y - h * 1.2,
                       x + h * 1.1, y + h * 0.8, x - h * 1.1, y + h * 0.8, paint.c_str());
            break;
        case 3:
            // Reaching 1.3 h each way gives an area of 3.38 h², close to the circle's 3.14 h²;
            // with corners at h it would be 2 h² and look smaller.
            file.print("<path d=\"M%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f Z\"%s/>\n", x,
                       y - h * 1.3, x + h * 1.3, y, x, y + h * 1.3, x - h * 1.3, y, paint.c_str());
            break;
        // Shape 0 and any number without a case of its own become a circle.
        default:
            file.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"%s/>\n", x, y, h, paint.c_str());
    }
}

}  // namespace

void write_projection_svg(OutputFile& file, const ProjectionPicture& picture) {
    const std::size_t words = picture.words.size();
    const bool coloured = !picture.category_names.empty();
    // Without category names `category` is not read here or in `marker`, so it may then be empty.
    // With them it needs an entry per word, a negative one meaning no category.
    const auto colour = [&](std::size_t w) {
        if (!coloured) return std::string("#1f4e9a");
        return picture.category[w] >= 0 ? category_colour_safe(picture.category[w])
                                        : neutral_colour();
    };
    const auto marker = [&](std::size_t w) {
        return coloured && picture.category[w] >= 0 ? category_marker(picture.category[w]) : 0;
    };

    // One scale for both axes: the larger of the two ranges, centred on each.
    double low_x = HUGE_VAL, high_x = -HUGE_VAL, low_y = HUGE_VAL, high_y = -HUGE_VAL;
    // Every frame counts, not just the last, so that whole paths fall inside the frame.
    for (const auto& run : picture.places) {
        for (const auto& frame : run) {
            for (const PlanePoint& p : frame) {
                low_x = std::min(low_x, p.x);
                high_x = std::max(high_x, p.x);
                low_y = std::min(low_y, p.y);
                high_y = std::max(high_y, p.y);
            }
        }
    }
    // The factor leaves a margin of 5% of the larger range at each end. With x in -1..1 and y in
    // 0..1 the span is 2.2, so the picture shows x from -1.1 to 1.1 and y from -0.6 to 1.6.
    double span = std::max(high_x - low_x, high_y - low_y) * 1.1;
    // When all points coincide the span is 0, and px and py would divide by it.
    if (!(span > 0)) span = 1;
    const double mid_x = (low_x + high_x) / 2, mid_y = (low_y + high_y) / 2;
    const double left = 80, top = 40, side = 560;
    const auto px = [&](double x) { return left + (x - (mid_x - span / 2)) / span * side; };
    // SVG's y grows downwards, so the height is taken off the bottom edge: the lowest value shown
    // lands at 600, the highest at 40.
    const auto py = [&](double y) { return top + side - (y - (mid_y - span / 2)) / span * side; };

    std::size_t longest = 0;
    for (const std::string& name : picture.category_names)
        longest = std::max(longest, name.size());
    const double legend_x = left + side + 30;
    // Text is not measured; 7.5 per byte is an estimate. A longest name of 10 bytes gives 670 + 40
    // + 75 = 785. Letters of several bytes reserve more room than they fill.
    const double width = legend_x + (coloured ? 40 + 7.5 * static_cast<double>(longest) : 0);
    begin_picture(file, width, top + side + 60, left, picture.title);

    // Frame, ticks and axis labels.
    file.print(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"black\"/>\n",
        left, top, side, side);
    for (double tick : nice_ticks(mid_x - span / 2, mid_x + span / 2, 6)) {
        file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                   px(tick), top, px(tick), top + side);
        file.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n", px(tick),
                   top + side + 16, tick);
    }
    for (double tick : nice_ticks(mid_y - span / 2, mid_y + span / 2, 6)) {
        file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                   left, py(tick), left + side, py(tick));
        file.print(
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" "
            "dominant-baseline=\"middle\">%g</text>\n",
            left - 6, py(tick), tick);
    }
    file.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", left + side / 2,
               top + side + 38, svg_text(picture.x_label).c_str());
    file.print(
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
        "transform=\"rotate(-90 %.1f %.1f)\">%s</text>\n",
        left - 50, top + side / 2, left - 50, top + side / 2, svg_text(picture.y_label).c_str());

    // Paths (with snapshots): every run's, oldest place first, a small open
    // marker where it starts.
    for (const auto& run : picture.places) {
        // A single frame makes no path, and its start marker would lie under the marker of the
        // last place.
        if (run.size() < 2) continue;
        for (std::size_t w = 0; w < words; ++w) {
            file.print(
                "<polyline fill=\"none\" stroke=\"%s\" stroke-opacity=\"0.6\" "
                "stroke-width=\"1.2\" points=\"",
                colour(w).c_str());
            // The points go inside the attribute opened above, separated by spaces; the print
            // after the loop closes it.
            for (std::size_t f = 0; f < run.size(); ++f)
                file.print("%s%.1f,%.1f", f ? " " : "", px(run[f][w].x), py(run[f][w].y));
            file.print("\"/>\n");
            print_marker(file, marker(w), px(run.front()[w].x), py(run.front()[w].y), 5, "white",
                         colour(w));
        }
    }
    // The last places, and each word's label at its mean last place.
    std::vector<PlanePoint> label(words);
    for (const auto& run : picture.places) {
        for (std::size_t w = 0; w < words; ++w) {
            const PlanePoint& p = run.back()[w];
            // The reverse of a start marker: filled in the word's colour with a white edge, and
            // larger, 7 against 5.
            print_marker(file, marker(w), px(p.x), py(p.y), 7, colour(w), "white");
            // Each run adds its share, so the sum is the mean once all runs are done: 2 and 4 over
            // two runs add 1 and 2, giving 3.
            label[w].x += p.x / static_cast<double>(picture.places.size());
            label[w].y += p.y / static_cast<double>(picture.places.size());
        }
    }
    // Several runs: a faint line from each run's last place to the label,
    // so that a word's places are seen together.
    if (picture.places.size() > 1) {
        // A separate pass, since the labels' places are final only after every run has been added.
        for (const auto& run : picture.places) {
            for (std::size_t w = 0; w < words; ++w) {
                file.print(
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                    "stroke-opacity=\"0.35\" stroke-dasharray=\"2 2\"/>\n",
                    px(run.back()[w].x), py(run.back()[w].y), px(label[w].x), py(label[w].y),
                    colour(w).c_str());
            }
        }
    }
    for (std::size_t w = 0; w < words; ++w) {
        // The shift of 5 right and 5 up is in picture units, after scaling, so it clears the
        // marker whatever the range of the data.
        file.print("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\">%s</text>\n",
                   px(label[w].x) + 5, py(label[w].y) - 5, colour(w).c_str(),
                   svg_text(picture.words[w]).c_str());
    }
    for (std::size_t c = 0; c < picture.category_names.size(); ++c) {
        // Entries stand 18 apart, the first at 50 and the third at 86. Without categories the loop
        // does nothing and there is no legend.
        const double y = top + 10 + 18 * static_cast<double>(c);
        const std::string shade = category_colour_safe(static_cast<long>(c));
        // Shape and colour come from the same functions as the words' own markers, so legend and
        // points agree.
        print_marker(file, category_marker(static_cast<long>(c)), legend_x + 5, y, 9, shade,
                     "white");
        file.print(
            "<text x=\"%.1f\" y=\"%.1f\" dominant-baseline=\"middle\" fill=\"%s\">%s</text>\n",
            legend_x + 16, y, shade.c_str(), svg_text(picture.category_names[c]).c_str());
    }
    end_picture(file);
}
