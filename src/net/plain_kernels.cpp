// The kernels as the training step states them: float accumulators updated
// term by term in index order, every expression in extended precision.
#include "net/kernels.h"

void layer_plain(const Table<float>& W, const float* lower, float* upper) {
    for (long c = 1; c < W.columns; ++c) {
        float accumulator = 0.0f;
        for (long r = 0; r < W.rows; ++r)
            accumulator = sum_less(accumulator, W[r][c], lower[r]);
        upper[c] = sigmoid_of_negated(accumulator);
    }
}

void back_sums_plain(const Table<float>& W, const float* upper_delta, const float* lower,
                     float* lower_delta) {
    for (long r = 1; r < W.rows; ++r) {
        float sum = 0.0f;
        for (long c = 1; c < W.columns; ++c)
            sum = sum_plus(sum, W[r][c], upper_delta[c]);
        lower_delta[r] = delta_of(lower[r], sum);
    }
}

void update_plain(Table<float>& W, const float* upper_delta, float eta, const float* lower) {
    for (long r = 0; r < W.rows; ++r) {
        for (long c = 1; c < W.columns; ++c) {
            W[r][c] = updated_weight(W[r][c], upper_delta[c], eta, lower[r]);
        }
    }
}

bool fast_kernels_available() {
#if defined(SYMPROP_PLAIN_ARITHMETIC) || !defined(__x86_64__)
    return false;
#else
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
}
