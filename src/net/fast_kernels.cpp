// The fast set: the tiers of each kernel and their counts. Compiled like the
// rest of the program; only the kernels it calls (net/fast/) use AVX2 and
// FMA, and it is built only where the processor has them.
#include "net/fast_kernels.h"

#include "net/fast/lane_kernels.h"
#include "net/fast/window_kernels.h"
#include "net/fast/library_lanes.h"

FastKernels::FastKernels(long widest, bool library_lanes)
    : library_lanes(library_lanes),
      sums(widest, 0.0f),
      scaled(2 * widest, 0.0f),
      exps(widest + 3, 0.0) {}

void FastKernels::layer(const Table<float>& W, const float* lower, float* upper) {
    if (forward_sums_window(W, lower, sums.data(), window_blocks, replayed_blocks)) {
        ++forward_sums.window;
    } else if (forward_sums_double(W, lower, sums.data(), fallbacks)) {
        ++forward_sums.double_lanes;
    } else {
        ++forward_sums.plain;
        ++fallbacks;
        layer_plain(W, lower, upper);
        return;
    }
    sigmoids_fast(sums.data(), upper, 1, W.columns - 1, exps.data(), library_lanes, fallbacks);
}

void FastKernels::back_sums(const Table<float>& W, const float* upper_delta, const float* lower,
                            float* lower_delta) {
    if (backward_sums_window(W, upper_delta, sums.data(), window_blocks, replayed_blocks)) {
        ++backward_sums.window;
    } else if (backward_sums_double(W, upper_delta, sums.data(), fallbacks)) {
        ++backward_sums.double_lanes;
    } else {
        ++backward_sums.plain;
        ++fallbacks;
        back_sums_plain(W, upper_delta, lower, lower_delta);
        return;
    }
    for (long r = 1; r < W.rows; ++r)
        lower_delta[r] = delta_of(lower[r], sums[r]);
}

void FastKernels::update(Table<float>& W, const float* upper_delta, float eta,
                         const float* lower) {
    if (update_exact_change(W, upper_delta, eta, lower, scaled.data(), fallbacks)) {
        ++updates.window;
    } else if (update_lanes(W, upper_delta, eta, lower, scaled.data(), fallbacks)) {
        ++updates.single_lanes;
    } else {
        ++updates.plain;
        ++fallbacks;
        update_plain(W, upper_delta, eta, lower);
    }
}

void FastKernels::move_inputs(float* input, const float* delta, float eta, long units) {
    float* negated = sums.data();
    moved_logits_fast(input, delta, eta, negated, exps.data(), 1, units, library_lanes, fallbacks);
    sigmoids_fast(negated, input, 1, units, exps.data(), library_lanes, fallbacks);
}

bool fast_kernels_available() {
#if defined(SYMPROP_PLAIN_ARITHMETIC) || !defined(__x86_64__)
    return false;
#else
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
}

std::unique_ptr<Kernels> chosen_kernels(long widest) {
    // The library's exp and log in lanes only where they are proved to give
    // its bits; asked once per network (the self-check takes microseconds).
    if (fast_kernels_available())
        return std::make_unique<FastKernels>(widest, library_lanes_available());
    return plain_kernels();
}
