/*
 * Reads a capture and shifts each resumed segment along, so that the axis never runs backwards.
 */
#include "analyse/measures/learning_curve.h"

// An equal epoch starts a segment too.
bool starts_segment(const std::vector<CurvePoint>& points, std::size_t p) {
    return p > 0 && points[p].epoch <= points[p - 1].epoch;
}

std::vector<double> epoch_axis(const std::vector<CurvePoint>& points) {
    std::vector<double> axis(points.size());
    // Epochs 10, 20, 5, 15 land at 10, 20, 20, 30: at the 5, offset becomes 20 - 5 = 15.
    double offset = 0;
    for (std::size_t p = 0; p < points.size(); ++p) {
        // A resumed run starts from the state its predecessor ended in.
        if (starts_segment(points, p)) offset = axis[p - 1] - static_cast<double>(points[p].epoch);
        axis[p] = offset + static_cast<double>(points[p].epoch);
    }
    return axis;
}

Capture read_capture(const std::string& name) {
    Capture capture;
    capture.name = name;
    capture.points = read_learning_curve(name, capture.tolerance);
    capture.axis = epoch_axis(capture.points);
    return capture;
}
