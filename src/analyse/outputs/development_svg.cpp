#include "analyse/outputs/development_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyse/outputs/colours.h"
#include "analyse/outputs/svg.h"

namespace {

const char* const mean_colour = "#000000";
const char* const chance_colour = "#595959";

// The chance level as one curve: the runs' mean at each epoch.
std::vector<Point> chance_line(const std::vector<RunCurve>& chance) {
    std::vector<Point> line;
    for (const EpochSpread& at : spread_by_epoch(chance))
        line.push_back({static_cast<double>(at.epoch), at.mean});
    return line;
}

}  // namespace

void write_development_svg(const std::vector<DevelopmentPanel>& panels, OutputFile& file,
                           const std::string& title) {
    const double left = 80, width = 500, panel_height = 180, gap = 70, top_margin = 50;
    const double legend_line = 18;
    const std::vector<RunCurve>& named = panels.front().runs;
    const bool several = named.size() > 1;
    bool chance = false;
    for (const DevelopmentPanel& panel : panels)
        chance = chance || !panel.chance.empty();
    const std::size_t legend_rows = (several ? named.size() + 1 : 0) + (chance ? 1 : 0);
    const double legend_top = top_margin + panels.size() * (panel_height + gap) + 10;
    const double total_width = left + width + 40,
                 total_height = legend_top + legend_line * legend_rows + 10;

    // The epoch axis, shared by the panels.
    double first = HUGE_VAL, last = -HUGE_VAL;
    for (const DevelopmentPanel& panel : panels) {
        for (const RunCurve& run : panel.runs) {
            for (long epoch : run.epochs) {
                first = std::min(first, static_cast<double>(epoch));
                last = std::max(last, static_cast<double>(epoch));
            }
        }
    }
    if (!std::isfinite(first)) first = last = 0;
    last = std::max(last, first + 1);
    const auto x = [&](double epoch) { return left + (epoch - first) / (last - first) * width; };

    begin_picture(file, total_width, total_height, left, title);
    for (std::size_t n = 0; n < panels.size(); ++n) {
        const DevelopmentPanel& panel = panels[n];
        const double panel_top = top_margin + n * (panel_height + gap);
        const double bottom = panel_top + panel_height;
        const std::vector<Point> chance_points = chance_line(panel.chance);
        double low = panel.low, high = panel.high;
        for (const RunCurve& run : panel.runs) {
            for (double value : run.values) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        for (const Point& point : chance_points) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
        if (!(high > low)) high = low + 1;
        const auto y = [&](double value) {
            const double shown = std::clamp(value, low, high);
            return bottom - (shown - low) / (high - low) * panel_height;
        };

        draw_value_axis(file, left, width, panel_top, bottom, nice_ticks(low, high, 5), y);
        draw_epoch_axis(file, first, last, left, width, panel_top, bottom, panel.label);

        // The band first, so that the lines lie on it.
        const std::vector<EpochSpread> spread = spread_by_epoch(panel.runs);
        if (several) {
            std::vector<Point> band;
            band.reserve(2 * spread.size());
            for (const EpochSpread& at : spread)
                band.push_back({x(at.epoch), y(at.mean + at.deviation)});
            for (auto at = spread.rbegin(); at != spread.rend(); ++at)
                band.push_back({x(at->epoch), y(at->mean - at->deviation)});
            draw_polygon(file, band, mean_colour, 0.15);
        }
        if (!chance_points.empty()) {
            std::vector<Point> line;
            line.reserve(chance_points.size());
            for (const Point& point : chance_points)
                line.push_back({x(point.x), y(point.y)});
            for (std::size_t p = 1; p < line.size(); ++p)
                draw_line(file, line[p - 1].x, line[p - 1].y, line[p].x, line[p].y, chance_colour,
                          1.5, "6 4");
            if (line.size() == 1)
                draw_line(file, left, line[0].y, left + width, line[0].y, chance_colour, 1.5,
                          "6 4");
        }
        for (std::size_t r = 0; r < panel.runs.size(); ++r) {
            const RunCurve& run = panel.runs[r];
            const std::string colour = several ? series_colour(r) : panel_colour(0);
            std::vector<Point> line;
            for (std::size_t i = 0; i < run.epochs.size(); ++i)
                line.push_back({x(static_cast<double>(run.epochs[i])), y(run.values[i])});
            draw_polyline(file, line, colour, several ? 1.2 : 2, "run");
            if (!several) {
                for (const Point& point : line)
                    draw_circle(file, point.x, point.y, 2.5, colour);
            }
        }
        if (several) {
            std::vector<Point> line;
            line.reserve(spread.size());
            for (const EpochSpread& at : spread)
                line.push_back({x(at.epoch), y(at.mean)});
            draw_polyline(file, line, mean_colour, 2.5, "gemiddelde");
        }
    }

    TextLook beside;
    beside.centred = true;
    double line_y = legend_top;
    if (several) {
        for (std::size_t r = 0; r < named.size(); ++r, line_y += legend_line) {
            draw_line(file, left, line_y, left + 24, line_y, series_colour(r), 3);
            draw_text(file, left + 32, line_y, named[r].name, beside);
        }
        draw_rect(file, left, line_y - 6, 24, 12, "#d9d9d9");
        draw_line(file, left, line_y, left + 24, line_y, mean_colour, 2.5);
        draw_text(file, left + 32, line_y, "gemiddelde, band van een standaardafwijking", beside);
        line_y += legend_line;
    }
    if (chance) {
        draw_line(file, left, line_y, left + 24, line_y, chance_colour, 1.5, "6 4");
        draw_text(file, left + 32, line_y, "kans", beside);
    }
    end_picture(file);
}
