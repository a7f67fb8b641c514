/*
 * Writes a picture as SVG text, one element per drawing call, and keeps no state between calls:
 * the order of calls is the order of painting, later shapes covering earlier ones. A caller starts
 * with begin_picture, draws, and finishes with end_picture; what stands between begin_group and
 * end_group inherits the group's stroke and fill. PathData gathers its commands in memory until
 * draw_path prints them. Titles, texts and series names pass through svg_text, while colours,
 * dashes and roles are written as given and must already be valid attribute text. For the axes,
 * nice_ticks chooses values that tick_label words.
 */
#include "analyse/outputs/svg.h"

#include <cmath>
#include <cstdio>

#include "base/report.h"

void begin_picture(OutputFile& file, double width, double height, double title_x,
                   const std::string& title) {
    file.print(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n",
        width, height);
    // Painted first so that it lies under everything else; the doubled percent signs print as
    // single ones.
    file.print("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    file.print("<text x=\"%.0f\" y=\"22\" font-size=\"15\">%s</text>\n", title_x,
               svg_text(title).c_str());
}

void end_picture(OutputFile& file) {
    file.print("</svg>\n");
}

void draw_text(OutputFile& file, double x, double y, const std::string& text,
               const TextLook& look) {
    file.print("<text x=\"%.1f\" y=\"%.1f\"", x, y);
    if (!look.role.empty()) file.print(" class=\"%s\"", look.role.c_str());
    if (look.anchor != Anchor::start)
        file.print(" text-anchor=\"%s\"", look.anchor == Anchor::middle ? "middle" : "end");
    if (look.centred) file.print(" dominant-baseline=\"middle\"");
    if (look.size > 0) file.print(" font-size=\"%g\"", look.size);
    if (!look.fill.empty()) file.print(" fill=\"%s\"", look.fill.c_str());
    // Turns the text a quarter to the left about its own anchor point, so that x and y still say
    // where it stands.
    if (!look.upright) file.print(" transform=\"rotate(-90 %.1f %.1f)\"", x, y);
    file.print(">%s</text>\n", svg_text(text).c_str());
}

void draw_line(OutputFile& file, double x1, double y1, double x2, double y2,
               const std::string& colour, double width, const std::string& dash, double opacity) {
    file.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"", x1, y1, x2,
               y2, colour.c_str());
    // A width of 0 writes no attribute, which leaves the stroke to the enclosing group or else to
    // SVG's default of 1.
    if (width > 0) file.print(" stroke-width=\"%g\"", width);
    if (!dash.empty()) file.print(" stroke-dasharray=\"%s\"", dash.c_str());
    if (opacity < 1) file.print(" stroke-opacity=\"%g\"", opacity);
    file.print("/>\n");
}

void draw_rect(OutputFile& file, double x, double y, double width, double height,
               const std::string& fill) {
    file.print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n", x, y,
               width, height, fill.c_str());
}

void draw_frame(OutputFile& file, double x, double y, double width, double height,
                const std::string& colour) {
    file.print(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"%s\"/>\n", x,
        y, width, height, colour.c_str());
}

void draw_circle(OutputFile& file, double x, double y, double radius, const std::string& fill,
                 const std::string& stroke) {
    file.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\" stroke=\"%s\"/>\n", x, y,
               radius, fill.c_str(), stroke.c_str());
}

// Capital letters make the coordinates absolute. The separating space is left out for the first
// command only, so that two moves give "M1.0 2.0 M3.0 4.0".
void PathData::move(double x, double y) {
    char step[64];
    std::snprintf(step, sizeof step, "%sM%.1f %.1f", d.empty() ? "" : " ", x, y);
    d += step;
}

// Keeps the current y, so a move must come before it: path data has to begin with one.
void PathData::horizontal(double x) {
    char step[32];
    std::snprintf(step, sizeof step, " H%.1f", x);
    d += step;
}

void PathData::vertical(double y) {
    char step[32];
    std::snprintf(step, sizeof step, " V%.1f", y);
    d += step;
}

