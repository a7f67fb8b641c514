// exp_of and log_of on every float, against the lanes of both widths (where
// the processor runs them) and against the C library they follow, glibc 2.36
// with FMA (where it is the library here): exp of each float as a double
// (the sigmoids' arguments), log of each float and of each float's logit
// argument (the input units'). Minutes of work, spread over the processor's
// threads; labelled slow.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/exp_log.h"
#include "net/fast/library_lanes.h"
#include "net/kernels.h"
#include "support/lane_widths.h"
#include "support/reference_library.h"

namespace {

// One computation compared with the scalar function: its name and its values
// for an array of arguments.
struct Rival {
    std::string name;
    void (*values)(const double*, double*, long);
};

// What a comparison found: how many arguments disagree, and the first few.
struct Disagreements {
    std::mutex lock;
    long long count = 0;
    std::vector<std::string> first;
};

// For every float bit pattern, the argument made from it by `argument`, its
// value from `scalar` and from each rival, compared bit for bit.
template <class Argument, class Scalar>
void compare_every_float(Argument argument, Scalar scalar, const std::vector<Rival>& rivals,
                         const char* name, Disagreements& found) {
    constexpr std::uint64_t floats = 1ULL << 32;
    constexpr long block = 1 << 14;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t share = floats / threads + 1;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            std::vector<double> x(block), ours(block), theirs(block);
            const std::uint64_t begin = w * share, end = std::min(floats, begin + share);
            long long count = 0;
            for (std::uint64_t b = begin; b < end; b += block) {
                const long n = static_cast<long>(std::min<std::uint64_t>(block, end - b));
                for (long i = 0; i < n; ++i) {
                    const auto float_bits = static_cast<std::uint32_t>(b + i);
                    float f;
                    std::memcpy(&f, &float_bits, sizeof f);
                    x[i] = argument(f);
                    ours[i] = scalar(x[i]);
                }
                for (const Rival& rival : rivals) {
                    rival.values(x.data(), theirs.data(), n);
                    for (long i = 0; i < n; ++i) {
                        if (std::bit_cast<std::uint64_t>(ours[i]) ==
                            std::bit_cast<std::uint64_t>(theirs[i]))
                            continue;
                        ++count;
                        const std::lock_guard<std::mutex> guard(found.lock);
                        if (found.first.size() < 10) {
                            char line[160];
                            std::snprintf(line, sizeof line, "%s(%a): %a, %s %a", name, x[i],
                                          ours[i], rival.name.c_str(), theirs[i]);
                            found.first.emplace_back(line);
                        }
                    }
                }
            }
            const std::lock_guard<std::mutex> guard(found.lock);
            found.count += count;
        });
    for (std::thread& worker : workers)
        worker.join();
}

void library_exp_values(const double* x, double* y, long n) {
    for (long i = 0; i < n; ++i)
        y[i] = std::exp(x[i]);
}
void library_log_values(const double* x, double* y, long n) {
    for (long i = 0; i < n; ++i)
        y[i] = std::log(x[i]);
}

// The rivals this machine has: the C library where it is the reference, the
// lanes of each width the processor runs. Says on the test's record which
// are missing.
std::vector<Rival> rivals_here(bool exp) {
    std::vector<Rival> rivals;
    if (reference_library_here())
        rivals.push_back({"library", exp ? library_exp_values : library_log_values});
    else
        std::printf("skipped: %s\n", not_the_reference_library);
    for (const LaneWidth& width : lane_widths) {
        if (kernel_set_available(width.set))
            rivals.push_back(
                {std::string(width.name) + " lanes", exp ? width.exp_array : width.log_array});
        else
            std::printf("skipped: no %s lanes on this processor\n", width.name);
    }
    return rivals;
}

// Every float through `argument`, scalar against the rivals, no disagreement.
template <class Argument, class Scalar>
void expect_agreement_on_every_float(Argument argument, Scalar scalar, bool exp,
                                     const char* name) {
    Disagreements found;
    compare_every_float(argument, scalar, rivals_here(exp), name, found);
    EXPECT_EQ(found.count, 0);
    EXPECT_EQ(found.first, std::vector<std::string>());
}

double as_double(float f) {
    return f;
}

}  // namespace

TEST(ExpLogOnEveryFloat, Exp) {
    expect_agreement_on_every_float(as_double, exp_of, true, "exp");
}

TEST(ExpLogOnEveryFloat, Log) {
    expect_agreement_on_every_float(as_double, log_of, false, "log");
}

TEST(ExpLogOnEveryFloat, LogOfTheLogitArgument) {
    expect_agreement_on_every_float(logit_argument, log_of, false, "log");
}
