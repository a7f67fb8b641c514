// A learning curve: the statistics lines of one captured run and the place
// of each on the epoch axis, which the curve table and picture share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/curve_parser.h"

// A captured run read whole.
struct Capture {
    std::string name;
    std::vector<CurvePoint> points;
    std::vector<double> axis;         // epoch_axis(points)
    std::optional<double> tolerance;  // the -q of its run summary
};

// Reads the capture `name` (read_learning_curve) and places its points.
Capture read_capture(const std::string& name);

// Whether point p starts a new segment: its epoch falls back, a resumed run
// appended to the capture.
bool starts_segment(const std::vector<CurvePoint>& points, std::size_t p);

// The place of each point on the epoch axis. A capture may hold a run and
// runs resumed from it appended after it: each time the epoch falls back, a
// new segment starts where the previous one ended.
std::vector<double> epoch_axis(const std::vector<CurvePoint>& points);
