// The parts of a presentation that cost time: the layer sums of the forward
// pass with their sigmoids, the backward sums of the deltas, the weight
// updates and the moves of the input units, each written once plainly
// (extended precision, exactly as the training step states it) and once fast
// (SIMD lanes, proved equal to the plain result lane by lane, with every
// doubtful lane computed again).
//
// Shapes: W is a weight matrix with rows 0..rows-1 (row 0 = bias) and
// columns 1..columns-1 (column 0 unused): W1 (rows = input units + 1,
// columns = hidden units + 1) or W2 (rows = hidden units + 1, columns = output
// units + 1). `lower` holds the activations of the rows' units (lower[0] = 1,
// the bias), `upper` the activations or deltas of the columns' units, both
// indexed like the matrix.
#pragma once

#include <limits>

#include "base/table.h"
#include "base/extended.h"

// The formulas, one rounding to float each.

// One step of a forward sum: the accumulator holds the negated weighted sum.
inline float sum_less(float accumulator, float w, float x) {
    return store(accumulator - extended(w) * x);
}
// One step of a backward sum.
inline float sum_plus(float sum, float w, float delta) {
    return store(sum + extended(w) * delta);
}
// A unit's activation from its negated weighted sum: the sigmoid of the sum.
inline float sigmoid_of_negated(float accumulator) {
    return store(1 / (1 + extended(exp_of(accumulator))));
}
// A delta from the unit's activation and its backward sum (or output difference).
inline float delta_of(float activation, float sum) {
    return store(extended(activation) * (1 - extended(activation)) * sum);
}
// A weight after one update.
inline float updated_weight(float w, float delta, float eta, float activation) {
    return store(w + extended(delta) * eta * activation);
}

// The nearest float strictly inside (0, 1), so that the logit is finite: an
// input read from a file as 0, or driven to 1 by float limits, has none.
inline float inside_unit_interval(float x) {
    constexpr float smallest = std::numeric_limits<float>::denorm_min();         // 2^-149
    constexpr float largest = 1.0f - std::numeric_limits<float>::epsilon() / 2;  // 1 - 2^-24
    if (!(x > 0.0f)) return smallest;                                            // also NaN
    if (x >= 1.0f) return largest;
    return x;
}
// The argument of the logarithm in an input unit's logit.
inline double logit_argument(float input) {
    return static_cast<double>(1 / extended(inside_unit_interval(input)) - 1);
}
// The logit t = -log(argument), moved by the unit's delta.
inline float moved_logit(double logarithm, float delta, float eta) {
    const float t = store(-logarithm);
    return store(t + extended(delta) * eta);
}

// upper[c] = sigmoid of the sum over r of W[r][c] x lower[r], for c = 1..columns-1.
void layer_plain(const Table<float>& W, const float* lower, float* upper);
// lower_delta[r] = lower[r] (1 - lower[r]) x the sum over c of W[r][c] x
// upper_delta[c], for r = 1..rows-1.
void back_sums_plain(const Table<float>& W, const float* upper_delta, const float* lower,
                     float* lower_delta);
// W[r][c] += upper_delta[c] x eta x lower[r], for every row and column.
void update_plain(Table<float>& W, const float* upper_delta, float eta, const float* lower);

// Whether this build and this processor run the fast kernels.
bool fast_kernels_available();

// The fast kernels, with the same results to the bit. `sums` is scratch of at
// least max(rows, columns) floats, `scaled` of at least 2 x `columns` floats,
// `exps` of at least `columns` + 3 doubles.
// Each adds to `fallbacks` the number of computations it redid plainly.
void layer_fast(const Table<float>& W, const float* lower, float* upper, float* sums, double* exps,
                long& fallbacks);
void back_sums_fast(const Table<float>& W, const float* upper_delta, const float* lower,
                    float* lower_delta, float* sums, long& fallbacks);
void update_fast(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                 float* scaled, long& fallbacks);
// upper[c] = sigmoid_of_negated(negated[c]) for c = first..last, fast; `exps`
// is scratch of at least last + 4 doubles.
void sigmoids_fast(const float* negated, float* upper, long first, long last, double* exps,
                   long& fallbacks);
// arguments[i] = logit_argument(input[i]) for i = first..last, fast;
// `arguments` holds at least last + 4 doubles.
void logit_arguments_fast(const float* input, double* arguments, long first, long last,
                          long& fallbacks);
// negated[i] = -moved_logit(log_of(logit_argument(input[i])), delta[i], eta)
// for i = first..last, fast; `logarithms` is scratch of at least last + 4
// doubles.
void moved_logits_fast(const float* input, const float* delta, float eta, float* negated,
                       double* logarithms, long first, long last, long& fallbacks);
