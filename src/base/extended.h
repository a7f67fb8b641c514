// How symprop computes: values are stored as floats, every expression is
// evaluated in extended precision (a 64-bit significand) and rounded to float
// once, where its result is stored. The elementary functions take and return
// doubles, so an extended argument is rounded to double on the way in; exp
// and log are symprop's own (base/exp_log.h).
// Extended is long double where that is the x87's format (x86-64), and our
// own exact software numbers of that format elsewhere, or wherever the build
// asks for them (SYMPROP_SOFT_EXTENDED), so that every machine gives the same
// bits.
#pragma once

#include <cmath>

#include "base/exp_log.h"

#if defined(SYMPROP_SOFT_EXTENDED) || __LDBL_MANT_DIG__ != 64
#include "base/soft_extended.h"

using extended = SoftExtended;

// Rounds an extended result to the float it is stored as.
inline float store(extended value) {
    return to_float(value);
}
// to_double(extended): rounds to double, on purpose (base/soft_extended.h).
#else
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
#endif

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
