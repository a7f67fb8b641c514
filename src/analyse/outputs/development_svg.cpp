/*
 * Works out the layout first, then draws the panels one by one and the legend last. The epochs of
 * all panels' runs give one shared x, while each panel builds its own y from its stated range, its
 * runs and its chance level. Within a panel later strokes cover earlier ones: axes, band, chance
 * line, runs, then the mean. The flags several, chance and marks settle both the height reserved
 * for the legend and the rows drawn in it, so a change to one needs the same change to the other.
 */
#include "analyse/outputs/development_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyse/outputs/colours.h"
#include "analyse/outputs/svg.h"

namespace {

const char* const mean_colour = "#000000";
const char* const chance_colour = "#595959";

// The level a p-value must not exceed for a filled mark.
const double significant = 0.05;

// A point's mark: filled where its p-value is at most 0.05, else open.
void draw_mark(OutputFile& file, const Point& point, double p_value, const std::string& colour) {
    // A p-value that is NaN fails the comparison and gives an open mark. The outline keeps the
    // curve's colour either way.
    draw_circle(file, point.x, point.y, 3.5, p_value <= significant ? colour : "#ffffff", colour);
}

// The p-value of the curve at `epoch`, or 1 where it has none.
double p_value_at(const RunCurve& p_values, long epoch) {
    for (std::size_t i = 0; i < p_values.epochs.size(); ++i) {
        if (p_values.epochs[i] == epoch) return p_values.values[i];
    }
    // 1 lies above the level, so an epoch without a p-value is marked open.
    return 1;
}

// The points of a curve in the panel, those without a number left out.
template <typename X, typename Y>
std::vector<Point> curve_points(const std::vector<long>& epochs, const std::vector<double>& values,
                                X x, Y y) {
    std::vector<Point> line;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        // The result can be shorter than `epochs`, so a caller that walks both needs an index for
        // each.
        if (!std::isnan(values[i])) line.push_back({x(static_cast<double>(epochs[i])), y(values[i])});
    }
    return line;
}

// The chance level as one curve: the runs' mean at each epoch.
std::vector<Point> chance_line(const std::vector<RunCurve>& chance) {
    std::vector<Point> line;
    // These points are still in epochs and figures, not picture coordinates: the panel needs the
    // values to set its range before y exists.
    for (const EpochSpread& at : spread_by_epoch(chance))
        line.push_back({static_cast<double>(at.epoch), at.mean});
    return line;
}

}  // namespace

