// The software extended numbers against the x87 (where long double is the
// x87's format): every operation on operands of every kind, random ones and
// ones built so that a result lands on, or next to, a midpoint of the format
// it is rounded to, each result compared bit for bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether long double here is the x87's format, so that there is a reference.
bool x87_here();

struct ExtendedCheck {
    long operations = 0;                 // results compared
    long mismatches = 0;                 // of them not equal to the x87's
    std::vector<std::string> described;  // the first few mismatches, for the report
};

// `rounds` rounds of operands drawn from `seed`, each giving every operation
// (+, -, x, /, the comparisons, rounding to float and to double, conversion
// from float, double and integers) a few operands. Only where x87_here().
ExtendedCheck check_against_x87(std::uint64_t seed, long rounds);
