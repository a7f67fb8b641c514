#include "analyse/outputs/projection_picture.h"

#include <algorithm>
#include <cmath>

#include "analyse/outputs/colours.h"
#include "analyse/outputs/label_placement.h"
#include "analyse/outputs/svg.h"

namespace {

const double label_size = 11;
// Points nearer than this (in the picture) share a label.
const double label_together = 4;
const char* const mixed_colour = "#404040";

// The snapshots marked along the paths: every k-th, k such that some four
// marks lie between the first and the last.
std::size_t mark_step(std::size_t frames) {
    return std::max<std::size_t>(1, (frames + 3) / 5);
}

}  // namespace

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

    const bool several = picture.places.size() > 1;
    const bool paths = !picture.places.empty() && picture.places.front().size() > 1;
    std::size_t longest = 0;
    for (const std::string& name : picture.category_names)
        longest = std::max(longest, name.size());
    if (several) {
        for (const std::string& name : picture.run_names)
            longest = std::max(longest, name.size());
    }
    const double legend_x = left + side + 30;
    const double width =
        legend_x + (coloured || several ? 40 + 7.5 * static_cast<double>(longest) : 0);
    // Each word's label at its mean place in the runs' last frames: points on
    // one spot share one, none on another or on a point.
    std::vector<PlanePoint> label(words);
    for (const auto& run : picture.places) {
        for (std::size_t w = 0; w < words; ++w) {
            label[w].x += run.back()[w].x / static_cast<double>(picture.places.size());
            label[w].y += run.back()[w].y / static_cast<double>(picture.places.size());
        }
    }
    long left_out = 0;
    std::vector<PlacedLabel> labels;
    if (picture.labels) {
        std::vector<LabelPoint> points;
        points.reserve(words);
        for (std::size_t w = 0; w < words; ++w)
            points.push_back({px(label[w].x), py(label[w].y), picture.words[w]});
        labels = place_labels(points, {left, top, side, side}, label_size, label_together, left_out);
    }
    // Below the plane: the axis label, then a line on the paths' marks and
    // one on labels left out.
    const double notes_y = top + side + 58;
    const double notes = (paths ? 1 : 0) + (left_out > 0 ? 1 : 0);
    begin_picture(file, width, notes == 0 ? top + side + 60 : notes_y + 18 * (notes - 1) + 14,
                  left, picture.title);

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
    // marker where it starts and a dot at every k-th snapshot.
    for (const auto& run : picture.places) {
        if (run.size() < 2) continue;
        const std::size_t step = mark_step(run.size());
        for (std::size_t w = 0; w < words; ++w) {
            std::vector<Point> path(run.size());
            for (std::size_t f = 0; f < run.size(); ++f)
                path[f] = {px(run[f][w].x), py(run[f][w].y)};
            draw_polyline(file, path, colour(w), 1.2, picture.words[w], 0.6);
            for (std::size_t f = step; f + 1 < run.size(); f += step)
                draw_circle(file, path[f].x, path[f].y, 1.6, colour(w));
            draw_circle(file, path.front().x, path.front().y, 2.5, "white", colour(w));
        }
    }
    // The last places, each run in its own marker.
    for (std::size_t r = 0; r < picture.places.size(); ++r) {
        const auto& run = picture.places[r];
        for (std::size_t w = 0; w < words; ++w) {
            const PlanePoint& p = run.back()[w];
            draw_marker(file, static_cast<long>(r), px(p.x), py(p.y), 3.5, colour(w), "white");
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
    // The labels; one off its point has a leader line to it.
    {
        for (const PlacedLabel& placed : labels) {
            std::string fill = colour(placed.points.front());
            for (std::size_t p : placed.points) {
                if (colour(p) != fill) fill = mixed_colour;
            }
            const LabelBox& box = placed.box;
            if (placed.leader) {
                const double to_x = std::clamp(placed.anchor_x, box.x, box.x + box.width);
                const double to_y = std::clamp(placed.anchor_y, box.y, box.y + box.height);
                draw_line(file, placed.anchor_x, placed.anchor_y, to_x, to_y, fill, 0.8, "", 0.7);
            }
            TextLook look;
            look.size = label_size;
            look.fill = fill;
            look.role = "label";
            for (std::size_t l = 0; l < placed.lines.size(); ++l)
                draw_text(file, box.x,
                          box.y + label_size * (1.2 * static_cast<double>(l) + 0.95),
                          placed.lines[l], look);
        }
    }

    // The legend: the categories, then with several runs their markers.
    double legend_y = top + 10;
    TextLook beside;
    beside.centred = true;
    for (std::size_t c = 0; c < picture.category_names.size(); ++c, legend_y += 18) {
        TextLook look = beside;
        look.fill = category_colour(static_cast<long>(c));
        draw_circle(file, legend_x + 5, legend_y, 4.5, look.fill, "white");
        draw_text(file, legend_x + 16, legend_y, picture.category_names[c], look);
    }
    if (several) {
        if (coloured) legend_y += 10;
        for (std::size_t r = 0; r < picture.run_names.size(); ++r, legend_y += 18) {
            draw_marker(file, static_cast<long>(r), legend_x + 5, legend_y, 4.5, "#595959",
                        "white");
            draw_text(file, legend_x + 16, legend_y, picture.run_names[r], beside);
        }
    }
    // Below the plane: which epochs the paths mark, and labels left out.
    double note_y = notes_y;
    if (paths && !picture.epochs.empty() && picture.epochs.front().size() > 1) {
        const std::vector<long>& epochs = picture.epochs.front();
        std::string note = "open: epoch " + std::to_string(epochs.front()) + ", gevuld: epoch " +
                           std::to_string(epochs.back());
        const std::size_t step = mark_step(epochs.size());
        std::string marked;
        for (std::size_t f = step; f + 1 < epochs.size(); f += step)
            marked += (marked.empty() ? "" : ", ") + std::to_string(epochs[f]);
        if (!marked.empty()) note += ", stippen: epoch " + marked;
        if (several) note += " (van run 1)";
        draw_text(file, left, note_y, note, beside);
        note_y += 18;
    }
    if (left_out > 0) {
        draw_text(file, left, note_y,
                  std::to_string(left_out) +
                      (left_out == 1 ? " naam" : " namen") +
                      " weggelaten, zonder plaats naast de punten (-N laat alle namen weg)",
                  beside);
    }
    end_picture(file);
}
