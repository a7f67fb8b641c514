// The software extended numbers against the x87 on a quarter of a billion
// operations, spread over the processor's threads: every operation on
// random operands and on operands built to land on midpoints, each result
// compared bit for bit. Labelled slow (a few seconds of processor time).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/extended_cases.h"

TEST(SoftExtendedAgainstTheX87, AQuarterOfABillionOperations) {
    if (!x87_here()) GTEST_SKIP() << "long double is not the x87's format here: no reference";
    constexpr long rounds = 4400000;  // about 57 operations each
    const long threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<ExtendedCheck> checks(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (long t = 0; t < threads; ++t) {
        workers.emplace_back([&checks, t, threads] {
            const long share = rounds / threads + (t < rounds % threads ? 1 : 0);
            checks[static_cast<std::size_t>(t)] = check_against_x87(1000 + t, share);
        });
    }
    for (std::thread& worker : workers) worker.join();
    long operations = 0, mismatches = 0;
    for (const ExtendedCheck& check : checks) {
        operations += check.operations;
        mismatches += check.mismatches;
        for (const std::string& mismatch : check.described) ADD_FAILURE() << mismatch;
    }
    EXPECT_GE(operations, 250000000);
    EXPECT_EQ(0, mismatches);
}
