/*
 * Draws the captures' learning curves into one SVG picture of two stacked panels that share a
 * single epoch range. The horizontal range is settled first over all captures. Each panel then
 * derives its own vertical range, and its grid, labels and curves go through the same x and y
 * mappings, so they line up. Drawing runs strictly between begin_picture() and end_picture(), and
 * a legend follows the panels when there is more than one capture.
 */
#include "analyse/curve_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analyse/colours.h"
#include "analyse/svg.h"

namespace {

// The pointer to member lets one loop draw both panels: it picks which figure of a CurvePoint is
// plotted.
struct Panel {
    const char* label;
    double CurvePoint::*value;
};

// %g keeps six significant digits and drops trailing zeros, so 0.5 stays "0.5" and 1000000 becomes
// "1e+06"; 32 characters hold any such text.
std::string tick_label(double value) {
    char label[32];
    std::snprintf(label, sizeof label, "%g", value);
    return label;
}

}  // namespace

void write_curve_svg(const std::vector<Capture>& captures, OutputFile& file,
                     const std::string& title, bool log_scale) {
    const double left = 80, width = 520, panel_height = 200, gap = 70, top_margin = 50;
    const double legend_line = 18;
    const double legend_top = top_margin + 2 * panel_height + gap + 60;
    // The legend's height is added only when it is drawn: the panels end at legend_top = 580, and
    // two captures make the picture 580 + 36 + 10 = 626 high.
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
    // Keeps the range at least one epoch wide, so a curve with a single position does not divide
    // by zero in x().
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
        // low stays 0 on a linear scale; smallest tracks positive values only, because zero has no
        // logarithm.
        double low = 0, high = 0, smallest = INFINITY;
        for (const Capture& capture : captures) {
            for (const CurvePoint& point : capture.points) {
                const double value = point.*panels[n].value;
                if (!std::isfinite(value)) continue;  // drawn as a gap
                high = std::max(high, value);
                if (value > 0) smallest = std::min(smallest, value);
            }
        }
        if (log_scale) {
            if (!std::isfinite(smallest)) smallest = 1e-6;
            // From here low and high are exponents, widened to whole decades: values from 0.003 to
            // 40 give -3 and 2.
            low = std::floor(std::log10(smallest));
            high = std::ceil(std::log10(std::max(high, smallest)));
            // When every value is the same power of ten, floor and ceil coincide; one more decade
            // keeps the divisor in y() above zero.
            if (high <= low) high = low + 1;
        } else if (high <= 0) {
            high = 1;
        }
        // Negative values (none in a capture of symprop) stay on the axis.
        const auto y = [&](double value) {
            const double v =
                log_scale ? std::log10(std::max(value, std::pow(10.0, low))) : std::max(value, 0.0);
            // SVG's y grows downwards, hence the subtraction: in the first panel (bottom 250),
            // value 1 with high 4 lands at 250 - 0.25 * 200 = 200.
            return bottom - (v - low) / (high - low) * panel_height;
        };
        // Axes, ticks and labels.
        PathData axes;
        axes.move(left, panel_top);
        axes.vertical(bottom);
        axes.horizontal(left + width);
        draw_path(file, axes, "black");
        TextLook left_of;
        left_of.anchor = Anchor::end;
        left_of.centred = true;
        const std::vector<double> ticks =
            log_scale ? nice_ticks(low, high, 5) : nice_ticks(0, high, 5);
        for (double tick : ticks) {
            const double value = log_scale ? std::pow(10.0, std::round(tick)) : tick;
            // Log ticks are exponents, and only whole ones get a grid line: 0.5 is skipped. The
            // tolerance accepts whole exponents with a small rounding error.
            if (log_scale && std::fabs(tick - std::round(tick)) > 1e-9) continue;
            draw_line(file, left, y(value), left + width, y(value), "#ccc");
            draw_text(file, left - 6, y(value), tick_label(value), left_of);
        }
        TextLook below;
        below.anchor = Anchor::middle;
        for (double tick : nice_ticks(first, last, 6)) {
            draw_line(file, x(tick), bottom, x(tick), bottom + 5, "black");
            draw_text(file, x(tick), bottom + 18, tick_label(tick), below);
        }
        draw_text(file, left + width / 2, bottom + 36, "Epoch", below);
        TextLook turned = below;
        turned.upright = false;
        draw_text(file, 20, panel_top + panel_height / 2,
                  std::string(panels[n].label) + (log_scale ? " (log)" : ""), turned);
        // The series: one point per statistics line, a polyline per segment;
        // a value that is not finite (inf, nan) leaves a gap.
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const Capture& capture = captures[c];
            std::vector<Point> line;
            for (std::size_t p = 0; p < capture.points.size(); ++p) {
                const double value = capture.points[p].*panels[n].value;
                // The pending line is drawn before the current point is added, so a point that
                // starts a segment opens the new polyline instead of being joined to the old one.
                if ((starts_segment(capture.points, p) || !std::isfinite(value)) && !line.empty()) {
                    draw_polyline(file, line, colour(n, c), 1.5, panels[n].label);
                    line.clear();
                }
                // axis runs parallel to points: the same index must give a point's horizontal
                // position.
                if (std::isfinite(value)) line.push_back({x(capture.axis[p]), y(value)});
            }
            // The last segment has no successor to trigger its drawing.
            if (!line.empty()) draw_polyline(file, line, colour(n, c), 1.5, panels[n].label);
        }
    }
    if (captures.size() > 1) {
        TextLook beside;
        beside.centred = true;
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const double line_y = legend_top + legend_line * c;
            // Panel 0 stands for both panels here, since with several captures the colour depends
            // on the capture alone.
            draw_line(file, left, line_y, left + 24, line_y, colour(0, c), 3);
            draw_text(file, left + 32, line_y, captures[c].name, beside);
        }
    }
    end_picture(file);
}
