// The table of each fast set: the kernels compiled for its target, gathered
// in the one place that names targets. Highway compiles this file once per
// target (foreach_target.h); each pass declares that target's kernels, whose
// sources (one per kernel, in this folder) are compiled the same way, and
// fills its table.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/kernel_tables.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "net/fast/kernel_table.h"
#include "net/fast/lanes-inl.h"

#if HWY_ARCH_X86_64
#include <cpuid.h>
#elif HWY_ARCH_ARM_A64 && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET

void deltas(const float* activation, const float* sums, float* deltas, long first, long last,
            long& redone);
bool forward_sums_window(const Table<float>& W, const float* lower, float* sums, long& blocks,
                         long& replayed);
bool backward_sums_window(const Table<float>& W, const float* upper_delta, float* sums,
                          long& blocks, long& replayed);
bool update_exact_change(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone);
bool update_lanes(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                  float* scaled, long& redone);
void library_exp_array(const double* x, double* y, long n);
void library_log_array(const double* x, double* y, long n);
bool library_lanes_self_check();
bool forward_sums_double(const Table<float>& W, const float* lower, float* sums, long& redone);
bool backward_sums_double(const Table<float>& W, const float* upper_delta, float* sums,
                          long& redone);
void sigmoids(const float* negated, float* upper, long first, long last, double* exps,
              bool library_lanes, long& redone);
void logit_arguments(const float* input, double* arguments, long first, long last, long& redone);
void moved_logits(const float* input, const float* delta, float eta, float* negated,
                  double* logarithms, long first, long last, bool library_lanes, long& redone);

long float_lanes() {
    return static_cast<long>(hn::Lanes(hn::ScalableTag<float>()));
}
long double_lanes() {
    return static_cast<long>(hn::Lanes(hn::ScalableTag<double>()));
}

#if HWY_TARGET == HWY_AVX2
constexpr KernelSet table_set = KernelSet::avx2;
#elif HWY_TARGET == HWY_AVX3
constexpr KernelSet table_set = KernelSet::avx512;
#elif HWY_TARGET == HWY_NEON
constexpr KernelSet table_set = KernelSet::neon;
#elif HWY_TARGET == HWY_SVE
constexpr KernelSet table_set = KernelSet::sve;
#else
constexpr KernelSet table_set = KernelSet::sve2;
#endif

// This target's table: every kernel, compiled for it.
extern const KernelTable table;
const KernelTable table = {
    .set = table_set,
    .target = HWY_TARGET,
    .float_lanes = &float_lanes,
    .double_lanes = &double_lanes,
    .forward_sums_window = &forward_sums_window,
    .backward_sums_window = &backward_sums_window,
    .forward_sums_double = &forward_sums_double,
    .backward_sums_double = &backward_sums_double,
    .update_exact_change = &update_exact_change,
    .update_lanes = &update_lanes,
    .sigmoids = &sigmoids,
    .logit_arguments = &logit_arguments,
    .moved_logits = &moved_logits,
    .deltas = &deltas,
    .library_exp_array = &library_exp_array,
    .library_log_array = &library_log_array,
    .library_lanes_self_check = &library_lanes_self_check,
};

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace {

#if HWY_ARCH_X86_64
// The instruction sets Highway compiles its AVX2 target for (HWY_TARGET_STR
// in hwy/ops/set_macros-inl.h: SSE2 to SSE4.2, CLMUL and AES, AVX, AVX2, BMI,
// BMI2, FMA and F16C), its AVX3 target adding AVX-512 F, VL, DQ and BW; and
// XCR0, which says the operating system saves the SSE and AVX state (bits 1
// and 2) and AVX-512's mask registers and upper registers (5 to 7).
long long detected_targets() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
    constexpr unsigned leaf1_ecx = bit_SSSE3 | bit_SSE4_1 | bit_SSE4_2 | bit_PCLMUL | bit_AES |
                                   bit_AVX | bit_FMA | bit_F16C | bit_OSXSAVE;
    if ((ecx & leaf1_ecx) != leaf1_ecx || (edx & bit_SSE2) == 0) return 0;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return 0;
    constexpr unsigned avx2_ebx = bit_AVX2 | bit_BMI | bit_BMI2;
    constexpr unsigned avx2_state = 0x6;
    if ((ebx & avx2_ebx) != avx2_ebx || (low & avx2_state) != avx2_state) return 0;
    constexpr unsigned avx3_ebx = bit_AVX512F | bit_AVX512VL | bit_AVX512DQ | bit_AVX512BW;
    constexpr unsigned avx3_state = 0xE6;
    if ((ebx & avx3_ebx) != avx3_ebx || (low & avx3_state) != avx3_state) return HWY_AVX2;
    return HWY_AVX2 | HWY_AVX3;
}
#elif HWY_ARCH_ARM_A64 && defined(__linux__)
// Highway compiles its NEON target with the crypto extension, whose AES it
// asks for; SVE2 with SVE2's AES.
long long detected_targets() {
    const unsigned long hwcap = getauxval(AT_HWCAP), hwcap2 = getauxval(AT_HWCAP2);
    long long targets = 0;
    if ((hwcap & HWCAP_AES) != 0) targets |= HWY_NEON;
    if ((hwcap & HWCAP_SVE) != 0) targets |= HWY_SVE;
    if ((hwcap2 & HWCAP2_SVE2) != 0 && (hwcap2 & HWCAP2_SVEAES) != 0) targets |= HWY_SVE2;
    return targets;
}
#elif HWY_ARCH_ARM_A64 && defined(__APPLE__)
// Every Apple processor has NEON with AES, none SVE.
long long detected_targets() {
    return HWY_NEON;
}
#else
long long detected_targets() {
    return 0;
}
#endif

}  // namespace

long long processor_targets() {
    // Asked once: CPUID leaves the processor for the hypervisor in a virtual machine.
    static const long long targets = detected_targets();
    return targets;
}

const KernelTable* kernel_table(KernelSet set) {
    switch (set) {
#if HWY_ARCH_X86_64
        case KernelSet::avx2: return &fast_lanes::N_AVX2::table;
        case KernelSet::avx512: return &fast_lanes::N_AVX3::table;
#elif HWY_ARCH_ARM_A64
        case KernelSet::neon: return &fast_lanes::N_NEON::table;
        case KernelSet::sve: return &fast_lanes::N_SVE::table;
        case KernelSet::sve2: return &fast_lanes::N_SVE2::table;
#endif
        default: return nullptr;
    }
}
#endif  // HWY_ONCE
