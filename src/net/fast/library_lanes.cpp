// The parts of the library's exp and log in lanes that are not on their main
// paths: the lanes handed to the library, the loops over arrays and the
// self-check against the library.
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
        if (lanes & (1 << t)) out[t] = std::exp(in[t]);
    return _mm256_load_pd(out);
}

__m256d library_log_of_lanes(__m256d x, __m256d result, int lanes) {
    alignas(32) double in[4], out[4];
    _mm256_store_pd(in, x);
    _mm256_store_pd(out, result);
    for (int t = 0; t < 4; ++t)
        if (lanes & (1 << t)) out[t] = std::log(in[t]);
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

// Arguments where the library's exp and log without FMA (which it runs when
// GLIBC_TUNABLES or the processor takes FMA away) round otherwise than its
// FMA versions and the lanes: one in about 25,000 floats for exp, one in
// about 2 million logit arguments for log, found by comparing the two.
constexpr double exp_without_fma_differs[] = {
    -0x1.df6b68p-1, -0x1.ae7c36p-3, -0x1.e03b0ep-6, -0x1.a56788p-6,
    -0x1.5456fcp+5, 0x1.18265p+0,   0x1.709a7ep+8,  0x1.2ce762p-1,
};
constexpr double log_without_fma_differs[] = {
    0x1.d3ec1ebb4f54dp-1, 0x1.857eaaac26fc2p-1, 0x1.9f2d20ca823b5p+22, 0x1.b0e8bb81b5647p+6,
    0x1.3e5754f2419b3p+44, 0x1.ccf37de60f81fp-1, 0x1.40a7004a18592p+38, 0x1.8d3fbca0608aep+0,
};

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether the lanes agree with the library on `count` arguments.
template <class Lanes, class Library>
bool agrees(const double* x, long count, Lanes lanes, Library library) {
    for (long i = 0; i < count; i += 4) {
        alignas(32) double in[4] = {1.0, 1.0, 1.0, 1.0}, out[4];
        for (long t = 0; t < 4 && i + t < count; ++t)
            in[t] = x[i + t];
        _mm256_store_pd(out, lanes(_mm256_load_pd(in)));
        for (long t = 0; t < 4; ++t)
            if (!same_bits(out[t], library(in[t]))) return false;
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
    const auto exp = [](double v) { return std::exp(v); };
    const auto log = [](double v) { return std::log(v); };
    if (!agrees(exp_edges, std::size(exp_edges), library_exp, exp) ||
        !agrees(exp_without_fma_differs, std::size(exp_without_fma_differs), library_exp, exp) ||
        !agrees(x, spread, library_exp, exp))
        return false;
    for (long i = 0; i < spread; ++i)
        x[i] = i % 4 == 0 ? 1 + (next() - 0.5) / 8 : std::ldexp(1 + next(), static_cast<int>(i % 176) - 26);
    return agrees(log_edges, std::size(log_edges), library_log, log) &&
           agrees(log_without_fma_differs, std::size(log_without_fma_differs), library_log, log) &&
           agrees(x, spread, library_log, log);
}

void library_exp_array(const double* x, double* y, long n) {
    each_four(x, y, n, 1.0, [](__m256d v) { return library_exp(v); });
}

void library_log_array(const double* x, double* y, long n) {
    each_four(x, y, n, 2.0, [](__m256d v) { return library_log(v); });
}
