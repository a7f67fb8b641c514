// The parts of the exp and log in lanes that are not on their main paths:
// the lanes handed to exp_of and log_of, the loops over arrays and the
// self-check against exp_of and log_of.
#include "net/fast/library_lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

__m256d library_exp_of_lanes(__m256d x, __m256d result, int lanes) {
    alignas(32) double in[4], out[4];
    _mm256_store_pd(in, x);
    _mm256_store_pd(out, result);
    for (int t = 0; t < 4; ++t)
        if (lanes & (1 << t)) out[t] = exp_of(in[t]);
    return _mm256_load_pd(out);
}

__m256d library_log_of_lanes(__m256d x, __m256d result, int lanes) {
    alignas(32) double in[4], out[4];
    _mm256_store_pd(in, x);
    _mm256_store_pd(out, result);
    for (int t = 0; t < 4; ++t)
        if (lanes & (1 << t)) out[t] = log_of(in[t]);
    return _mm256_load_pd(out);
}

namespace {

// y[i] = lanes(x[i]) for i = 0..n-1, four at a time; a last group of fewer
// than four is filled with `filler`, an argument on the main path.
template <class Lanes>
void each_four(const double* x, double* y, long n, double filler, Lanes lanes) {
    long i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(y + i, lanes(_mm256_loadu_pd(x + i)));
    if (i == n) return;
    alignas(32) double in[4] = {filler, filler, filler, filler}, out[4];
    std::memcpy(in, x + i, sizeof(double) * (n - i));
    _mm256_store_pd(out, lanes(_mm256_load_pd(in)));
    std::memcpy(y + i, out, sizeof(double) * (n - i));
}

// Arguments for the self-check: the edges of every path and the special
// values, then a spread of ordinary ones.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double exp_edges[] = {
    0.0,     -0.0,    0x1p-60,  -0x1p-60, 0x1p-54,  -0x1p-54,  0x1.fffffffffffffp-55,
    0x1p-40, 1.0,     -1.0,     0.5,      511.9,    -511.9,    0x1.fffffffffffffp+8,
    512.0,   -512.0,  700.0,    709.78,   709.79,   -708.0,    -740.0,
    -745.2,  -746.0,  1e300,    -1e300,   infinity, -infinity, std::numeric_limits<double>::quiet_NaN(),
};
constexpr double log_edges[] = {
    1.0,     1.0 - 0x1p-4,         0x1.ffffffffffffp-1 - 0x1p-4, 1.0 + 0x1.09p-4,
    0x1.108ffffffffffp+0,          0.999,    1.001,      0.5,       2.0,      3.0,
    0x1p-1022, 0x1p-1030,          0x1p-24,  0x1p149,    1e300,     0x1.fffffffffffffp+1023,
    0.0,     -0.0,    -1.0,        infinity, -infinity,  std::numeric_limits<double>::quiet_NaN(),
};

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether the lanes agree with the scalar function on `count` arguments.
template <class Lanes, class Scalar>
bool agrees(const double* x, long count, Lanes lanes, Scalar scalar) {
    for (long i = 0; i < count; i += 4) {
        alignas(32) double in[4] = {1.0, 1.0, 1.0, 1.0}, out[4];
        for (long t = 0; t < 4 && i + t < count; ++t)
            in[t] = x[i + t];
        _mm256_store_pd(out, lanes(_mm256_load_pd(in)));
        for (long t = 0; t < 4; ++t)
            if (!same_bits(out[t], scalar(in[t]))) return false;
    }
    return true;
}

}  // namespace

bool library_lanes_self_check() {
    constexpr long spread = 256;
    double x[spread];
    // The arguments of the exp of sigmoids and of the log of logits: every
    // magnitude from 2^-30 to 2^9 of either sign, then every binade of the
    // positive doubles a float's logit argument reaches, a quarter of them
    // around 1.
    unsigned long state = 12345;
    const auto next = [&] {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<double>(state >> 11) * 0x1p-53;  // in [0, 1)
    };
    for (long i = 0; i < spread; ++i)
        x[i] = (i % 2 ? -1 : 1) * std::ldexp(1 + next(), static_cast<int>(i % 40) - 30);
    if (!agrees(exp_edges, std::size(exp_edges), library_exp, exp_of) ||
        !agrees(x, spread, library_exp, exp_of))
        return false;
    for (long i = 0; i < spread; ++i)
        x[i] = i % 4 == 0 ? 1 + (next() - 0.5) / 8 : std::ldexp(1 + next(), static_cast<int>(i % 176) - 26);
    return agrees(log_edges, std::size(log_edges), library_log, log_of) &&
           agrees(x, spread, library_log, log_of);
}

void library_exp_array(const double* x, double* y, long n) {
    each_four(x, y, n, 1.0, [](__m256d v) { return library_exp(v); });
}

void library_log_array(const double* x, double* y, long n) {
    each_four(x, y, n, 2.0, [](__m256d v) { return library_log(v); });
}
