// The library's exp and log in lanes, four and eight, against the library on
// every float: exp
// of each float as a double (the sigmoids' arguments), log of the logit
// argument of each float (the input units'). Minutes of work, spread over the
// processor's threads; labelled slow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "net/fast/library_lanes.h"
#include "net/kernels.h"
#include "support/lane_widths.h"

namespace {

// What a comparison found: how many arguments disagree, and the first few.
struct Disagreements {
    std::mutex lock;
    long long count = 0;
    std::vector<std::string> first;
};

// For every float bit pattern, the argument made from it by `argument`, its
// value from `lanes` (over an array) and from `library`, compared bit for bit.
template <class Argument, class Lanes, class Library>
void compare_every_float(Argument argument, Lanes lanes, Library library, const char* name,
                         Disagreements& found) {
    constexpr std::uint64_t floats = 1ULL << 32;
    constexpr long block = 1 << 14;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t share = floats / threads + 1;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            std::vector<double> x(block), y(block);
            const std::uint64_t begin = w * share, end = std::min(floats, begin + share);
            long long count = 0;
            for (std::uint64_t b = begin; b < end; b += block) {
                const long n = static_cast<long>(std::min<std::uint64_t>(block, end - b));
                for (long i = 0; i < n; ++i) {
                    const std::uint32_t float_bits = static_cast<std::uint32_t>(b + i);
                    float f;
                    std::memcpy(&f, &float_bits, sizeof f);
                    x[i] = argument(f);
                }
                lanes(x.data(), y.data(), n);
                for (long i = 0; i < n; ++i) {
                    const double expected = library(x[i]);
                    if (std::memcmp(&expected, &y[i], sizeof expected) == 0) continue;
                    ++count;
                    const std::lock_guard<std::mutex> guard(found.lock);
                    if (found.first.size() < 10) {
                        char line[120];
                        std::snprintf(line, sizeof line, "%s(%a): %a, library %a", name, x[i], y[i],
                                      expected);
                        found.first.push_back(line);
                    }
                }
            }
            const std::lock_guard<std::mutex> guard(found.lock);
            found.count += count;
        });
    for (std::thread& worker : workers)
        worker.join();
}

}  // namespace

class LibraryLanesOnEveryFloat : public LaneWidthTest {};

INSTANTIATE_TEST_SUITE_P(, LibraryLanesOnEveryFloat, ::testing::ValuesIn(lane_widths),
                         lane_width_name);

TEST_P(LibraryLanesOnEveryFloat, Exp) {
    Disagreements found;
    compare_every_float([](float f) { return static_cast<double>(f); }, GetParam().exp_array,
                        [](double x) { return std::exp(x); }, "exp", found);
    EXPECT_EQ(found.count, 0);
    EXPECT_EQ(found.first, std::vector<std::string>());
}

TEST_P(LibraryLanesOnEveryFloat, LogOfTheLogitArgument) {
    Disagreements found;
    compare_every_float([](float f) { return logit_argument(f); }, GetParam().log_array,
                        [](double x) { return std::log(x); }, "log", found);
    EXPECT_EQ(found.count, 0);
    EXPECT_EQ(found.first, std::vector<std::string>());
}
