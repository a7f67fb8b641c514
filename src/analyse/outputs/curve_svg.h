// The curve picture: the total and the largest error of each capture
// against the epoch, a panel each, on linear or logarithmic error axes.
#pragma once

#include <string>
#include <vector>

#include "analyse/measures/learning_curve.h"
#include "base/output_file.h"

// With several captures a legend names each by `names` (one per capture).
void write_curve_svg(const std::vector<Capture>& captures, const std::vector<std::string>& names,
                     OutputFile& file, const std::string& title, bool log_scale);
