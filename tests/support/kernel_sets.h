// The fast kernel sets, for the tests that run once per set: every set of
// this processor family as a test parameter, skipped, saying why, where this
// processor (or its operating system, or this build) cannot run it; and the
// list of those it runs.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "net/fast/kernel_table.h"
#include "net/kernels.h"

// The fast sets a build for this processor family has.
#if defined(__x86_64__)
inline const std::vector<KernelSet> family_sets = {KernelSet::avx2, KernelSet::avx512};
#elif defined(__aarch64__)
inline const std::vector<KernelSet> family_sets = {KernelSet::neon, KernelSet::sve,
                                                   KernelSet::sve2};
#else
inline const std::vector<KernelSet> family_sets;
#endif

// The fast sets this processor runs.
inline std::vector<KernelSet> fast_sets_here() {
    std::vector<KernelSet> here;
    for (const KernelSet set : family_sets)
        if (kernel_set_available(set)) here.push_back(set);
    return here;
}

// The table of a set this processor runs.
inline const KernelTable& table_of(KernelSet set) {
    return *kernel_table(set);
}

inline void PrintTo(KernelSet set, std::ostream* out) {
    *out << kernel_set_name(set);
}

// A test of a set's kernels, called through its table.
class KernelSetTest : public ::testing::TestWithParam<KernelSet> {
  protected:
    void SetUp() override {
        if (!kernel_set_available(GetParam()))
            GTEST_SKIP() << "no " << kernel_set_name(GetParam())
                         << " kernels here: the processor, its operating system or this build "
                            "lacks them";
    }
    const KernelTable& table() const { return *kernel_table(GetParam()); }
};

// The test names of a set: "avx2", "avx512", "neon", "sve", "sve2".
inline std::string kernel_set_test_name(const ::testing::TestParamInfo<KernelSet>& info) {
    return kernel_set_name(info.param);
}

// Whether a test that puts its case in each lane in turn, in a row (a layer,
// a sum) of `width` lanes of n float lanes each, tries lane `lane`: every
// one up to sixteen lanes; beyond (the longer vectors of SVE, which would
// take long under emulation) the first two and the last two of each vector
// and the last four of the row.
inline bool lane_tried(long lane, long width, long n) {
    const long offset = (lane - 1) % n;
    return n <= 16 || offset < 2 || offset >= n - 2 || lane > width - 4;
}
