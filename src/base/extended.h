// How symprop computes: values are stored as floats, every expression is
// evaluated in extended precision (long double, a 64-bit mantissa on x86-64)
// and rounded to float once, where its result is stored. The elementary
// functions take and return doubles, so an extended argument is rounded to
// double on the way in; exp and log are symprop's own (base/exp_log.h).
#pragma once

#include <cmath>

#include "base/exp_log.h"

using extended = long double;

// Rounds an extended result to the float it is stored as.
inline float store(extended value) {
    return static_cast<float>(value);
}

// Rounds an extended value to double, on purpose: where an elementary
// function takes it, or where it is printed. Every such rounding goes
// through here, so that none is left to an implicit conversion.
inline double to_double(extended value) {
    return static_cast<double>(value);
}

inline double sqrt_of(double x) {
    return std::sqrt(x);
}
inline double fabs_of(double x) {
    return std::fabs(x);
}

// The square of a difference as the power function with exponent 2 gives it:
// the difference rounded to double, squared in double.
inline double square_of(double d) {
    return d * d;
}
