// The drawing layer of the analyser's pictures: plain SVG, self-contained,
// no scripts, no external fonts. Every element of a picture is written here;
// the pictures say what to draw and where.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/output_file.h"

// A picture is an OutputFile (base/output_file.h): written under a temporary
// name and published whole by close(). The analyser refuses an existing
// picture before any work (check_files_free).

// The picture's opening: its size, a white background and a title at
// (title_x, 22). The caller draws, then ends it with end_picture().
void begin_picture(OutputFile& file, double width, double height, double title_x,
                   const std::string& title);
void end_picture(OutputFile& file);

// Where a text stands against its point: its start, middle or end there, and
// either on the point's baseline or centred on it in height.
enum class Anchor { start, middle, end };
struct TextLook {
    Anchor anchor = Anchor::start;
    bool centred = false;
    std::string fill;     // empty: the picture's black
    bool upright = true;  // false: turned a quarter to the left about its point
    double size = 0;      // the font size; 0 keeps the picture's 12
    std::string role;     // empty, or a class naming what the text is ("label")
};

// `text` (any bytes, svg_text() makes them fit) at (x, y).
void draw_text(OutputFile& file, double x, double y, const std::string& text,
               const TextLook& look = {});

// A straight line; `width` 0 keeps the default width, `dash` a dash pattern
// ("6 4") or empty for a solid line, `opacity` below 1 lets what lies under
// it show through.
void draw_line(OutputFile& file, double x1, double y1, double x2, double y2,
               const std::string& colour, double width = 0, const std::string& dash = "",
               double opacity = 1);

// A filled rectangle.
void draw_rect(OutputFile& file, double x, double y, double width, double height,
               const std::string& fill);

// The outline of a rectangle in `colour`, not filled.
void draw_frame(OutputFile& file, double x, double y, double width, double height,
                const std::string& colour);

// A circle of `radius` about (x, y), filled with `fill` and outlined in
// `stroke`: a point's marker.
void draw_circle(OutputFile& file, double x, double y, double radius, const std::string& fill,
                 const std::string& stroke);

// The outline of a path: moves and lines to, horizontal and vertical.
struct PathData {
    std::string d;
    void move(double x, double y);
    void horizontal(double x);
    void vertical(double y);
};
// A path drawn in `colour` (empty: that of the group it is in), not filled.
void draw_path(OutputFile& file, const PathData& path, const std::string& colour = "");

// A group whose paths share a colour and a width.
void begin_group(OutputFile& file, const std::string& colour, double width);
void end_group(OutputFile& file);

// A line through the points (x, y) in turn, in `colour` and `width` (and
// `opacity`, as for draw_line), with a class naming the series it belongs to.
struct Point {
    double x = 0;
    double y = 0;
};
void draw_polyline(OutputFile& file, const std::vector<Point>& points, const std::string& colour,
                   double width, const std::string& series, double opacity = 1);

// A closed outline through the points in turn, filled with `fill` at
// `opacity` (0 clear, 1 solid), without a stroke.
void draw_polygon(OutputFile& file, const std::vector<Point>& points, const std::string& fill,
                  double opacity);

// A filled circle of radius `radius` about (x, y).
void draw_circle(OutputFile& file, double x, double y, double radius, const std::string& fill);

// A run's marker about (x, y), `radius` its size, filled and outlined: shape
// 0 a circle, 1 a square, 2 a triangle, 3 a diamond, 4 a triangle pointing
// down, 5 a star of four points; further shapes repeat these.
void draw_marker(OutputFile& file, long shape, double x, double y, double radius,
                 const std::string& fill, const std::string& stroke);

// Text fit for an SVG text element whatever its bytes: &, <, > and " escaped;
// invalid UTF-8, control characters (C0, DEL, C1) and U+FFFE/U+FFFF replaced
// by U+FFFD, one for each invalid byte.
std::string svg_text(const std::string& text);

// A tick value as a label: its shortest printing ("%g").
std::string tick_label(double value);

// A panel's frame (its left and bottom sides, from `top` to `bottom` and
// `left` to `left + width`) and its value axis: at each of `ticks` a grey
// line across the panel at height y(tick), numbered left of the frame.
void draw_value_axis(OutputFile& file, double left, double width, double top, double bottom,
                     const std::vector<double>& ticks, const std::function<double(double)>& y);

// The epoch axis under a panel whose x runs from `left` (epoch `first`) to
// `left + width` (epoch `last`) along `bottom`: round ticks with their
// numbers and the word "Epoch"; and `label`, the panel's, turned along its
// left side at mid-height of the panel from `top` to `bottom`.
void draw_epoch_axis(OutputFile& file, double first, double last, double left, double width,
                     double top, double bottom, const std::string& label);

// About `count` round tick values (1, 2 or 5 times a power of ten) covering
// low..high.
std::vector<double> nice_ticks(double low, double high, int count);
