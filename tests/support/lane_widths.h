// The two widths of the exp and log in lanes (four doubles in
// the AVX2 set, eight in the AVX-512 set), and the fixture of the tests that
// run once per width: skipped, saying why, where the processor (or its
// operating system) cannot run it; and the
// widths of the fast set's kernels that the processor runs.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "net/fast/library_lanes.h"
#include "net/kernels.h"

// One width of the lanes: its arrays and the set it belongs to.
struct LaneWidth {
    const char* name;
    KernelSet set;
    void (*exp_array)(const double*, double*, long);
    void (*log_array)(const double*, double*, long);
};

#if defined(__x86_64__)
inline const LaneWidth lane_widths[] = {
    {"four", KernelSet::avx2, library_exp_array, library_log_array},
    {"eight", KernelSet::avx512, library_exp_array_avx512, library_log_array_avx512},
};
#else
inline const std::vector<LaneWidth> lane_widths;  // the lanes are built for x86-64 only
#endif

inline void PrintTo(const LaneWidth& width, std::ostream* out) {
    *out << width.name;
}

class LaneWidthTest : public ::testing::TestWithParam<LaneWidth> {
  protected:
    void SetUp() override {
        if (!kernel_set_available(GetParam().set))
            GTEST_SKIP() << "no " << GetParam().name
                         << " lanes here: the processor or its operating system lacks AVX-512";
    }
};

// The test names of a width: "four", "eight".
inline std::string lane_width_name(const ::testing::TestParamInfo<LaneWidth>& info) {
    return info.param.name;
}