void draw_path(OutputFile& file, const PathData& path, const std::string& colour) {
    // Without a colour the path takes stroke and fill from the group around it; outside a group
    // SVG would fill it black and draw no line.
    if (colour.empty()) {
        file.print("<path d=\"%s\"/>\n", path.d.c_str());
    } else {
        file.print("<path d=\"%s\" stroke=\"%s\" fill=\"none\"/>\n", path.d.c_str(),
                   colour.c_str());
    }
}

void begin_group(OutputFile& file, const std::string& colour, double width) {
    file.print("<g stroke=\"%s\" stroke-width=\"%g\" fill=\"none\">\n", colour.c_str(), width);
}

void end_group(OutputFile& file) {
    file.print("</g>\n");
}

void draw_polyline(OutputFile& file, const std::vector<Point>& points, const std::string& colour,
                   double width, const std::string& series, double opacity) {
    file.print("<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%g\"",
               svg_text(series).c_str(), colour.c_str(), width);
    if (opacity < 1) file.print(" stroke-opacity=\"%g\"", opacity);
    file.print(" points=\"");
    for (std::size_t p = 0; p < points.size(); ++p)
        file.print("%s%.1f,%.1f", p == 0 ? "" : " ", points[p].x, points[p].y);
    file.print("\"/>\n");
}

void draw_polygon(OutputFile& file, const std::vector<Point>& points, const std::string& fill,
                  double opacity) {
    file.print("<polygon fill=\"%s\" fill-opacity=\"%g\" stroke=\"none\" points=\"", fill.c_str(),
               opacity);
    for (std::size_t p = 0; p < points.size(); ++p)
        file.print("%s%.1f,%.1f", p == 0 ? "" : " ", points[p].x, points[p].y);
    file.print("\"/>\n");
}

// Writes no stroke attribute, so inside a group the circle still gets the group's outline.
void draw_circle(OutputFile& file, double x, double y, double radius, const std::string& fill) {
    file.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\"/>\n", x, y, radius,
               fill.c_str());
}

// The shapes repeat after six, so shape 7 is a square like shape 1; `shape` should not be
// negative, as the remainder would then be negative too and mostly end in the default star. Since
// y grows downwards, case 2 points up and case 4 points down.
void draw_marker(OutputFile& file, long shape, double x, double y, double radius,
                 const std::string& fill, const std::string& stroke) {
    const double r = radius;
    std::vector<Point> corners;
    switch (shape % 6) {
        case 0:
            // The circle is an element of its own, so it returns before the polygon is printed.
            draw_circle(file, x, y, r, fill, stroke);
            return;
        case 1:
            corners = {{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}};
            break;
        case 2:
            corners = {{x, y - 1.2 * r}, {x + 1.1 * r, y + 0.8 * r}, {x - 1.1 * r, y + 0.8 * r}};
            break;
        case 3:
            corners = {{x, y - 1.3 * r}, {x + 1.3 * r, y}, {x, y + 1.3 * r}, {x - 1.3 * r, y}};
            break;
        case 4:
            corners = {{x, y + 1.2 * r}, {x + 1.1 * r, y - 0.8 * r}, {x - 1.1 * r, y - 0.8 * r}};
            break;
        default: {
            // The eight corners alternate between far tips and near notches: a radius of 10 puts
            // them at 14 from the centre and at 4.5 along both axes.
            const double in = 0.45 * r, out = 1.4 * r;
            corners = {{x, y - out}, {x + in, y - in}, {x + out, y}, {x + in, y + in},
                       {x, y + out}, {x - in, y + in}, {x - out, y}, {x - in, y - in}};
        }
    }
    file.print("<polygon class=\"marker\" fill=\"%s\" stroke=\"%s\" points=\"", fill.c_str(),
               stroke.c_str());
    for (std::size_t p = 0; p < corners.size(); ++p)
        file.print("%s%.1f,%.1f", p == 0 ? "" : " ", corners[p].x, corners[p].y);
    file.print("\"/>\n");
}

