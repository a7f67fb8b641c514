// The exp and log in lanes, four and eight, against exp_of and log_of, bit
// for bit: the edges of every path and the special values (handed to the
// scalar functions within groups of ordinary lanes), random arguments of
// every magnitude, and groups shorter than a whole one.
#include <gtest/gtest.h>

// The fast kernel sets, and the exp and log in their lanes, are built for
// x86-64 only; elsewhere the plain set runs alone.
#if defined(__x86_64__)

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "net/fast/library_lanes.h"
#include "net/kernels.h"
#include "support/lane_widths.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double subnormal = std::numeric_limits<double>::denorm_min();

std::uint64_t bits_of(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The arguments whose lanes and scalar results differ, as "x: lanes, scalar".
std::vector<std::string> exp_differences(const LaneWidth& width, const std::vector<double>& x) {
    std::vector<double> y(x.size());
    width.exp_array(x.data(), y.data(), static_cast<long>(x.size()));
    std::vector<std::string> differences;
    for (size_t i = 0; i < x.size(); ++i)
        if (bits_of(y[i]) != bits_of(exp_of(x[i])) && differences.size() < 10) {
            char line[120];
            std::snprintf(line, sizeof line, "exp(%a): %a, scalar %a", x[i], y[i], exp_of(x[i]));
            differences.push_back(line);
        }
    return differences;
}
std::vector<std::string> log_differences(const LaneWidth& width, const std::vector<double>& x) {
    std::vector<double> y(x.size());
    width.log_array(x.data(), y.data(), static_cast<long>(x.size()));
    std::vector<std::string> differences;
    for (size_t i = 0; i < x.size(); ++i)
        if (bits_of(y[i]) != bits_of(log_of(x[i])) && differences.size() < 10) {
            char line[120];
            std::snprintf(line, sizeof line, "log(%a): %a, scalar %a", x[i], y[i], log_of(x[i]));
            differences.push_back(line);
        }
    return differences;
}

// The exp on its main path, written plainly from the same data:
// `fused_last` false rounds the last product scale x tmp before adding.
double exp_main_path(double x, bool fused_last) {
    const ExpData& d = exp_data;
    const double shifted = std::fma(x, d.inverse_ln2_n, d.shift);
    const std::uint64_t k = bits_of(shifted);
    const double kd = shifted - d.shift;
    const double r = std::fma(kd, d.negated_ln2_low_n, std::fma(kd, d.negated_ln2_high_n, x));
    const std::uint64_t j = k % 128;
    double tail, scale;
    const std::uint64_t scale_bits = d.table[2 * j + 1] + (k << 45);
    std::memcpy(&tail, &d.table[2 * j], sizeof tail);
    std::memcpy(&scale, &scale_bits, sizeof scale);
    const double r2 = r * r;
    const double tmp = std::fma(r2 * r2, std::fma(r, d.c[3], d.c[2]),
                                std::fma(std::fma(r, d.c[1], d.c[0]), r2, r + tail));
    if (fused_last) return std::fma(scale, tmp, scale);
    const double product = scale * tmp;
    return scale + product;
}

}  // namespace

class LibraryLanes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fast_kernels_available())
            GTEST_SKIP() << "no exp and log in lanes here: the processor lacks AVX2 and FMA";
    }
};

// The tests of each width: skipped, and saying why, where the processor (or
// its operating system) cannot run it.
class LibraryLaneWidths : public LaneWidthTest {};

INSTANTIATE_TEST_SUITE_P(, LibraryLaneWidths, ::testing::ValuesIn(lane_widths),
                         lane_width_name);

TEST_F(LibraryLanes, SelfCheckPasses) {
    EXPECT_TRUE(library_lanes_self_check());
    EXPECT_TRUE(library_lanes_available());
}

TEST_P(LibraryLaneWidths, ExpAtTheEdgesOfItsPaths) {
    const std::vector<double> x = {
        0.0, -0.0, subnormal, -subnormal, 0x1p-60, -0x1p-60,
        std::nextafter(0x1p-54, 0.0), 0x1p-54, -0x1p-54,     // where the main path starts
        std::nextafter(512.0, 0.0), -std::nextafter(512.0, 0.0), 512.0, -512.0,  // and ends
        0.5 * std::log(2.0) / 128, 1.0, -1.0, 88.72283935546875, -103.97208,    // float limits
        709.782712893384, 709.7827128933841, -708.3964185322641, -744.44007, -745.1332191019412,
        -745.2, -1e10, 1e10, largest, -largest, infinity, -infinity, not_a_number, -not_a_number};
    EXPECT_EQ(exp_differences(GetParam(), x), std::vector<std::string>());
}