void write_development_svg(const std::vector<DevelopmentPanel>& panels, OutputFile& file,
                           const std::string& title) {
    const double left = 80, width = 500, panel_height = 180, gap = 70, top_margin = 50;
    const double legend_line = 18;
    // There must be at least one panel. The first one decides for all whether there are several
    // runs, and gives the names in the legend.
    const std::vector<RunCurve>& named = panels.front().runs;
    const bool several = named.size() > 1;
    bool chance = false, marks = false;
    for (const DevelopmentPanel& panel : panels) {
        chance = chance || !panel.chance.empty();
        marks = marks || !panel.p_values.empty();
    }
    // The extra row with several runs is the mean's. Three runs with chance and marks take 4 + 1 +
    // 1 = 6 rows, 108 high.
    const std::size_t legend_rows =
        (several ? named.size() + 1 : 0) + (chance ? 1 : 0) + (marks ? 1 : 0);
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
    // Without any epoch both ends are still infinite; they become 0, and the next line makes the
    // axis 0 to 1. That line also widens a single epoch, 10 to 10..11, so that x does not divide
    // by zero.
    if (!std::isfinite(first)) first = last = 0;
    last = std::max(last, first + 1);
    // With epochs 10 to 30, epoch 20 lies at 80 + 0.5 * 500 = 330.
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
                // The order of the arguments matters: with a NaN second, std::min and std::max
                // return the first, so values without a number leave the range alone.
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        for (const Point& point : chance_points) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
        // A range without height would make y divide by zero.
        if (!(high > low)) high = low + 1;
        const auto y = [&](double value) {
            // The band is not counted in the range, so its edges can pass it: a mean of 0.95 with
            // a deviation of 0.1, on a range of 0 to 1, is cut off at 1 instead of running out of
            // the panel.
            const double shown = std::clamp(value, low, high);
            // Picture coordinates grow downwards, so the value is taken off the bottom: in the
            // first panel, at 50 to 230, the middle of the range lies at 140.
            return bottom - (shown - low) / (high - low) * panel_height;
        };

        draw_value_axis(file, left, width, panel_top, bottom, nice_ticks(low, high, 5), y);
        draw_epoch_axis(file, first, last, left, width, panel_top, bottom, panel.label);

        // The band first, so that the lines lie on it: over each stretch of
        // epochs that two runs or more reach, never where one run alone
        // gives the figure (or a run gives no number); a stretch of one
        // epoch is a bar.
        const std::vector<EpochSpread> spread = spread_by_epoch(panel.runs);
        const auto banded = [&](std::size_t e) {
            // The deviation is optional and is read only after the test that it is there.
            return spread[e].deviation && std::isfinite(*spread[e].deviation) &&
                   std::isfinite(spread[e].mean);
        };
        if (several) {
            // Each pass takes the longest stretch of banded epochs from `start`, or steps over one
            // that has no band. With epochs 0, 1 and 3 of the spread banded, 0 and 1 make a
            // polygon and 3 a bar.
            for (std::size_t start = 0; start < spread.size();) {
                std::size_t end = start;
                while (end < spread.size() && banded(end))
                    ++end;
                if (end == start) {
                    ++start;
                    continue;
                }
                std::vector<Point> band;
                for (std::size_t e = start; e < end; ++e)
                    band.push_back({x(spread[e].epoch), y(spread[e].mean + *spread[e].deviation)});
                // The lower edge runs backwards, so that the outline goes round the band without
                // crossing itself. The test comes before the decrement takes effect in the body,
                // so the unsigned index reaches `start` even when that is 0.
                for (std::size_t e = end; e-- > start;)
                    band.push_back({x(spread[e].epoch), y(spread[e].mean - *spread[e].deviation)});
                // One epoch gives just an upper and a lower point, a polygon without area, so a
                // wide line joins them.
                if (end - start == 1) {
                    draw_line(file, band[0].x, band[0].y, band[1].x, band[1].y, mean_colour, 6, "",
                              0.15);
                } else {
                    draw_polygon(file, band, mean_colour, 0.15);
                }
                start = end;
            }
        }
        if (!chance_points.empty()) {
            std::vector<Point> line;
            line.reserve(chance_points.size());
            for (const Point& point : chance_points)
                line.push_back({x(point.x), y(point.y)});
            for (std::size_t p = 1; p < line.size(); ++p)
                draw_line(file, line[p - 1].x, line[p - 1].y, line[p].x, line[p].y, chance_colour,
                          1.5, "6 4");
            // A single epoch has no neighbour to draw a line to; its level is drawn across the
            // whole panel.
            if (line.size() == 1)
                draw_line(file, left, line[0].y, left + width, line[0].y, chance_colour, 1.5,
                          "6 4");
        }
        for (std::size_t r = 0; r < panel.runs.size(); ++r) {
            const RunCurve& run = panel.runs[r];
            // With several runs the colour goes by the run's place, here and in the legend, so
            // each panel has to list the runs in the first panel's order.
            const std::string colour = several ? series_colour(r) : panel_colour(0);
            const std::vector<Point> line = curve_points(run.epochs, run.values, x, y);
            draw_polyline(file, line, colour, several ? 1.2 : 2, "run");
            if (several) {
                // Each run its own marker shape as well as its colour.
                for (const Point& point : line)
                    draw_marker(file, static_cast<long>(r), point.x, point.y, 2, colour, colour);
                continue;
            }
            // `i` walks the epochs and `shown` the points curve_points kept, so both must skip the
            // same values. With 0.2, NaN, 0.4 the third epoch takes line[1] but the p-value at
            // index 2.
            for (std::size_t i = 0, shown = 0; i < run.epochs.size(); ++i) {
                if (std::isnan(run.values[i])) continue;
                const Point& point = line[shown++];
                if (panel.p_values.empty()) {
                    draw_circle(file, point.x, point.y, 2.5, colour);
                } else {
                    draw_mark(file, point, panel.p_values[r].values[i], colour);
                }
            }
        }
        if (several) {
            std::vector<long> epochs;
            std::vector<double> means;
            for (const EpochSpread& at : spread) {
                epochs.push_back(at.epoch);
                means.push_back(at.mean);
            }
            const std::vector<Point> line = curve_points(epochs, means, x, y);
            draw_polyline(file, line, mean_colour, 2.5, "gemiddelde");
            if (!panel.p_values.empty()) {
                for (std::size_t i = 0, shown = 0; i < epochs.size(); ++i) {
                    if (std::isnan(means[i])) continue;
                    // The mean's p-value is looked up by epoch, not by index, so its curve need
                    // not cover the same epochs as the spread.
                    draw_mark(file, line[shown++], p_value_at(panel.mean_p_values, epochs[i]),
                              mean_colour);
                }
            }
        }
    }

    TextLook beside;
    beside.centred = true;
    // line_y is the middle of the next free row; each block that is drawn moves it on, so absent
    // blocks leave no gap.
    double line_y = legend_top;
    if (several) {
        for (std::size_t r = 0; r < named.size(); ++r, line_y += legend_line) {
            draw_line(file, left, line_y, left + 24, line_y, series_colour(r), 3);
            draw_marker(file, static_cast<long>(r), left + 12, line_y, 3, series_colour(r),
                        series_colour(r));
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
        line_y += legend_line;
    }
    if (marks) {
        // The p-values 0 and 1 only serve to get one filled and one open mark from the same
        // function as the panels.
        draw_mark(file, {left + 6, line_y}, 0, mean_colour);
        draw_mark(file, {left + 18, line_y}, 1, mean_colour);
        draw_text(file, left + 32, line_y,
                  several ? "gevuld: p <= 0.05 (bij het gemiddelde: p van het gemiddelde), "
                            "open: p > 0.05"
                          : "gevuld: p <= 0.05 (permutaties), open: p > 0.05",
                  beside);
    }
    end_picture(file);
}