namespace {

constexpr char replacement_character[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at] and its code point
// in `code`; 0 when the bytes there are no such sequence (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut off).
std::size_t utf8_sequence(const std::string& text, std::size_t at, unsigned long& code) {
    const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[at + n]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, so they are refused here; the
    // narrowed second-byte ranges below keep out the other overlong forms, the surrogates and
    // values beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so that byte(1) is not read from a sequence cut off by the end
    // of the text.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // E2 80 94 the code goes from 0x2 to 0x80 to 0x2014.
    code = lead & (0x7F >> length);
    for (std::size_t n = 1; n < length; ++n) {
        if (byte(n) < 0x80 || byte(n) > 0xBF) return 0;
        code = code << 6 | (byte(n) & 0x3F);
    }
    return length;
}

// Characters XML does not carry, or carries only to no purpose in a picture.
bool unfit_for_xml(unsigned long code) {
    // The first test also takes tab, newline and carriage return, which XML itself allows.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF;
}

}  // namespace

std::string svg_text(const std::string& text) {
    std::string escaped;
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned long code = 0;
        const std::size_t length = utf8_sequence(text, at, code);
        if (length == 0 || unfit_for_xml(code)) {
            escaped += replacement_character;
            // After a malformed byte only that byte is skipped, so that a good character behind it
            // survives; a well-formed but unfit character is skipped whole and gives one
            // replacement.
            at += length == 0 ? 1 : length;
            continue;
        }
        switch (code) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped.append(text, at, length);
        }
        at += length;
    }
    return escaped;
}

std::string tick_label(double value) {
    // "%g" keeps six significant digits and drops trailing zeros, which hides the rounding of
    // summed ticks: 0.30000000000000004 reads "0.3", but 1000000 reads "1e+06".
    char label[32];
    std::snprintf(label, sizeof label, "%g", value);
    return label;
}

void draw_value_axis(OutputFile& file, double left, double width, double top, double bottom,
                     const std::vector<double>& ticks, const std::function<double(double)>& y) {
    PathData axes;
    // One stroke runs down the left side and then along the bottom; `y` turns each tick's value
    // into its height in the picture.
    axes.move(left, top);
    axes.vertical(bottom);
    axes.horizontal(left + width);
    draw_path(file, axes, "black");
    TextLook left_of;
    left_of.anchor = Anchor::end;
    left_of.centred = true;
    for (double value : ticks) {
        draw_line(file, left, y(value), left + width, y(value), "#ccc");
        draw_text(file, left - 6, y(value), tick_label(value), left_of);
    }
}

void draw_epoch_axis(OutputFile& file, double first, double last, double left, double width,
                     double top, double bottom, const std::string& label) {
    // `first` must lie below `last`, as their difference is the divisor. With epochs 0 to 200,
    // left 80 and width 400, epoch 50 falls at 180.
    const auto x = [&](double epoch) { return left + (epoch - first) / (last - first) * width; };
    TextLook below;
    below.anchor = Anchor::middle;
    for (double tick : nice_ticks(first, last, 6)) {
        draw_line(file, x(tick), bottom, x(tick), bottom + 5, "black");
        draw_text(file, x(tick), bottom + 18, tick_label(tick), below);
    }
    draw_text(file, left + width / 2, bottom + 36, "Epoch", below);
    TextLook turned = below;
    turned.upright = false;
    draw_text(file, 20, (top + bottom) / 2, label, turned);
}

std::vector<double> nice_ticks(double low, double high, int count) {
    // Written as a negation so that a NaN bound also ends here, before the logarithm.
    if (!(high > low)) return {low};
    // The step is the first of 1, 2, 5 or 10 times a power of ten that is not below the rough
    // step, so that about `count` steps at most span the range. For 0 to 200 with count 6, rough
    // is 33.3 and power 10; 10 and 20 are too small, 50 is taken, and the ticks are 0, 50, 100,
    // 150 and 200.
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    std::vector<double> ticks;
    // The ticks are summed step by step, as their printed digits have always
    // been; counting them with an integer would change the last digits.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) {
        // A sum that should be zero may end near 1e-17, or be a negative zero; both become plain 0
        // so that the label reads "0".
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}
