// exp_of and log_of: the answers of our own for the arguments training never
// passes (NaNs, exp beyond |x| >= 512, log of zeros, negatives, infinities
// and subnormals), as fixed bits that every machine must give; and, where the
// C library is glibc 2.36 with FMA, agreement with it on sampled doubles of
// every magnitude (every float: the tests labelled slow).
#include "base/exp_log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/reference_library.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double subnormal = std::numeric_limits<double>::denorm_min();

std::uint64_t bits_of(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

std::string hex(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

struct Case {
    double x;
    double expected;
};

// The arguments of `cases` whose results differ from the expected bits.
template <class Function>
std::vector<std::string> differences(Function function, const std::vector<Case>& cases) {
    std::vector<std::string> found;
    for (const Case& c : cases)
        if (bits_of(function(c.x)) != bits_of(c.expected))
            found.push_back(hex(c.x) + ": " + hex(function(c.x)) + ", expected " + hex(c.expected));
    return found;
}

// The arguments whose results differ from the C library's.
template <class Ours, class Library>
std::vector<std::string> library_differences(Ours ours, Library library,
                                             const std::vector<double>& x) {
    std::vector<std::string> found;
    for (const double v : x)
        if (bits_of(ours(v)) != bits_of(library(v)) && found.size() < 10)
            found.push_back(hex(v) + ": " + hex(ours(v)) + ", library " + hex(library(v)));
    return found;
}

}  // namespace

// Beyond |x| >= 512 the scale 2^(k/N) leaves the doubles and is taken from
// further off: results just below overflow, at it, in the subnormals (rounded
// once) and below them, and the infinities.
TEST(ExpOf, AnswersBeyondTheRangeTrainingPasses) {
    const std::vector<Case> cases = {
        {512.0, 0x1.9476504ba852ep+738},
        {-512.0, 0x1.44109edb20931p-739},
        {600.5, 0x1.43ab129a8811ap+866},
        {-600.5, 0x1.94f535b837056p-867},
        {-0x1.452b257795a7cp+9, 0x1.b21c48ff2811ep-939},  // rounded otherwise if fused
        {709.782712893384, 0x1.fffffffffff2ap+1023},  // the largest finite result
        {709.7827128933841, infinity},
        {1023.9, infinity},
        {1024.0, infinity},
        {largest, infinity},
        {infinity, infinity},
        {-708.3964185322641, 0x1.000000000007cp-1022},
        {-708.39741853226406, 0x0.ffbe7f2b78e35p-1022},  // the largest subnormals
        {-709.0, 0x0.8bfe55de02338p-1022},
        {-740.0, 0x0.0000000000055p-1022},
        {-744.44007192138126, 0x0.0000000000001p-1022},
        {-745.13321910194111, 0x0.0000000000001p-1022},  // the last nonzero result
        {-745.1332191019412, 0.0},
        {-745.2, 0.0},
        {-1024.0, 0.0},
        {-largest, 0.0},
        {-infinity, 0.0},
        {0.0, 1.0},
        {-0.0, 1.0},
        {subnormal, 1.0},
        {0x1p-60, 1.0},
    };
    EXPECT_EQ(differences(exp_of, cases), std::vector<std::string>());
}

// The answers for what has no logarithm, and for the subnormals, which are
// scaled into the normal doubles first.
TEST(LogOf, AnswersOutsideTheNormalPositiveDoubles) {
    const std::vector<Case> cases = {
        {0.0, -infinity},
        {-0.0, -infinity},
        {infinity, infinity},
        {subnormal, -0x1.74385446d71c3p+9},
        {0x1.8p-1060, -0x1.6f2a4f5736e06p+9},
        {0x1p-1030, -0x1.64f886378b146p+9},
        {0x0.123456789abcdp-1022, -0x1.63851c6ee5d29p+9},
        {0x0.fffffffffffffp-1022, -0x1.6232bdd7abcd2p+9},  // the largest subnormal
        {0x1p-1022, -0x1.6232bdd7abcd2p+9},
        {1.0, 0.0},
        {largest, 0x1.62e42fefa39efp+9},
    };
    EXPECT_EQ(differences(log_of, cases), std::vector<std::string>());
    // A negative argument gives the NaN an invalid operation makes on
    // x86-64, its sign bit set, on every machine.
    for (const double x : {-1.0, -subnormal, -largest, -infinity}) {
        const double y = log_of(x);
        EXPECT_TRUE(std::isnan(y)) << x;
        EXPECT_TRUE(std::signbit(y)) << x;
    }
}

// Arguments where a C library without FMA (glibc on an older processor, or
// with GLIBC_TUNABLES taking FMA away; musl) rounds otherwise, found by
// comparing the two: these bits are what every machine gives.
TEST(ExpOfAndLogOf, GiveTheFusedResultsWhereOtherLibrariesRoundOtherwise) {
    const std::vector<Case> exps = {
        {-0x1.df6b68p-1, 0x1.917582fe297abp-2},  {-0x1.ae7c36p-3, 0x1.9eefe13419309p-1},
        {-0x1.e03b0ep-6, 0x1.f135e99ad798bp-1},  {-0x1.a56788p-6, 0x1.f2ffc00eda783p-1},
        {-0x1.5456fcp+5, 0x1.8a9546f4aa535p-62}, {0x1.18265p+0, 0x1.7e5c626bbd359p+1},
        {0x1.709a7ep+8, 0x1.b852d09f6fc3fp+531}, {0x1.2ce762p-1, 0x1.ccc2e89893845p+0},
    };
    const std::vector<Case> logs = {
        {0x1.d3ec1ebb4f54dp-1, -0x1.70bb3259ba34fp-4},
        {0x1.857eaaac26fc2p-1, -0x1.18099a4b42ef7p-2},
        {0x1.9f2d20ca823b5p+22, 0x1.f772cced855b7p+3},
        {0x1.b0e8bb81b5647p+6, 0x1.2bca7b0db86dcp+2},
        {0x1.3e5754f2419b3p+44, 0x1.eb7676fe645e3p+4},
        {0x1.ccf37de60f81fp-1, -0x1.ae36a32df2b7ep-4},
        {0x1.40a7004a18592p+38, 0x1.a9094f55cbcc4p+4},
        {0x1.8d3fbca0608aep+0, 0x1.c1ee58163e201p-2},
    };
    EXPECT_EQ(differences(exp_of, exps), std::vector<std::string>());
    EXPECT_EQ(differences(log_of, logs), std::vector<std::string>());
}

TEST(ExpOfAndLogOf, NaNsComeBackQuietWithTheirSign) {
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    const double signalling = std::numeric_limits<double>::signaling_NaN();
    for (const double x : {quiet, -quiet, signalling, -signalling}) {
        for (const double y : {exp_of(x), log_of(x)}) {
            EXPECT_TRUE(std::isnan(y));
            EXPECT_EQ(std::signbit(y), std::signbit(x));
            EXPECT_NE(bits_of(y) & 0x0008000000000000ULL, 0U) << "not quiet: " << hex(y);
        }
    }
}

// Random doubles of every magnitude and sign, around 1 and over the range
// the sigmoids' exp takes, against the C library that is the definition.
TEST(ExpOfAndLogOf, AgreeWithTheReferenceLibraryOnSampledDoubles) {
    if (!reference_library_here()) GTEST_SKIP() << not_the_reference_library;
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> exps, logs;
    for (int i = 0; i < 300000; ++i) {
        const double any = std::bit_cast<double>(random());
        exps.push_back(any);
        exps.push_back(unit(random) * 2100.0 - 1050.0);
        exps.push_back(std::ldexp(unit(random) - 0.5, -60 + static_cast<int>(i % 72)));
        logs.push_back(std::fabs(any));
        logs.push_back(1.0 + (unit(random) - 0.5) * 0.25);
        logs.push_back(std::bit_cast<double>(random() >> 12));  // subnormal
    }
    const auto library_exp = [](double x) { return std::exp(x); };
    const auto library_log = [](double x) { return std::log(x); };
    EXPECT_EQ(library_differences(exp_of, library_exp, exps), std::vector<std::string>());
    EXPECT_EQ(library_differences(log_of, library_log, logs), std::vector<std::string>());
}
