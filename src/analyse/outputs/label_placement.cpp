#include "analyse/outputs/label_placement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A point's marker as an obstacle: the square about it.
constexpr double marker_reach = 4;
// The space kept between a label and its point, and between labels.
constexpr double gap = 3;
// The words a label's line holds at most before the next line starts.
constexpr std::size_t line_characters = 36;

// The groups of points nearer than `together` to one another, by union-find;
// each group's indices rising, the groups in order of their first point.
std::vector<std::vector<std::size_t>> groups_of(const std::vector<LabelPoint>& points,
                                                double together) {
    std::vector<std::size_t> parent(points.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::size_t p) {
        while (parent[p] != p)
            p = parent[p] = parent[parent[p]];
        return p;
    };
    for (std::size_t a = 0; a < points.size(); ++a) {
        for (std::size_t b = a + 1; b < points.size(); ++b) {
            if (std::hypot(points[a].x - points[b].x, points[a].y - points[b].y) < together)
                parent[root(b)] = root(a);
        }
    }
    std::vector<std::vector<std::size_t>> groups;
    std::vector<long> group_of(points.size(), -1);
    for (std::size_t p = 0; p < points.size(); ++p) {
        const std::size_t r = root(p);
        if (group_of[r] < 0) {
            group_of[r] = static_cast<long>(groups.size());
            groups.emplace_back();
        }
        groups[static_cast<std::size_t>(group_of[r])].push_back(p);
    }
    return groups;
}

// The words of a group as lines: joined by ", ", a new line before a word
// that would take a line past line_characters.
std::vector<std::string> lines_of(const std::vector<LabelPoint>& points,
                                  const std::vector<std::size_t>& group) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < group.size(); ++i) {
        const std::string& word = points[group[i]].word;
        std::string& line = lines.back();
        if (i > 0 && line.size() + 2 + word.size() > line_characters) {
            line += ",";
            lines.push_back(word);
        } else {
            line += (i > 0 ? ", " : "") + word;
        }
    }
    return lines;
}

bool inside(const LabelBox& box, const LabelBox& area) {
    return box.x >= area.x && box.y >= area.y && box.x + box.width <= area.x + area.width &&
           box.y + box.height <= area.y + area.height;
}

}  // namespace

double label_width(const std::string& line, double size) {
    long characters = 0;
    for (unsigned char c : line)
        characters += (c & 0xC0) != 0x80;  // not a continuation byte
    return 0.62 * size * static_cast<double>(characters);
}

LabelBox text_box(double x, double top, const std::vector<std::string>& lines, double size) {
    double width = 0;
    for (const std::string& line : lines)
        width = std::max(width, label_width(line, size));
    return {x, top, width, size * 1.2 * static_cast<double>(lines.size())};
}

bool boxes_overlap(const LabelBox& a, const LabelBox& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::vector<PlacedLabel> place_labels(const std::vector<LabelPoint>& points, const LabelBox& area,
                                      double size, double together, long& left_out) {
    left_out = 0;
    std::vector<LabelBox> markers;
    markers.reserve(points.size());
    for (const LabelPoint& p : points)
        markers.push_back(
            {p.x - marker_reach, p.y - marker_reach, 2 * marker_reach, 2 * marker_reach});
    std::vector<PlacedLabel> placed;
    for (const std::vector<std::size_t>& group : groups_of(points, together)) {
        PlacedLabel label;
        label.lines = lines_of(points, group);
        label.points = group;
        // The group's anchor: the mean of its points.
        for (std::size_t p : group) {
            label.anchor_x += points[p].x / static_cast<double>(group.size());
            label.anchor_y += points[p].y / static_cast<double>(group.size());
        }
        const LabelBox shape = text_box(0, 0, label.lines, size);
        const double w = shape.width, h = shape.height, ax = label.anchor_x, ay = label.anchor_y;
        // Beside the point first (above right, below right, above left,
        // below left, above, below), then ever further off, all round.
        std::vector<std::pair<double, double>> corners = {
            {ax + gap, ay - gap - h}, {ax + gap, ay + gap},         {ax - gap - w, ay - gap - h},
            {ax - gap - w, ay + gap}, {ax - w / 2, ay - 2 * gap - h}, {ax - w / 2, ay + 2 * gap}};
        const std::size_t beside = corners.size();
        for (double reach : {18.0, 30.0, 45.0, 65.0, 90.0, 120.0, 160.0}) {
            for (int k = 0; k < 12; ++k) {
                const double angle = -M_PI / 2 + k * M_PI / 6;
                corners.emplace_back(ax + reach * std::cos(angle) - w / 2,
                                     ay + reach * std::sin(angle) - h / 2);
            }
        }
        bool found = false;
        for (std::size_t c = 0; c < corners.size() && !found; ++c) {
            const LabelBox box = {corners[c].first, corners[c].second, w, h};
            if (!inside(box, area)) continue;
            bool free = true;
            for (const PlacedLabel& other : placed)
                free = free && !boxes_overlap(box, other.box);
            for (std::size_t p = 0; p < points.size() && free; ++p) {
                if (std::find(group.begin(), group.end(), p) == group.end())
                    free = !boxes_overlap(box, markers[p]);
            }
            if (!free) continue;
            label.box = box;
            label.leader = c >= beside;
            found = true;
        }
        if (!found) {
            ++left_out;
            continue;
        }
        placed.push_back(label);
    }
    return placed;
}
