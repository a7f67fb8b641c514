// The exp and log in lanes (library_lanes-inl.h) as kernel entries, once per
// target: over arrays, and their self-check against exp_of and log_of; and
// the question whether a set's kernels may use them, the self-check of its
// table.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/library_lanes.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "base/exp_log.h"
#include "net/fast/kernel_table.h"
#include "net/fast/lanes-inl.h"
#include "net/fast/library_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET

namespace {

// y[i] = lanes(d, x[i]) for the `rest` (fewer than a vector's) i from 0:
// one partial vector, filled with `filler`, an argument on the main path, of
// which only the first lanes are read and stored. Out of line, so that the
// loop over whole vectors stays as short as it can be.
template <class Lanes>
HWY_NOINLINE void rest_of_array(const double* x, double* y, long rest, double filler,
                                Lanes lanes) {
    const hn::ScalableTag<double> d;
    const auto first = hn::FirstN(d, static_cast<size_t>(rest));
    const auto v = hn::IfThenElse(first, load_first(d, rest, x), hn::Set(d, filler));
    store_first(d, lanes(d, v), rest, y);
}

// y[i] = lanes(d, x[i]) for i = 0..n-1, a vector at a time, the rest as
// above.
template <class Lanes>
HWY_INLINE void each_vector(const double* x, double* y, long n, double filler, Lanes lanes) {
    const hn::ScalableTag<double> d;
    const auto width = static_cast<long>(hn::Lanes(d));
    long i = 0;
    for (; i + width <= n; i += width)
        hn::StoreU(lanes(d, hn::LoadU(d, x + i)), d, y + i);
    if (i < n) rest_of_array(x + i, y + i, n - i, filler, lanes);
}

struct Exp {
    template <class D>
    HWY_INLINE hn::Vec<D> operator()(D d, hn::Vec<D> x) const {
        return library_exp(d, x);
    }
};
struct Log {
    template <class D>
    HWY_INLINE hn::Vec<D> operator()(D d, hn::Vec<D> x) const {
        return library_log(d, x);
    }
};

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

// Whether the lanes agree with the scalar function, bit for bit, on `count`
// (at most `spread`) arguments.
constexpr long spread = 256;
template <class Lanes, class Scalar>
bool agrees(const double* x, long count, Lanes lanes, Scalar scalar) {
    double y[spread];
    each_vector(x, y, count, 1.0, lanes);
    for (long i = 0; i < count; ++i)
        if (std::bit_cast<std::uint64_t>(y[i]) != std::bit_cast<std::uint64_t>(scalar(x[i])))
            return false;
    return true;
}

}  // namespace

bool library_lanes_self_check() {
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
    if (!agrees(exp_edges, std::size(exp_edges), Exp(), exp_of) ||
        !agrees(x, spread, Exp(), exp_of))
        return false;
    for (long i = 0; i < spread; ++i)
        x[i] = i % 4 == 0 ? 1 + (next() - 0.5) / 8
                          : std::ldexp(1 + next(), static_cast<int>(i % 176) - 26);
    return agrees(log_edges, std::size(log_edges), Log(), log_of) &&
           agrees(x, spread, Log(), log_of);
}

void library_exp_array(const double* x, double* y, long n) {
    each_vector(x, y, n, 1.0, Exp());
}

void library_log_array(const double* x, double* y, long n) {
    each_vector(x, y, n, 2.0, Log());
}

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
bool library_lanes_available(const KernelTable& table) {
    return table.library_lanes_self_check();
}
#endif  // HWY_ONCE
