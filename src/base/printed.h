// Numbers as symprop and symprop-analyse print them. The sign of a NaN is
// the processor's choice (x86-64 sets it for the NaN an invalid operation
// makes, aarch64 does not), and printf writes it: every NaN is printed with
// its sign set, "-nan", as x86-64 writes the NaN arithmetic makes.
#pragma once

#include <cmath>
#include <limits>

// `value`, or the NaN with its sign set when `value` is a NaN of either sign.
inline double printed(double value) {
    return std::isnan(value) ? -std::numeric_limits<double>::quiet_NaN() : value;
}