TEST_P(LibraryLaneWidths, LogAtTheEdgesOfItsPaths) {
    const std::vector<double> x = {
        1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0),
        std::nextafter(1.0 - 0x1p-4, 0.0), 1.0 - 0x1p-4,                    // where near 1 starts
        std::nextafter(1.0 + 0x1.09p-4, 0.0), 1.0 + 0x1.09p-4,              // and ends
        0x1.6p-1, std::nextafter(0x1.6p-1, 0.0), 0x1.6p0, 0.5, 2.0, 3.0, 10.0,  // subinterval edges
        0x1p-1022, std::nextafter(0x1p-1022, 0.0), subnormal, 0x1p-1040,
        0x1p-24, 0x1p149, largest, 0.0, -0.0, -1.0, -subnormal, infinity, -infinity, not_a_number, -not_a_number};
    EXPECT_EQ(log_differences(GetParam(), x), std::vector<std::string>());
}

TEST_P(LibraryLaneWidths, RandomArgumentsOfEveryMagnitude) {
    std::mt19937_64 random(20261223);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> exps, logs;
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t float_bits = static_cast<std::uint32_t>(random());
        float f;
        std::memcpy(&f, &float_bits, sizeof f);
        exps.push_back(f);                                     // any float, as the sigmoids take it
        exps.push_back(unit(random) * 1460.0 - 750.0);         // any finite result
        exps.push_back(std::ldexp(unit(random) - 0.5, -20 + static_cast<int>(i % 30)));
        logs.push_back(logit_argument(f));                     // as the input units take it
        std::uint64_t double_bits = random() >> 1;             // any positive double
        double v;
        std::memcpy(&v, &double_bits, sizeof v);
        logs.push_back(v);
        logs.push_back(1.0 + (unit(random) - 0.5) * 0.25);     // around the path near 1
    }
    EXPECT_EQ(exp_differences(GetParam(), exps), std::vector<std::string>());
    EXPECT_EQ(log_differences(GetParam(), logs), std::vector<std::string>());
}

// Bit equality is a sharp test: the plain copy of the main path agrees with
// exp_of, and the same copy with one fused multiply-add split does not.
TEST_F(LibraryLanes, OneRoundingMoreIsSeen) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> argument(-500.0, 500.0);
    int fused_differences = 0, split_differences = 0;
    for (int i = 0; i < 100000; ++i) {
        const double x = argument(random);
        fused_differences += bits_of(exp_main_path(x, true)) != bits_of(exp_of(x));
        split_differences += bits_of(exp_main_path(x, false)) != bits_of(exp_of(x));
    }
    EXPECT_EQ(fused_differences, 0);
    EXPECT_GT(split_differences, 20);
}

TEST_P(LibraryLaneWidths, ShortGroupsWriteOnlyTheirValues) {
    const double x[17] = {0.25, -3.0, 700.0, 1.0, 0.75, 20.0, 1e-300, 1.5, 0.0625,
                          -0.5, 3.5, 0.125, 2.0, -20.0, 0.875, 1.25, 7.0};
    for (long n = 0; n <= 17; ++n) {
        double y[18], z[18];
        for (double& v : y)
            v = -7.0;
        for (double& v : z)
            v = -7.0;
        GetParam().exp_array(x, y, n);
        GetParam().log_array(x, z, n);
        for (long i = 0; i < 18; ++i) {
            EXPECT_EQ(bits_of(y[i]), bits_of(i < n ? exp_of(x[i]) : -7.0)) << n << " " << i;
            EXPECT_EQ(bits_of(z[i]), bits_of(i < n ? log_of(x[i]) : -7.0)) << n << " " << i;
        }
    }
}

#else

TEST(LibraryLanes, BuiltForX86Only) {
    GTEST_SKIP() << "the fast kernel sets are built for x86-64 only";
}

#endif  // __x86_64__
