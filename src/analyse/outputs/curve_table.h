// The curve job's table: every point of every capture, the values as the
// capture printed them.
#pragma once

#include <string>
#include <vector>

#include "analyse/measures/learning_curve.h"

// The rows "epoch totaal hoogste boven dev_w1 dev_w2 gem_w1 gem_w2 dev_vec
// gem_vec" after a header row, with the decimals of their fields; with
// several captures a first column "capture" naming each.
std::string curve_table(const std::vector<Capture>& captures);
