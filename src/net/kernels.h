// The parts of a presentation that cost time: the layer sums of the forward
// pass with their sigmoids, the backward sums of the deltas, the weight
// updates and the moves of the input units. They sit behind one interface,
// Kernels, with two sets: the plain one (plain_kernels.cpp, extended
// precision exactly as the training step states it: the reference) and the
// fast one (fast_kernels.h, SIMD lanes proved equal to the plain results to
// the bit). The network is given one set when it is built.
//
// Shapes: W is a weight matrix with rows 0..rows-1 (row 0 = bias) and
// columns 1..columns-1 (column 0 unused): W1 (rows = input units + 1,
// columns = hidden units + 1) or W2 (rows = hidden units + 1, columns = output
// units + 1). `lower` holds the activations of the rows' units (lower[0] = 1,
// the bias), `upper` the activations or deltas of the columns' units, both
// indexed like the matrix.
#pragma once

#include <limits>
#include <memory>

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
    return to_double(1 / extended(inside_unit_interval(input)) - 1);
}
// The logit t = -log(argument), moved by the unit's delta.
inline float moved_logit(double logarithm, float delta, float eta) {
    const float t = store(-logarithm);
    return store(t + extended(delta) * eta);
}

// ---------------------------------------------------------------------------
// The interface

class Kernels {
  public:
    virtual ~Kernels() = default;
    // upper[c] = sigmoid of the sum over r of W[r][c] x lower[r], for
    // c = 1..columns-1; each sum a float accumulator collecting the negated
    // weighted sum, bias row first.
    virtual void layer(const Table<float>& W, const float* lower, float* upper) = 0;
    // lower_delta[r] = delta_of(lower[r], the sum over c of W[r][c] x
    // upper_delta[c]), for r = 1..rows-1.
    virtual void back_sums(const Table<float>& W, const float* upper_delta, const float* lower,
                           float* lower_delta) = 0;
    // The output errors and deltas of a presentation: errors[k - 1] =
    // |target[k] - output[k]| for k = 1..units, each difference rounded to
    // float; true when one of them is above quit_error, and then delta[k] =
    // delta_of(output[k], that difference). Nothing is written into delta
    // when none is: the step is not taken.
    virtual bool output_deltas(const float* target, const float* output, float quit_error,
                               float* errors, float* delta, long units) = 0;
    // W[r][c] += upper_delta[c] x eta x lower[r], for every row and column.
    virtual void update(Table<float>& W, const float* upper_delta, float eta,
                        const float* lower) = 0;
    // Each input unit 1..units moves in logit space: t = logit(input[i]),
    // t += delta[i] x eta, input[i] = sigmoid(t).
    virtual void move_inputs(float* input, const float* delta, float eta, long units) = 0;
};

// ---------------------------------------------------------------------------
// The plain set, the reference (plain_kernels.cpp)

void layer_plain(const Table<float>& W, const float* lower, float* upper);
void back_sums_plain(const Table<float>& W, const float* upper_delta, const float* lower,
                     float* lower_delta);
bool output_deltas_plain(const float* target, const float* output, float quit_error,
                         float* errors, float* delta, long units);
void update_plain(Table<float>& W, const float* upper_delta, float eta, const float* lower);
void move_inputs_plain(float* input, const float* delta, float eta, long units);

std::unique_ptr<Kernels> plain_kernels();

// ---------------------------------------------------------------------------
// The choice (fast_kernels.cpp)

// The sets of kernels, all giving the same bits: the plain one, and the fast
// one compiled for each target: on x86-64 AVX2 (with FMA) and AVX-512, on
// aarch64 NEON, SVE and SVE2. The fast kernels are written once over lanes
// of any width (net/fast/); each set is their build for its target.
enum class KernelSet { plain, avx2, avx512, neon, sve, sve2 };

// The name of a set, as SYMPROP_KERNELS takes it: "plain", "avx2", "avx512",
// "neon", "sve", "sve2".
const char* kernel_set_name(KernelSet set);

// Whether this build and this processor (and its operating system, which
// must save the registers) can run the set.
bool kernel_set_available(KernelSet set);

// The quickest set available, or the one named by the environment variable
// SYMPROP_KERNELS: a switch for tests and diagnostics, which selects among
// sets of the same results; a name it does not know, or a set that cannot
// run here, is a fatal error.
KernelSet chosen_kernel_set();

// Whether this build and this processor run the fast kernels (of any set).
bool fast_kernels_available();

// The set chosen_kernel_set() names, for layers of at most `widest` units
// (bias included).
std::unique_ptr<Kernels> chosen_kernels(long widest);
