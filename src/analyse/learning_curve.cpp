#include "analyse/learning_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "analyse/svg.h"
#include "analyse/tables.h"
#include "base/report.h"
#include "base/text_file.h"
#include "net/stats_line.h"

namespace {

// ---------------------------------------------------------------------------
// Splitting a statistics line

// A field holds at most 15 digits, which a double holds exactly: then the
// value of a numeral is its digits as one whole number divided once by a
// power of ten, the double nearest the decimal numeral.
constexpr std::size_t most_digits = 15;

// Whether `text` is `field` as printf writes it: a numeral in its shortest
// form (no leading zeros, whole or with exactly the field's decimals),
// padded with blanks on the left to the field's width, or unpadded when it
// is as wide as the field or wider.
bool is_field(std::string_view text, const StatsField& field) {
    const std::size_t blanks = text.find_first_not_of(' ');
    if (blanks == std::string_view::npos) return false;
    const std::string_view numeral = text.substr(blanks);
    const std::size_t width = static_cast<std::size_t>(field.width);
    if (blanks != 0 ? text.size() != width : numeral.size() < width) return false;
    std::size_t at = numeral[0] == '-' ? 1 : 0;
    const std::size_t first_digit = at;
    while (at < numeral.size() && numeral[at] >= '0' && numeral[at] <= '9')
        ++at;
    const std::size_t whole_digits = at - first_digit;
    if (whole_digits == 0 || (whole_digits > 1 && numeral[first_digit] == '0')) return false;
    const std::size_t decimals = static_cast<std::size_t>(field.decimals);
    if (whole_digits + decimals > most_digits) return false;
    if (decimals == 0) return at == numeral.size();
    if (numeral.size() != at + 1 + decimals || numeral[at] != '.') return false;
    for (std::size_t d = at + 1; d < numeral.size(); ++d) {
        if (numeral[d] < '0' || numeral[d] > '9') return false;
    }
    return true;
}

// The digits of a field is_field() accepted as one whole number, with its sign.
long long field_digits(std::string_view text) {
    long long digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits = digits * 10 + (c - '0');
    }
    return text.find('-') != std::string_view::npos ? -digits : digits;
}

double field_value(std::string_view text, int decimals) {
    double scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    return static_cast<double>(field_digits(text)) / scale;
}

// In how many ways (0, 1, or 2 for more) text[start..] splits into the fields
// `field` onwards; ways[start][field] remembers it (-1: not yet known) and
// first_end[start][field] the end of `field` in the first way found, so that
// every place is worked out once whatever the line holds.
struct Splitter {
    std::string_view text;
    std::size_t widest = 0;
    std::vector<std::array<signed char, stats_field_count>> ways;
    std::vector<std::array<std::size_t, stats_field_count>> first_end;

    int count(std::size_t start, int field) {
        if (field == stats_field_count) return start == text.size() ? 1 : 0;
        if (ways[start][field] >= 0) return ways[start][field];
        int found = 0;
        const std::size_t last = std::min(text.size(), start + widest);
        for (std::size_t end = start + 1; end <= last && found < 2; ++end) {
            if (!is_field(text.substr(start, end - start), stats_fields[field])) continue;
            const int rest = count(end, field + 1);
            if (rest > 0 && found == 0) first_end[start][field] = end;
            found = std::min(found + rest, 2);
        }
        ways[start][field] = static_cast<signed char>(found);
        return found;
    }
};

// The ends of the fields of the one way `text` splits into the fields of
// the statistics line, or nothing when it splits in no way or in more than
// one.
std::optional<std::array<std::size_t, stats_field_count>> split_fields(std::string_view text) {
    Splitter splitter;
    splitter.text = text;
    splitter.widest = most_digits + 2;  // a sign, the digits and a point
    for (const StatsField& field : stats_fields)
        splitter.widest = std::max(splitter.widest, static_cast<std::size_t>(field.width));
    // No line of fields is longer than all of them at their widest.
    if (text.size() > stats_field_count * splitter.widest) return std::nullopt;
    std::array<signed char, stats_field_count> unknown;
    unknown.fill(-1);
    splitter.ways.assign(text.size() + 1, unknown);
    splitter.first_end.resize(text.size() + 1);
    if (splitter.count(0, 0) != 1) return std::nullopt;
    std::array<std::size_t, stats_field_count> ends{};
    std::size_t at = 0;
    for (int f = 0; f < stats_field_count; ++f) {
        ends[f] = splitter.first_end[at][f];
        at = ends[f];
    }
    return ends;
}

// ---------------------------------------------------------------------------
// The picture

struct Panel {
    const char* label;
    double CurvePoint::*value;
};

struct Capture {
    std::string name;
    std::vector<CurvePoint> points;
    std::vector<double> axis;  // epoch_axis(points)
};

