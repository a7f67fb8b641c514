// Sums kept exact in two doubles: the rounded sum and the error its rounding
// made, for the figures that must not depend on the order of the machine's
// roundings (the log-factorials of the chance levels, the lengths of the
// Procrustes fit).
#pragma once

// a + b = sum + error exactly (Knuth's two-sum); returns the sum.
inline double two_sum(double a, double b, double& error) {
    const double sum = a + b;
    const double b_part = sum - a;
    error = (a - (sum - b_part)) + (b - b_part);
    return sum;
}
