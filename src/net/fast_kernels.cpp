// The fast set: the tiers of each kernel and their counts, and the choice of
// a set at start. Compiled like the rest of the program; only the kernels it
// calls (net/fast/) use AVX2 and FMA, or AVX-512 (the *_avx512.cpp files), and
// they run only where the processor and its operating system have them. On
// other processors only the choice is built, and it names the plain set.
#include "net/fast_kernels.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"

#if defined(__x86_64__)
#include <cpuid.h>

#include <cmath>

#include "net/fast/lane_kernels.h"
#include "net/fast/window_kernels.h"
#include "net/fast/library_lanes.h"

FastKernels::FastKernels(long widest, bool library_lanes, bool sixteen_lanes)
    : library_lanes(library_lanes),
      sixteen_lanes(sixteen_lanes),
      sums(widest, 0.0f),
      scaled(2 * widest, 0.0f),
      exps(widest + 3, 0.0) {}

void FastKernels::layer(const Table<float>& W, const float* lower, float* upper) {
    if (sixteen_lanes
            ? forward_sums_window_avx512(W, lower, sums.data(), window_blocks, replayed_blocks)
            : forward_sums_window(W, lower, sums.data(), window_blocks, replayed_blocks)) {
        ++forward_sums.window;
    } else if (forward_sums_double(W, lower, sums.data(), fallbacks)) {
        ++forward_sums.double_lanes;
    } else {
        ++forward_sums.plain;
        ++fallbacks;
        layer_plain(W, lower, upper);
        return;
    }
    sigmoids(sums.data(), upper, W.columns - 1);
}

void FastKernels::sigmoids(const float* negated, float* upper, long last) {
    if (sixteen_lanes) {
        sigmoids_fast_avx512(negated, upper, 1, last, exps.data(), library_lanes, fallbacks);
    } else {
        sigmoids_fast(negated, upper, 1, last, exps.data(), library_lanes, fallbacks);
    }
}

void FastKernels::back_sums(const Table<float>& W, const float* upper_delta, const float* lower,
                            float* lower_delta) {
    if (sixteen_lanes
            ? backward_sums_window_avx512(W, upper_delta, sums.data(), window_blocks, replayed_blocks)
            : backward_sums_window(W, upper_delta, sums.data(), window_blocks, replayed_blocks)) {
        ++backward_sums.window;
    } else if (backward_sums_double(W, upper_delta, sums.data(), fallbacks)) {
        ++backward_sums.double_lanes;
    } else {
        ++backward_sums.plain;
        ++fallbacks;
        back_sums_plain(W, upper_delta, lower, lower_delta);
        return;
    }
    if (sixteen_lanes) {
        deltas_fast_avx512(lower, sums.data(), lower_delta, 1, W.rows - 1, fallbacks);
    } else {
        deltas_fast(lower, sums.data(), lower_delta, 1, W.rows - 1, fallbacks);
    }
}

bool FastKernels::output_deltas(const float* target, const float* output, float quit_error,
                                float* errors, float* delta, long units) {
    // A difference of two floats rounded once to float is the extended
    // difference rounded to float: 64 bits are more than 2 x 24 + 1, so that
    // the second rounding cannot move it (nor can a subnormal result, which
    // is exact). So the differences are taken in float, which vectorises.
    float* differences = sums.data();
    bool outside_tolerance = false;
    for (long k = 1; k <= units; ++k) {
        const float diff = target[k] - output[k];
        differences[k] = diff;
        errors[k - 1] = std::fabs(diff);
        outside_tolerance |= std::fabs(diff) > quit_error;
    }
    if (!outside_tolerance) return false;
    if (sixteen_lanes) {
        deltas_fast_avx512(output, differences, delta, 1, units, fallbacks);
    } else {
        deltas_fast(output, differences, delta, 1, units, fallbacks);
    }
    return true;
}

