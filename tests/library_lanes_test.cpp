// The exp and log in lanes of every fast set against exp_of and log_of, bit
// for bit: the edges of every path and the special values (handed to the
// scalar functions) at every lane position among ordinary lanes, random
// arguments of every magnitude, and arrays ending within a vector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/exp_log.h"
#include "net/fast/kernel_table.h"
#include "net/kernels.h"
#include "support/kernel_sets.h"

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

// One of the two functions: its name, its array in the lanes of a table and
// its scalar form.
struct Function {
    const char* name;
    void (*KernelTable::*array)(const double*, double*, long);
    double (*scalar)(double);
};
const Function exp_function = {"exp", &KernelTable::library_exp_array, exp_of};
const Function log_function = {"log", &KernelTable::library_log_array, log_of};

// The arguments whose lanes and scalar results differ, as "f(x): lanes,
// scalar" (the first ten).
std::vector<std::string> differences(const KernelTable& table, const Function& f,
                                     const std::vector<double>& x) {
    std::vector<double> y(x.size());
    (table.*f.array)(x.data(), y.data(), static_cast<long>(x.size()));
    std::vector<std::string> found;
    for (size_t i = 0; i < x.size(); ++i)
        if (bits_of(y[i]) != bits_of(f.scalar(x[i])) && found.size() < 10) {
            char line[160];
            std::snprintf(line, sizeof line, "%s(%a) at %zu: %a, scalar %a", f.name, x[i], i, y[i],
                          f.scalar(x[i]));
            found.emplace_back(line);
        }
    return found;
}

// Each of `edges` at every position of arrays of ordinary arguments three
// vectors long and one lane short of that (so at every lane of whole vectors
// and of a partial last one), compared.
std::vector<std::string> differences_at_every_lane(const KernelTable& table, const Function& f,
                                                   const std::vector<double>& edges,
                                                   double ordinary) {
    const long width = table.double_lanes();
    std::vector<std::string> found;
    for (const long length : {3 * width, 3 * width - 1})
        for (const double edge : edges)
            for (long position = 0; position < length && found.empty(); ++position) {
                std::vector<double> x(static_cast<size_t>(length), ordinary);
                x[static_cast<size_t>(position)] = edge;
                found = differences(table, f, x);
            }
    return found;
}

const std::vector<double> exp_edges = {
    0.0, -0.0, subnormal, -subnormal, 0x1p-60, -0x1p-60,
    std::nextafter(0x1p-54, 0.0), 0x1p-54, -0x1p-54,     // where the main path starts
    std::nextafter(512.0, 0.0), -std::nextafter(512.0, 0.0), 512.0, -512.0,  // and ends
    0.5 * std::log(2.0) / 128, 1.0, -1.0, 88.72283935546875, -103.97208,    // float limits
    709.782712893384, 709.7827128933841, -708.3964185322641, -744.44007, -745.1332191019412,
    -745.2, -1e10, 1e10, largest, -largest, infinity, -infinity, not_a_number, -not_a_number};
const std::vector<double> log_edges = {
    1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0),
    std::nextafter(1.0 - 0x1p-4, 0.0), 1.0 - 0x1p-4,                    // where near 1 starts
    std::nextafter(1.0 + 0x1.09p-4, 0.0), 1.0 + 0x1.09p-4,              // and ends
    0x1.6p-1, std::nextafter(0x1.6p-1, 0.0), 0x1.6p0, 0.5, 2.0, 3.0, 10.0,  // subinterval edges
    0x1p-1022, std::nextafter(0x1p-1022, 0.0), subnormal, 0x1p-1040,
    0x1p-24, 0x1p149, largest, 0.0, -0.0, -1.0, -subnormal, infinity, -infinity, not_a_number,
    -not_a_number};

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

// The tests of each set: skipped, and saying why, where the processor (or
// its operating system, or this build) cannot run it.
class LibraryLanes : public KernelSetTest {};

INSTANTIATE_TEST_SUITE_P(, LibraryLanes, ::testing::ValuesIn(family_sets),
                         kernel_set_test_name);

TEST_P(LibraryLanes, SelfCheckPasses) {
    EXPECT_TRUE(table().library_lanes_self_check());
    EXPECT_TRUE(library_lanes_available(table()));
}

TEST_P(LibraryLanes, ExpAtTheEdgesOfItsPaths) {
    EXPECT_EQ(differences(table(), exp_function, exp_edges), std::vector<std::string>());
    EXPECT_EQ(differences_at_every_lane(table(), exp_function, exp_edges, 0.75),
              std::vector<std::string>());
}

TEST_P(LibraryLanes, LogAtTheEdgesOfItsPaths) {
    EXPECT_EQ(differences(table(), log_function, log_edges), std::vector<std::string>());
    EXPECT_EQ(differences_at_every_lane(table(), log_function, log_edges, 3.0),
              std::vector<std::string>());
    // Near 1 among lanes off it, and the reverse.
    EXPECT_EQ(differences_at_every_lane(table(), log_function, {1.03125, 0.9375}, 3.0),
              std::vector<std::string>());
    EXPECT_EQ(differences_at_every_lane(table(), log_function, {3.0, 0.0, 0.5}, 1.03125),
              std::vector<std::string>());
}

TEST_P(LibraryLanes, RandomArgumentsOfEveryMagnitude) {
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
    EXPECT_EQ(differences(table(), exp_function, exps), std::vector<std::string>());
    EXPECT_EQ(differences(table(), log_function, logs), std::vector<std::string>());
}

// Arrays of every length up to three vectors and one lane, some of their
// arguments handed to the scalar functions: each value written where it
// belongs, nothing after the last.
TEST_P(LibraryLanes, ArraysWriteOnlyTheirValues) {
    const double values[17] = {0.25, -3.0, 700.0, 1.0, 0.75, 20.0, 1e-300, 1.5, 0.0625,
                               -0.5, 3.5, 0.125, 2.0, -20.0, 0.875, 1.25, 7.0};
    const long most = 3 * table().double_lanes() + 1;
    std::vector<double> x;
    for (long i = 0; i < most; ++i)
        x.push_back(values[i % 17]);
    for (long n = 0; n <= most; ++n) {
        std::vector<double> y(static_cast<size_t>(most + 1), -7.0), z(y);
        table().library_exp_array(x.data(), y.data(), n);
        table().library_log_array(x.data(), z.data(), n);
        for (long i = 0; i <= most; ++i) {
            const auto at = static_cast<size_t>(i);
            EXPECT_EQ(bits_of(y[at]), bits_of(i < n ? exp_of(x[at]) : -7.0)) << n << " " << i;
            EXPECT_EQ(bits_of(z[at]), bits_of(i < n ? log_of(x[at]) : -7.0)) << n << " " << i;
        }
    }
}

// Bit equality is a sharp test: the plain copy of the main path agrees with
// exp_of, and the same copy with one fused multiply-add split does not.
TEST(LibraryLanesProof, OneRoundingMoreIsSeen) {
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
