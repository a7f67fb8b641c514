#include "analyse/learning_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyse/svg.h"
#include "base/text_file.h"
#include "base/numerals.h"
#include "base/report.h"

namespace {

// A statistics line: two whole numbers and eight reals in the order of the
// columns, and nothing else.
bool parse_statistics(std::string_view text, CurvePoint& point) {
    const auto integer = [&](long& value) {
        std::string_view before = text;
        const IntegerNumeral numeral = scan_integer(text);
        value = numeral.value;
        return text.size() < before.size() && numeral.in_range;
    };
    const auto real = [&](double& value) {
        const RealNumeral numeral = scan_real(text);
        value = numeral.value;
        return numeral.found && numeral.finite;
    };
    if (!integer(point.epoch) || !real(point.total) || !real(point.highest)) return false;
    // The count can exceed the 16-bit range of an option value; read it whole.
    const std::optional<std::string> above = scan_unsigned(text);
    if (!above || above->size() > 15) return false;
    point.above = std::stol(*above);
    for (double* value : {&point.dev_w1, &point.dev_w2, &point.mean_w1, &point.mean_w2,
                          &point.dev_vec, &point.mean_vec}) {
        if (!real(*value)) return false;
    }
    return text.find_first_not_of(white_space) == std::string_view::npos;
}

struct Panel {
    const char* label;
    double CurvePoint::*value;
};

void write_curve_svg(const std::vector<CurvePoint>& points, OutputFile& file,
                     const std::string& title, bool log_scale) {
    const double left = 80, width = 520, panel_height = 200, gap = 70, top_margin = 50;
    const double total_width = left + width + 30,
                 total_height = top_margin + 2 * panel_height + gap + 60;
    const double first = points.front().epoch,
                 last = std::max<double>(points.back().epoch, first + 1);
    const auto x = [&](double epoch) { return left + (epoch - first) / (last - first) * width; };
    begin_picture(file, total_width, total_height, left, title);
    const Panel panels[2] = {{"Totaal", &CurvePoint::total}, {"Hoogste", &CurvePoint::highest}};
    const char* colours[2] = {"#1f4e9a", "#b8322a"};
    for (int n = 0; n < 2; ++n) {
        const double panel_top = top_margin + n * (panel_height + gap);
        const double bottom = panel_top + panel_height;
        double low = 0, high = 0, smallest = INFINITY;
        for (const CurvePoint& point : points) {
            high = std::max(high, point.*panels[n].value);
            if (point.*panels[n].value > 0) smallest = std::min(smallest, point.*panels[n].value);
        }
        if (log_scale) {
            if (!std::isfinite(smallest)) smallest = 1e-6;
            low = std::floor(std::log10(smallest));
            high = std::ceil(std::log10(std::max(high, smallest)));
            if (high <= low) high = low + 1;
        } else if (high <= 0) {
            high = 1;
        }
        const auto y = [&](double value) {
            const double v = log_scale ? std::log10(std::max(value, std::pow(10.0, low))) : value;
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
        // The series: one point per statistics line.
        file.print(
            "<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" points=\"",
            panels[n].label, colours[n]);
        for (std::size_t p = 0; p < points.size(); ++p) {
            file.print("%s%.1f,%.1f", p ? " " : "", x(points[p].epoch),
                       y(points[p].*panels[n].value));
        }
        file.print("\"/>\n");
    }
    end_picture(file);
}

}  // namespace

std::vector<CurvePoint> read_learning_curve(const std::string& name) {
    InputFile file = open_input(name);
    std::vector<CurvePoint> points;
    std::string line;
    while (file.read_line(line)) {
        // Each piece between carriage returns stands on its own; the bell
        // before the end of training is no part of any line.
        line.erase(std::remove(line.begin(), line.end(), '\a'), line.end());
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find('\r', start), line.size());
            CurvePoint point;
            if (parse_statistics(std::string_view(line).substr(start, end - start), point))
                points.push_back(point);
            start = end + 1;
        }
    }
    if (points.empty()) fatal("Geen statistiekregels gevonden in %s", name.c_str());
    return points;
}

void run_curve_job(const AnalyseSettings& settings) {
    const std::vector<CurvePoint> points = read_learning_curve(settings.run_outputs.front());
    std::printf(
        "epoch\ttotaal\thoogste\tboven\tdev_w1\tdev_w2\tgem_w1\tgem_w2\tdev_vec\tgem_vec\n");
    for (const CurvePoint& p : points) {
        std::printf("%li\t%g\t%g\t%li\t%g\t%g\t%g\t%g\t%g\t%g\n", p.epoch, p.total, p.highest,
                    p.above, p.dev_w1, p.dev_w2, p.mean_w1, p.mean_w2, p.dev_vec, p.mean_vec);
    }
    if (settings.picture_file) {
        OutputFile file = create_picture(*settings.picture_file, settings.replace);
        write_curve_svg(points, file, "Leercurve van " + settings.run_outputs.front(), settings.log_scale);
        file.close();
        std::fprintf(stderr, "Figuur bewaard in %s\n", settings.picture_file->c_str());
    }
}
