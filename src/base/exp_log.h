// symprop's own exp and log of a double: the table-driven algorithms of glibc
// 2.36 as it runs them on a processor with FMA, operation for operation, so
// that every machine gives their bits whatever its C library. The same
// tables and steps run in lanes in the fast kernels (net/fast/library_lanes-inl.h).
#pragma once

#include <cstdint>

// exp: x = k ln2/N + r with N = 128 and |r| <= ln2/2N, exp(x) = 2^(k/N) exp(r),
// 2^(k/N) = 2^(k div N) x 2^(j/N) from the table (j = k mod N), exp(r) - 1 by
// a polynomial of degree 5.
struct ExpData {
    double inverse_ln2_n;       // N/ln2
    double shift;               // 1.5 x 2^52: z + shift rounds z to an integer
    double negated_ln2_high_n;  // -ln2/N rounded so that k x it is exact
    double negated_ln2_low_n;   // the rest of -ln2/N
    double c[4];                // exp(r) - 1 ~ r + c[0] r^2 + c[1] r^3 + c[2] r^4 + c[3] r^5
    // For j = 0..N-1: [2j] the bits of the tail t of 2^(j/N) (2^(j/N) ~ s (1 + t)),
    // [2j+1] the bits of s minus j << 45 (adding k << 45 gives 2^(k/N) whole).
    std::uint64_t table[256];
};
extern const ExpData exp_data;

// log: x = 2^k z with z in [OFF, 2 OFF) (OFF = 0x3fe6000000000000 as bits),
// log(x) = k ln2 + log(c) + log1p(z/c - 1) for c near the centre of z's
// subinterval (one of N = 128); near 1 (x in [1 - 2^-4, 1 + 0x1.09p-4))
// log1p(x - 1) by a polynomial of its own.
struct LogData {
    double ln2_high;  // ln2 rounded so that k x it is exact
    double ln2_low;   // the rest of ln2
    double a[5];      // log1p(r) - r ~ a[0] r^2 + ... + a[4] r^6
    double b[11];     // near 1: log1p(r) ~ r + b[0] r^2 + ... + b[10] r^12
    // For subinterval i = 0..N-1: [2i] 1/c, [2i+1] log(c).
    double table[256];
};
extern const LogData log_data;

// e^x, equal to the bit to glibc 2.36's exp with FMA for every double (the
// tests compare every float and a sample of doubles). Beyond its range: +0
// below about -745.13, +infinity above about 709.78; a NaN comes back quiet.
double exp_of(double x);
// ln x, equal to the bit to glibc 2.36's log with FMA for every positive
// double, subnormals included. log(+0) = log(-0) = -infinity, log(+inf) =
// +infinity; a negative x gives the NaN x86-64 makes for an invalid operation
// (sign bit set), a NaN comes back quiet.
double log_of(double x);
