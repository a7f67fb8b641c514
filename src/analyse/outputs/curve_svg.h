// The curve picture: the total and the largest error of each capture
// against the epoch, a panel each, on linear or logarithmic error axes.
#pragma once

#include <string>
#include <vector>

#include "analyse/measures/learning_curve.h"
#include "base/output_file.h"

void write_curve_svg(const std::vector<Capture>& captures, OutputFile& file,
                     const std::string& title, bool log_scale);
