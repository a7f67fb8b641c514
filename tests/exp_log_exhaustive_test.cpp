// exp_of and log_of on every float, against the lanes of every fast set the
// processor runs and against the C library they follow, glibc 2.36 with FMA
// (where it is the library here): exp of each float as a double (the
// sigmoids' arguments), log of each float and of each float's logit argument
// (the input units'). Minutes of work, spread over the processor's threads;
// labelled slow. Under an emulator (a cross build's tests), which runs them
// many times slower, one float of every run of `stride`, each run's at
// another place in it.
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
#include "net/fast/kernel_table.h"
#include "net/kernels.h"
#include "support/kernel_sets.h"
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

// One float of every run of this many (a power of two): all of them, or
// under an emulator one in 32, with which the three comparisons, 2^27 floats
// each, take about two minutes on two cores (qemu 7.2, the three sets).
#if defined(PROGRAM_EMULATOR)
constexpr std::uint64_t stride = 32;
#else
constexpr std::uint64_t stride = 1;
#endif

// The float bit pattern of sample s: s itself, or under an emulator one of
// run s of `stride` patterns, at a place of its own.
std::uint32_t sample_bits(std::uint64_t s) {
    const std::uint64_t place = (s * 0x9E3779B97F4A7C15ULL >> 32) % stride;
    return static_cast<std::uint32_t>(s * stride + place);
}

// For every float bit pattern (or one of each run of `stride`), the argument
// made from it by `argument`, its value from `scalar` and from each rival,
// compared bit for bit.
template <class Argument, class Scalar>
void compare_every_float(Argument argument, Scalar scalar, const std::vector<Rival>& rivals,
                         const char* name, Disagreements& found) {
    constexpr std::uint64_t samples = (1ULL << 32) / stride;
    constexpr long block = 1 << 14;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t share = samples / threads + 1;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            std::vector<double> x(block), ours(block), theirs(block);
            const std::uint64_t begin = w * share, end = std::min(samples, begin + share);
            long long count = 0;
            for (std::uint64_t b = begin; b < end; b += block) {
                const long n = static_cast<long>(std::min<std::uint64_t>(block, end - b));
                for (long i = 0; i < n; ++i) {
                    const std::uint32_t float_bits = sample_bits(b + i);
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
// lanes of each set the processor runs. Says on the test's record which
// are missing.
std::vector<Rival> rivals_here(bool exp) {
    std::vector<Rival> rivals;
    if (stride > 1)
        std::printf("under an emulator: one float of every %llu\n",
                    static_cast<unsigned long long>(stride));
    if (reference_library_here())
        rivals.push_back({"library", exp ? library_exp_values : library_log_values});
    else
        std::printf("skipped: %s\n", not_the_reference_library);
    for (const KernelSet set : family_sets) {
        const std::string set_name = kernel_set_name(set);
        if (kernel_set_available(set)) {
            const KernelTable& table = *kernel_table(set);
            rivals.push_back({set_name + " lanes",
                              exp ? table.library_exp_array : table.library_log_array});
        } else {
            std::printf("skipped: no %s lanes here\n", set_name.c_str());
        }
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