bool starts_segment(const std::vector<CurvePoint>& points, std::size_t p) {
    return p > 0 && points[p].epoch <= points[p - 1].epoch;
}

void write_curve_svg(const std::vector<Capture>& captures, OutputFile& file,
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
    const char* panel_colours[2] = {"#1f4e9a", "#b8322a"};
    const char* capture_colours[] = {"#1f4e9a", "#b8322a", "#2e7d32", "#e08a00", "#6a3d9a",
                                     "#00838f", "#8d6e63", "#c2185b", "#616161", "#9e9d24"};
    const auto colour = [&](int panel, std::size_t capture) {
        return captures.size() == 1 ? panel_colours[panel]
                                    : capture_colours[capture % std::size(capture_colours)];
    };
    for (int n = 0; n < 2; ++n) {
        const double panel_top = top_margin + n * (panel_height + gap);
        const double bottom = panel_top + panel_height;
        double low = 0, high = 0, smallest = INFINITY;
        for (const Capture& capture : captures) {
            for (const CurvePoint& point : capture.points) {
                high = std::max(high, point.*panels[n].value);
                if (point.*panels[n].value > 0)
                    smallest = std::min(smallest, point.*panels[n].value);
            }
        }
        if (log_scale) {
            if (!std::isfinite(smallest)) smallest = 1e-6;
            low = std::floor(std::log10(smallest));
            high = std::ceil(std::log10(std::max(high, smallest)));
            if (high <= low) high = low + 1;
        } else if (high <= 0) {
            high = 1;
        }
        // Negative values (none in a capture of symprop) stay on the axis.
        const auto y = [&](double value) {
            const double v =
                log_scale ? std::log10(std::max(value, std::pow(10.0, low))) : std::max(value, 0.0);
            return bottom - (v - low) / (high - low) * panel_height;
        };
        // Axes, ticks and labels.
        file.print("<path d=\"M%.1f %.1f V%.1f H%.1f\" stroke=\"black\" fill=\"none\"/>\n", left,
                   panel_top, bottom, left + width);
        const std::vector<double> ticks =
            log_scale ? nice_ticks(low, high, 5) : nice_ticks(0, high, 5);
        for (double tick : ticks) {
            const double value = log_scale ? std::pow(10.0, std::round(tick)) : tick;
            if (log_scale && std::fabs(tick - std::round(tick)) > 1e-9) continue;
            file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ccc\"/>\n",
                       left, y(value), left + width, y(value));
            file.print(
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" "
                "dominant-baseline=\"middle\">%g</text>\n",
                left - 6, y(value), value);
        }
        for (double tick : nice_ticks(first, last, 6)) {
            file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n",
                       x(tick), bottom, x(tick), bottom + 5);
            file.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n", x(tick),
                       bottom + 18, tick);
        }
        file.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">Epoch</text>\n",
                   left + width / 2, bottom + 36);
        file.print(
            "<text x=\"20\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 20 "
            "%.1f)\">%s%s</text>\n",
            panel_top + panel_height / 2, panel_top + panel_height / 2, panels[n].label,
            log_scale ? " (log)" : "");
        // The series: one point per statistics line, a polyline per segment.
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const Capture& capture = captures[c];
            for (std::size_t p = 0; p < capture.points.size(); ++p) {
                if (p == 0 || starts_segment(capture.points, p)) {
                    if (p > 0) file.print("\"/>\n");
                    file.print(
                        "<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
                        "points=\"",
                        panels[n].label, colour(n, c));
                } else {
                    file.print(" ");
                }
                file.print("%.1f,%.1f", x(capture.axis[p]), y(capture.points[p].*panels[n].value));
            }
            file.print("\"/>\n");
        }
    }
    if (captures.size() > 1) {
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const double line_y = legend_top + legend_line * c;
            file.print(
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                "stroke-width=\"3\"/>\n",
                left, line_y, left + 24, line_y, colour(0, c));
            file.print("<text x=\"%.1f\" y=\"%.1f\" dominant-baseline=\"middle\">%s</text>\n",
                       left + 32, line_y, svg_text(captures[c].name).c_str());
        }
    }
    end_picture(file);
}

// A value read from a field with `decimals` decimals, printed as the shortest
// numeral of the same digits: trailing zeros and a bare point dropped, so
// that it reads back as the capture's own numeral does.
std::string field_numeral(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string numeral = buffer;
    while (numeral.back() == '0')
        numeral.pop_back();
    if (numeral.back() == '.') numeral.pop_back();
    if (numeral == "-0") numeral = "0";
    return numeral;
}

