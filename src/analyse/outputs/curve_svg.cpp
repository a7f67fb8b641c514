#include "analyse/outputs/curve_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyse/outputs/colours.h"
#include "analyse/outputs/svg.h"

namespace {

struct Panel {
    const char* label;
    double CurvePoint::*value;
};

// An error axis: where a value goes (its place, linear or its logarithm),
// the range of places shown, and the values that get a tick.
struct ErrorAxis {
    bool logarithmic = false;
    double low = 0;
    double high = 1;
    std::vector<double> ticks;
    double place(double value) const {
        if (!logarithmic) return std::max(value, 0.0);
        return std::log10(std::max(value, std::pow(10.0, low)));
    }
};

// From 0 to the largest value (1 when there is none above 0).
ErrorAxis linear_axis(double high) {
    ErrorAxis axis;
    axis.high = high > 0 ? high : 1;
    axis.ticks = nice_ticks(0, axis.high, 5);
    return axis;
}

// Fitted to the values from `smallest` to `largest` (those above 0), a
// twentieth of the range to spare at each end; ticks at the powers of ten
// in it, or at 1, 2 and 5 times them when it spans less than two decades,
// or at round values when even those are fewer than two.
ErrorAxis logarithmic_axis(double smallest, double largest) {
    ErrorAxis axis;
    axis.logarithmic = true;
    if (!std::isfinite(smallest)) smallest = largest = 1e-6;
    double low = std::log10(smallest), high = std::log10(std::max(largest, smallest));
    if (high - low < 1e-9) {
        low -= 0.5;
        high += 0.5;
    }
    const double spare = (high - low) / 20;
    axis.low = low - spare;
    axis.high = high + spare;
    const auto inside = [&](double value) {
        const double at = std::log10(value);
        return at >= axis.low - 1e-9 && at <= axis.high + 1e-9;
    };
    const long first = static_cast<long>(std::floor(axis.low)),
               last = static_cast<long>(std::ceil(axis.high));
    for (const std::vector<double>& steps :
         {std::vector<double>{1}, std::vector<double>{1, 2, 5}}) {
        if (steps.size() > 1 && axis.high - axis.low >= 2) break;
        axis.ticks.clear();
        for (long power = first; power <= last; ++power) {
            for (double step : steps) {
                const double value = step * std::pow(10.0, static_cast<double>(power));
                if (inside(value)) axis.ticks.push_back(value);
            }
        }
        if (axis.ticks.size() >= 2 && axis.high - axis.low >= 2) break;
    }
    if (axis.ticks.size() < 2) {
        axis.ticks.clear();
        for (double value : nice_ticks(std::pow(10.0, axis.low), std::pow(10.0, axis.high), 4)) {
            if (value > 0 && inside(value)) axis.ticks.push_back(value);
        }
    }
    return axis;
}

}  // namespace

void write_curve_svg(const std::vector<Capture>& captures, const std::vector<std::string>& names,
                     OutputFile& file,
                     const std::string& title, bool log_scale) {
    const double left = 80, width = 520, panel_height = 200, gap = 70, top_margin = 50;
    const double legend_line = 18;
    const double legend_top = top_margin + 2 * panel_height + gap + 60;
    const double total_width = left + width + 30,
                 total_height =
                     legend_top + (captures.size() > 1 ? legend_line * captures.size() + 10 : 0);
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const Capture& capture : captures) {
        for (double position : capture.axis) {
            first = std::min(first, position);
            last = std::max(last, position);
        }
    }
    last = std::max(last, first + 1);
    const auto x = [&](double epoch) { return left + (epoch - first) / (last - first) * width; };
    begin_picture(file, total_width, total_height, left, title);
    const Panel panels[2] = {{"Totaal", &CurvePoint::total}, {"Hoogste", &CurvePoint::highest}};
    // One capture: a colour per panel; several: a colour per capture.
    const auto colour = [&](int panel, std::size_t capture) {
        return captures.size() == 1 ? panel_colour(panel) : series_colour(capture);
    };
    for (int n = 0; n < 2; ++n) {
        const double panel_top = top_margin + n * (panel_height + gap);
        const double bottom = panel_top + panel_height;
        // The range of the values, on the largest-error panel with the
        // tolerances of the captures' run summaries.
        double high = 0, smallest = INFINITY;
        std::vector<double> tolerances;
        std::vector<std::string> tolerance_colours;
        for (std::size_t c = 0; c < captures.size(); ++c) {
            for (const CurvePoint& point : captures[c].points) {
                const double value = point.*panels[n].value;
                if (!std::isfinite(value)) continue;  // drawn as a gap
                high = std::max(high, value);
                if (value > 0) smallest = std::min(smallest, value);
            }
            const std::optional<double>& tolerance = captures[c].tolerance;
            if (n == 1 && tolerance && *tolerance > 0) {
                tolerances.push_back(*tolerance);
                tolerance_colours.push_back(captures.size() == 1 ? "#595959" : colour(n, c));
            }
        }
        // One tolerance for all captures: one line, in grey.
        if (tolerances.size() > 1 &&
            std::all_of(tolerances.begin(), tolerances.end(),
                        [&](double t) { return t == tolerances.front(); })) {
            tolerances.resize(1);
            tolerance_colours = {"#595959"};
        }
        for (double tolerance : tolerances) {
            high = std::max(high, tolerance);
            smallest = std::min(smallest, tolerance);
        }
        const ErrorAxis axis = log_scale ? logarithmic_axis(smallest, high) : linear_axis(high);
        const auto y = [&](double value) {
            return bottom - (axis.place(value) - axis.low) / (axis.high - axis.low) * panel_height;
        };
        // Axes, ticks and labels.
        draw_value_axis(file, left, width, panel_top, bottom, axis.ticks, y);
        // The tolerance: a dashed line, named at its right end.
        for (std::size_t t = 0; t < tolerances.size(); ++t) {
            draw_line(file, left, y(tolerances[t]), left + width, y(tolerances[t]),
                      tolerance_colours[t], 1, "6 4");
            TextLook above;
            above.anchor = Anchor::end;
            above.fill = tolerance_colours[t];
            draw_text(file, left + width, y(tolerances[t]) - 4,
                      "tolerantie " + tick_label(tolerances[t]), above);
        }
        draw_epoch_axis(file, first, last, left, width, panel_top, bottom,
                        std::string(panels[n].label) + (log_scale ? " (log)" : ""));
        // The series: one point per statistics line, a polyline per segment;
        // a value that is not finite (inf, nan) leaves a gap.
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const Capture& capture = captures[c];
            std::vector<Point> line;
            for (std::size_t p = 0; p < capture.points.size(); ++p) {
                const double value = capture.points[p].*panels[n].value;
                if ((starts_segment(capture.points, p) || !std::isfinite(value)) && !line.empty()) {
                    draw_polyline(file, line, colour(n, c), 1.5, panels[n].label);
                    line.clear();
                }
                if (std::isfinite(value)) line.push_back({x(capture.axis[p]), y(value)});
            }
            if (!line.empty()) draw_polyline(file, line, colour(n, c), 1.5, panels[n].label);
        }
    }
    if (captures.size() > 1) {
        TextLook beside;
        beside.centred = true;
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const double line_y = legend_top + legend_line * c;
            draw_line(file, left, line_y, left + 24, line_y, colour(0, c), 3);
            draw_text(file, left + 32, line_y, names[c], beside);
        }
    }
    end_picture(file);
}