void FastKernels::update(Table<float>& W, const float* upper_delta, float eta,
                         const float* lower) {
    if (sixteen_lanes
            ? update_exact_change_avx512(W, upper_delta, eta, lower, scaled.data(), fallbacks)
            : update_exact_change(W, upper_delta, eta, lower, scaled.data(), fallbacks)) {
        ++updates.window;
    } else if (sixteen_lanes
                   ? update_lanes_avx512(W, upper_delta, eta, lower, scaled.data(), fallbacks)
                   : update_lanes(W, upper_delta, eta, lower, scaled.data(), fallbacks)) {
        ++updates.single_lanes;
    } else {
        ++updates.plain;
        ++fallbacks;
        update_plain(W, upper_delta, eta, lower);
    }
}

void FastKernels::move_inputs(float* input, const float* delta, float eta, long units) {
    float* negated = sums.data();
    if (sixteen_lanes) {
        moved_logits_fast_avx512(input, delta, eta, negated, exps.data(), 1, units, library_lanes,
                                 fallbacks);
    } else {
        moved_logits_fast(input, delta, eta, negated, exps.data(), 1, units, library_lanes,
                          fallbacks);
    }
    sigmoids(negated, input, units);
}

#if !defined(SYMPROP_PLAIN_ARITHMETIC) && defined(__x86_64__)
namespace {

// Whether the operating system saves the registers of AVX-512 across
// context switches: XCR0 bits 1 and 2 (the SSE and AVX state) and 5 to 7
// (the mask registers and the upper halves and upper sixteen of the 512-bit
// registers), readable by xgetbv where CPUID says OSXSAVE.
bool os_saves_avx512_state() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned avx512_state = 0xE6;
    return (low & avx512_state) == avx512_state;
}

}  // namespace
#endif
#endif  // __x86_64__

bool kernel_set_available(KernelSet set) {
#if defined(SYMPROP_PLAIN_ARITHMETIC) || !defined(__x86_64__)
    return set == KernelSet::plain;
#else
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    switch (set) {
        case KernelSet::plain: return true;
        case KernelSet::avx2: return avx2;
        case KernelSet::avx512:
#if defined(SYMPROP_EMULATED_AVX512)
            return avx2;  // emulated in AVX2 and FMA
#endif
            return avx2 && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && os_saves_avx512_state();
    }
    return false;
#endif
}

KernelSet chosen_kernel_set() {
    const char* forced = std::getenv("SYMPROP_KERNELS");
    if (forced == nullptr || *forced == '\0') {
        if (kernel_set_available(KernelSet::avx512)) return KernelSet::avx512;
        if (kernel_set_available(KernelSet::avx2)) return KernelSet::avx2;
        return KernelSet::plain;
    }
    const struct {
        const char* name;
        KernelSet set;
    } names[] = {{"avx512", KernelSet::avx512}, {"avx2", KernelSet::avx2}, {"plain", KernelSet::plain}};
    for (const auto& n : names) {
        if (std::strcmp(forced, n.name) != 0) continue;
        if (!kernel_set_available(n.set))
            fatal("SYMPROP_KERNELS=%s: deze set rekenkernen draait niet op deze processor of in deze build",
                  forced);
        return n.set;
    }
    fatal("SYMPROP_KERNELS=%s: onbekende set rekenkernen (avx512, avx2 of plain)", forced);
}

bool fast_kernels_available() {
    return kernel_set_available(KernelSet::avx2);
}

std::unique_ptr<Kernels> chosen_kernels([[maybe_unused]] long widest) {
    const KernelSet set = chosen_kernel_set();
    if (set == KernelSet::plain) return plain_kernels();
#if defined(__x86_64__)
    // The exp and log in lanes only where the processor runs them and they
    // pass their self-check; asked once per network (it takes microseconds).
    return std::make_unique<FastKernels>(widest, library_lanes_available(),
                                         set == KernelSet::avx512);
#else
    return plain_kernels();
#endif
}
