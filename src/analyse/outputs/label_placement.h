// Where the labels of a picture's points go so that none lies on another:
// points (nearly) on one spot share one label listing their words, and each
// label is put beside its point, or further off with a leader line to it,
// where it overlaps no other label and no other point. A label that finds no
// such place is left out and counted. The drawing is the picture's.
#pragma once

#include <string>
#include <vector>

// A point to label, in picture coordinates.
struct LabelPoint {
    double x = 0;
    double y = 0;
    std::string word;
};

// A rectangle in picture coordinates: its top left corner and its size.
struct LabelBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The box of text of `size` points whose lines start at (x, top + size per
// line): the width of its longest line by label_width.
LabelBox text_box(double x, double top, const std::vector<std::string>& lines, double size);

// The width a line of text of font size `size` takes: 0.62 size per
// character (a UTF-8 sequence counting once), the most a sans-serif face's
// letters take on average, so that boxes err on the wide side.
double label_width(const std::string& line, double size);

// Whether two boxes share more than a line of their edges.
bool boxes_overlap(const LabelBox& a, const LabelBox& b);

// One label as placed: its lines (the words of its points, several to a line
// when they are many), its box, the points it names (by index), and whether
// it stands off its point with a leader line from (anchor_x, anchor_y).
struct PlacedLabel {
    std::vector<std::string> lines;
    LabelBox box;
    std::vector<std::size_t> points;
    bool leader = false;
    double anchor_x = 0;
    double anchor_y = 0;
};

// The labels of `points` of font size `size` within `area`. Points closer
// than `together` to one another share a label (transitively). `left_out`:
// the labels that found no place.
std::vector<PlacedLabel> place_labels(const std::vector<LabelPoint>& points, const LabelBox& area,
                                      double size, double together, long& left_out);
