// exp_of and log_of: the steps of the lanes in net/fast/library_lanes-inl.h for
// one double, std::fma exactly where the lanes fuse (and the file is built
// without contraction, so nowhere else), plus the arguments the lanes hand
// over: exp beyond |x| >= 512, log of subnormals, zeros, negatives,
// infinities and NaNs, each as glibc 2.36 answers them.
#include "base/exp_log.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

[[gnu::always_inline]] inline std::uint64_t bits_of(double v) {
    return std::bit_cast<std::uint64_t>(v);
}
[[gnu::always_inline]] inline double from_bits(std::uint64_t u) {
    return std::bit_cast<double>(u);
}

// exp for 512 <= |x| < 1024, where scale = 2^(k/N) would over- or underflow:
// computed from a scale 2^1009 times smaller, or 2^1022 times larger with
// care for a subnormal result.
[[gnu::always_inline]] inline double exp_beyond_scale(double tmp, std::uint64_t scale_bits,
                                                      std::uint64_t shifted_bits) {
    if ((shifted_bits & 0x80000000) == 0) {  // k > 0
        const double scale = from_bits(scale_bits - (1009ULL << 52));
        return 0x1p1009 * std::fma(scale, tmp, scale);
    }
    // Here glibc rounds the product scale x tmp before adding it, in both
    // sums: so do we.
    const double scale = from_bits(scale_bits + (1022ULL << 52));
    double y = scale + scale * tmp;
    if (y < 1.0) {
        // Adding 1 first rounds the subnormal result once, where it is stored.
        double lo = scale - y + scale * tmp;
        const double hi = 1.0 + y;
        lo = 1.0 - hi + y + lo;
        y = (hi + lo) - 1.0;
        if (y == 0.0) y = 0.0;  // never -0
    }
    return 0x1p-1022 * y;
}

// log1p(x - 1) for x in [1 - 2^-4, 1 + 0x1.09p-4).
[[gnu::always_inline]] inline double log_near_one(double x) {
    const double* b = log_data.b;
    const double r = x - 1.0;
    const double r2 = r * r;
    const double r3 = r * r2;
    // y = r^3 (b1 + r b2 + r^2 b3 + r^3 (b4 + r b5 + r^2 b6 + r^3 (b7 + r b8 + r^2 b9 + r^3 b10))).
    const double p1 = std::fma(r2, b[3], std::fma(r, b[2], b[1]));
    const double p4 = std::fma(r2, b[6], std::fma(r, b[5], b[4]));
    const double p7 = std::fma(r3, b[10], std::fma(r2, b[9], std::fma(r, b[8], b[7])));
    const double inner = std::fma(std::fma(p7, r3, p4), r3, p1);
    // r = rhi + rlo with rhi of 26 bits, so that rhi^2 is exact.
    const double split = 0x1p27;
    const double rhi = std::fma(-split, r, std::fma(r, split, r));
    const double rlo = r - rhi;
    // hi + lo = r + b0 r^2, with b0 = -1/2.
    const double rhi2 = rhi * rhi;
    const double hi = std::fma(rhi2, b[0], r);
    double lo = std::fma(rhi2, b[0], r - hi);
    lo = std::fma(b[0] * rlo, r + rhi, lo);
    return hi + std::fma(inner, r3, lo);
}

// log of a positive normal x, from its bits.
[[gnu::always_inline]] inline double log_of_normal(std::uint64_t ix) {
    const LogData& d = log_data;
    // x = 2^k z, z in [OFF, 2 OFF), i the subinterval of z.
    const std::uint64_t tmp = ix - 0x3fe6000000000000ULL;
    const std::uint64_t i = (tmp >> 45) % 128;
    const auto k = static_cast<double>(static_cast<std::int64_t>(tmp) >> 52);
    const double z = from_bits(ix - (tmp & 0xfff0000000000000ULL));
    const double invc = d.table[2 * i], logc = d.table[2 * i + 1];
    // r = z/c - 1 (one rounding), w = k ln2 + log c.
    const double r = std::fma(z, invc, -1.0);
    const double w = std::fma(k, d.ln2_high, logc);
    // hi + lo = r + log c + k ln2.
    const double hi = r + w;
    const double lo = std::fma(k, d.ln2_low, (w - hi) + r);
    // log(x) = lo + r^2 a0 + r^3 (a1 + r a2 + r^2 (a3 + r a4)) + hi.
    const double r2 = r * r;
    const double r3 = r * r2;
    const double p = std::fma(std::fma(r, d.a[4], d.a[3]), r2, std::fma(r, d.a[2], d.a[1]));
    return std::fma(r3, p, std::fma(r2, d.a[0], lo)) + hi;
}

[[gnu::always_inline]] inline double exp_steps(double x) {
    const ExpData& d = exp_data;
    const double magnitude = std::fabs(x);
    if (magnitude < 0x1p-54) return 1.0 + x;
    if (!(magnitude < 1024.0)) {
        if (x != x) return 1.0 + x;
        return x < 0 ? 0.0 : infinity;
    }
    // shifted = round(x N/ln2) + shift, whose low bits are k.
    const double shifted = std::fma(x, d.inverse_ln2_n, d.shift);
    const std::uint64_t k = bits_of(shifted);
    const double kd = shifted - d.shift;
    // r = x - k ln2/N.
    const double r = std::fma(kd, d.negated_ln2_low_n, std::fma(kd, d.negated_ln2_high_n, x));
    // 2^(k/N) ~ scale (1 + tail).
    const std::uint64_t j = k % 128;
    const double tail = from_bits(d.table[2 * j]);
    const std::uint64_t scale_bits = d.table[2 * j + 1] + (k << 45);
    // tmp = tail + r + r^2 (c2 + r c3) + r^4 (c4 + r c5).
    const double r2 = r * r;
    const double low = std::fma(r, d.c[1], d.c[0]);
    const double high = std::fma(r, d.c[3], d.c[2]);
    const double tmp = std::fma(r2 * r2, high, std::fma(low, r2, r + tail));
    if (magnitude >= 512.0) return exp_beyond_scale(tmp, scale_bits, k);
    // exp(x) = scale + scale tmp.
    const double scale = from_bits(scale_bits);
    return std::fma(scale, tmp, scale);
}

[[gnu::always_inline]] inline double log_steps(double x) {
    const std::uint64_t ix = bits_of(x);
    if (x >= 1.0 - 0x1p-4 && x < 1.0 + 0x1.09p-4) return x == 1.0 ? 0.0 : log_near_one(x);
    if (x >= 0x1p-1022 && x < infinity) return log_of_normal(ix);
    if (x == 0) return -infinity;
    if (x == infinity) return x;
    if (x != x) return x + x;
    if (x < 0) return -std::numeric_limits<double>::quiet_NaN();
    // A subnormal: scaled into the normals, its exponent taken back.
    return log_of_normal(bits_of(x * 0x1p52) - (52ULL << 52));
}

// On x86-64 the steps are built twice, for processors with FMA (where
// std::fma is one instruction) and for those without (where it is a call
// into the C library, as exact but slower). Both give the same bits: every
// std::fma rounds once either way.
#if defined(__x86_64__)
[[gnu::target("fma")]] double exp_with_fma(double x) {
    return exp_steps(x);
}
[[gnu::target("fma")]] double log_with_fma(double x) {
    return log_steps(x);
}
#endif

}  // namespace

double exp_of(double x) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("fma")) return exp_with_fma(x);
#endif
    return exp_steps(x);
}

double log_of(double x) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("fma")) return log_with_fma(x);
#endif
    return log_steps(x);
}