// The table of every point of every capture: the values as the capture
// printed them, with the decimals of their fields.
std::string curve_table(const std::vector<Capture>& captures) {
    const bool several = captures.size() > 1;
    std::string text = several ? "capture\t" : "";
    text += "epoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_vec\n";
    for (const Capture& capture : captures) {
        for (const CurvePoint& p : capture.points) {
            if (several) text += table_cell(capture.name) + "\t";
            const double values[stats_field_count] = {static_cast<double>(p.epoch),
                                                      p.total,
                                                      p.highest,
                                                      static_cast<double>(p.above),
                                                      p.dev_w1,
                                                      p.dev_w2,
                                                      p.mean_w1,
                                                      p.mean_w2,
                                                      p.dev_vec,
                                                      p.mean_vec};
            for (int f = 0; f < stats_field_count; ++f) {
                if (stats_fields[f].decimals == 0) {
                    append_to(text, "%li", f == 0 ? p.epoch : p.above);
                } else {
                    text += field_numeral(values[f], stats_fields[f].decimals);
                }
                text += f + 1 < stats_field_count ? "\t" : "\n";
            }
        }
    }
    return text;
}

}  // namespace

StatsSplit split_statistics_line(std::string_view text, CurvePoint& point) {
    // Only blanks, digits, minus signs and one point per real field: a
    // header, a notice or a progress counter is no statistics line.
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c != ' ' && c != '-' && (c < '0' || c > '9')) {
            return StatsSplit::other;
        }
    }
    int real_fields = 0;
    for (const StatsField& field : stats_fields)
        real_fields += field.decimals != 0;
    if (points != real_fields) return StatsSplit::other;

    const auto ends = split_fields(text);
    if (!ends) return StatsSplit::doubtful;
    double values[stats_field_count];
    std::size_t start = 0;
    for (int f = 0; f < stats_field_count; ++f) {
        const std::string_view field = text.substr(start, (*ends)[f] - start);
        values[f] = field_value(field, stats_fields[f].decimals);
        if (stats_fields[f].decimals == 0) {
            (f == 0 ? point.epoch : point.above) = static_cast<long>(field_digits(field));
        }
        start = (*ends)[f];
    }
    point.total = values[1];
    point.highest = values[2];
    double* reals[] = {&point.dev_w1,  &point.dev_w2,  &point.mean_w1,
                       &point.mean_w2, &point.dev_vec, &point.mean_vec};
    for (int r = 0; r < 6; ++r)
        *reals[r] = values[4 + r];
    return StatsSplit::statistics;
}

std::vector<CurvePoint> read_learning_curve(const std::string& name) {
    InputFile file = open_input(name);
    std::vector<CurvePoint> points;
    std::string line;
    long line_number = 0;
    while (file.read_line(line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // Each piece between carriage returns stands on its own; the bell
        // before the end of training is no part of any line.
        line.erase(std::remove(line.begin(), line.end(), '\a'), line.end());
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find('\r', start), line.size());
            CurvePoint point;
            switch (
                split_statistics_line(std::string_view(line).substr(start, end - start), point)) {
                case StatsSplit::statistics:
                    points.push_back(point);
                    break;
                case StatsSplit::doubtful:
                    fatal("Statistiekregel niet eenduidig te lezen in %s, regel %li", name.c_str(),
                          line_number);
                case StatsSplit::other:
                    break;
            }
            start = end + 1;
        }
    }
    if (points.empty()) fatal("Geen statistiekregels gevonden in %s", name.c_str());
    return points;
}

std::vector<double> epoch_axis(const std::vector<CurvePoint>& points) {
    std::vector<double> axis(points.size());
    double offset = 0;
    // Epochs 100, 200, 50, 100 land at 100, 200, 200, 250: the third point sets offset to 200 - 50
    // = 150.
    for (std::size_t p = 0; p < points.size(); ++p) {
        // A resumed run starts from the state its predecessor ended in.
        if (starts_segment(points, p)) offset = axis[p - 1] - static_cast<double>(points[p].epoch);
        axis[p] = offset + static_cast<double>(points[p].epoch);
    }
    return axis;
}

void run_curve_job(const AnalyseSettings& settings) {
    std::vector<Capture> captures;
    for (const std::string& name : settings.run_outputs) {
        Capture capture{name, read_learning_curve(name), {}};
        capture.axis = epoch_axis(capture.points);
        captures.push_back(std::move(capture));
    }
    put_table(settings, "curve", curve_table(captures), !settings.picture_file);
    if (settings.picture_file) {
        std::string title = settings.title ? *settings.title
                            : captures.size() == 1
                                ? "Leercurve van " + captures.front().name
                                : "Leercurven van " + std::to_string(captures.size()) + " runs";
        OutputFile file(*settings.picture_file, settings.replace);
        write_curve_svg(captures, file, title, settings.log_scale);
        file.close();
        std::fprintf(stderr, "Figuur bewaard in %s\n", settings.picture_file->c_str());
    }
}
