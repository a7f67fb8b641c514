// The plain kernels, the reference: float accumulators updated term by term
// in index order, every expression in extended precision, exactly as the
// forward pass and the training step state them. The fast set falls back on
// these for whatever it cannot prove.
#include "net/kernels.h"

// Each upper unit c reads its own column of W. The accumulator holds the negated sum, which is why
// the result goes to sigmoid_of_negated.
void layer_plain(const Table<float>& W, const float* lower, float* upper) {
    for (long c = 1; c < W.columns; ++c) {
        float accumulator = 0.0f;
        // Starts at row 0, so the bias term comes first. Each step rounds to float, so another
        // order of terms could change the last bits.
        for (long r = 0; r < W.rows; ++r)
            accumulator = sum_less(accumulator, W[r][c], lower[r]);
        upper[c] = sigmoid_of_negated(accumulator);
    }
}

// Each lower unit r sums along its own row of W. Row 0 is skipped because the bias unit has a
// fixed activation and needs no delta.
void back_sums_plain(const Table<float>& W, const float* upper_delta, const float* lower,
                     float* lower_delta) {
    for (long r = 1; r < W.rows; ++r) {
        float sum = 0.0f;
        for (long c = 1; c < W.columns; ++c)
            sum = sum_plus(sum, W[r][c], upper_delta[c]);
        lower_delta[r] = delta_of(lower[r], sum);
    }
}

// The first loop fills every error before the tolerance decides anything, so the error table is
// current even when no step follows. On false, delta is left untouched, and train_pattern returns
// without using it.
bool output_deltas_plain(const float* target, const float* output, float quit_error,
                         float* errors, float* delta, long units) {
    bool outside_tolerance = false;
    for (long k = 1; k <= units; ++k) {
        const float diff = store(extended(target[k]) - output[k]);
        // The error row counts from 0 and the units from 1: unit 1 goes to errors[0].
        errors[k - 1] = store(fabs_of(diff));
        // An error equal to quit_error is still within tolerance.
        if (fabs_of(diff) > quit_error) outside_tolerance = true;
    }
    if (!outside_tolerance) return false;
    // One unit outside the tolerance is enough to give all units a delta, those within it
    // included.
    for (long k = 1; k <= units; ++k)
        delta[k] = delta_of(output[k], store(extended(target[k]) - output[k]));
    return true;
}

// Row 0 takes part here, unlike in back_sums_plain: the bias activation is fixed, but its weights
// learn.
void update_plain(Table<float>& W, const float* upper_delta, float eta, const float* lower) {
    for (long r = 0; r < W.rows; ++r) {
        for (long c = 1; c < W.columns; ++c) {
            W[r][c] = updated_weight(W[r][c], upper_delta[c], eta, lower[r]);
        }
    }
}

// Takes the logit of each input, shifts it by its delta and maps it back through the sigmoid.
// Starting at 1 keeps the bias unit at 1.0.
void move_inputs_plain(float* input, const float* delta, float eta, long units) {
    for (long i = 1; i <= units; ++i) {
        const float t = moved_logit(log_of(logit_argument(input[i])), delta[i], eta);
        // The function expects a negated argument, so passing -t yields the sigmoid of t.
        input[i] = sigmoid_of_negated(-t);
    }
}

namespace {

// Holds no state; it only puts the functions above behind the Kernels interface, through which
// train_pattern calls them.
struct PlainKernels final : Kernels {
    void layer(const Table<float>& W, const float* lower, float* upper) override {
        layer_plain(W, lower, upper);
    }
    void back_sums(const Table<float>& W, const float* upper_delta, const float* lower,
                   float* lower_delta) override {
        back_sums_plain(W, upper_delta, lower, lower_delta);
    }
    bool output_deltas(const float* target, const float* output, float quit_error, float* errors,
                       float* delta, long units) override {
        return output_deltas_plain(target, output, quit_error, errors, delta, units);
    }
    void update(Table<float>& W, const float* upper_delta, float eta,
                const float* lower) override {
        update_plain(W, upper_delta, eta, lower);
    }
    void move_inputs(float* input, const float* delta, float eta, long units) override {
        move_inputs_plain(input, delta, eta, units);
    }
};

}  // namespace

std::unique_ptr<Kernels> plain_kernels() {
    return std::make_unique<PlainKernels>();
}
