#include "analyse/outputs/projection_picture.h"

#include <algorithm>
#include <cmath>

#include "analyse/outputs/colours.h"
#include "analyse/outputs/svg.h"

void write_projection_svg(OutputFile& file, const ProjectionPicture& picture) {
    const std::size_t words = picture.words.size();
    const bool coloured = !picture.category_names.empty();
    const auto colour = [&](std::size_t w) {
        if (!coloured) return std::string("#1f4e9a");
        return picture.category[w] >= 0 ? category_colour(picture.category[w]) : neutral_colour();
    };

    // One scale for both axes: the larger of the two ranges, centred on each.
    double low_x = HUGE_VAL, high_x = -HUGE_VAL, low_y = HUGE_VAL, high_y = -HUGE_VAL;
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
    double span = std::max(high_x - low_x, high_y - low_y) * 1.1;
    if (!(span > 0)) span = 1;
    const double mid_x = (low_x + high_x) / 2, mid_y = (low_y + high_y) / 2;
    const double left = 80, top = 40, side = 560;
    const auto px = [&](double x) { return left + (x - (mid_x - span / 2)) / span * side; };
    const auto py = [&](double y) { return top + side - (y - (mid_y - span / 2)) / span * side; };

    std::size_t longest = 0;
    for (const std::string& name : picture.category_names)
        longest = std::max(longest, name.size());
    const double legend_x = left + side + 30;
    const double width = legend_x + (coloured ? 40 + 7.5 * static_cast<double>(longest) : 0);
    begin_picture(file, width, top + side + 60, left, picture.title);

    // Frame, ticks and axis labels.
    draw_frame(file, left, top, side, side, "black");
    TextLook below;
    below.anchor = Anchor::middle;
    for (double tick : nice_ticks(mid_x - span / 2, mid_x + span / 2, 6)) {
        draw_line(file, px(tick), top, px(tick), top + side, "#ddd");
        draw_text(file, px(tick), top + side + 16, tick_label(tick), below);
    }
    TextLook left_of;
    left_of.anchor = Anchor::end;
    left_of.centred = true;
    for (double tick : nice_ticks(mid_y - span / 2, mid_y + span / 2, 6)) {
        draw_line(file, left, py(tick), left + side, py(tick), "#ddd");
        draw_text(file, left - 6, py(tick), tick_label(tick), left_of);
    }
    draw_text(file, left + side / 2, top + side + 38, picture.x_label, below);
    TextLook turned = below;
    turned.upright = false;
    draw_text(file, left - 50, top + side / 2, picture.y_label, turned);

    // Paths (with snapshots): every run's, oldest place first, a small open
    // marker where it starts.
    for (const auto& run : picture.places) {
        if (run.size() < 2) continue;
        for (std::size_t w = 0; w < words; ++w) {
            std::vector<Point> path(run.size());
            for (std::size_t f = 0; f < run.size(); ++f)
                path[f] = {px(run[f][w].x), py(run[f][w].y)};
            draw_polyline(file, path, colour(w), 1.2, picture.words[w], 0.6);
            draw_circle(file, path.front().x, path.front().y, 2.5, "white", colour(w));
        }
    }
    // The last places, and each word's label at its mean last place.
    std::vector<PlanePoint> label(words);
    for (const auto& run : picture.places) {
        for (std::size_t w = 0; w < words; ++w) {
            const PlanePoint& p = run.back()[w];
            draw_circle(file, px(p.x), py(p.y), 3.5, colour(w), "white");
            label[w].x += p.x / static_cast<double>(picture.places.size());
            label[w].y += p.y / static_cast<double>(picture.places.size());
        }
    }
    // Several runs: a faint line from each run's last place to the label,
    // so that a word's places are seen together.
    if (picture.places.size() > 1) {
        for (const auto& run : picture.places) {
            for (std::size_t w = 0; w < words; ++w) {
                draw_line(file, px(run.back()[w].x), py(run.back()[w].y), px(label[w].x),
                          py(label[w].y), colour(w), 0, "2 2", 0.35);
            }
        }
    }
    for (std::size_t w = 0; w < words; ++w) {
        TextLook look;
        look.size = 11;
        look.fill = colour(w);
        draw_text(file, px(label[w].x) + 5, py(label[w].y) - 5, picture.words[w], look);
    }
    for (std::size_t c = 0; c < picture.category_names.size(); ++c) {
        const double y = top + 10 + 18 * static_cast<double>(c);
        TextLook look;
        look.centred = true;
        look.fill = category_colour(static_cast<long>(c));
        draw_circle(file, legend_x + 5, y, 4.5, look.fill, "white");
        draw_text(file, legend_x + 16, y, picture.category_names[c], look);
    }
    end_picture(file);
}
