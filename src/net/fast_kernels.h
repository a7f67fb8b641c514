// The fast set of kernels: which fast kernel (net/fast/) runs in which order,
// their scratch, and what they count. Each computation tries the quickest
// tier first and falls to the next when it cannot prove its result: the sums
// from the exponent window (whose blocks it cannot prove quickly it replays
// with the full proof of each step) to double-precision lanes to the plain
// kernel, the updates from the exact-change window to
// single-precision lanes to the plain kernel. Results are the plain kernels'
// to the bit. The kernels come from the table of one kernel set
// (net/fast/kernel_table.h): their build for one target, whose vectors hold
// as many lanes as it has.
#pragma once

#include <vector>

#include "net/fast/kernel_table.h"
#include "net/kernels.h"

// How many calls of one kernel each tier finished.
struct TierCounts {
    long window = 0;        // proved by the exponent window (and its replays)
    long single_lanes = 0;  // the updates only: proved in single-precision lanes
    long double_lanes = 0;  // proved in double-precision lanes
    long plain = 0;         // run again by the plain kernel
};

class FastKernels final : public Kernels {
  public:
    // Scratch for layers of at most `widest` units (bias included); the
    // kernels of `table`, which must be of a set kernel_set_available()
    // says runs here; the exp and log in lanes when `library_lanes` (only
    // where library_lanes_available(table) says so), exp_of and log_of called per
    // value otherwise.
    FastKernels(long widest, const KernelTable& table, bool library_lanes);

    void layer(const Table<float>& W, const float* lower, float* upper) override;
    void back_sums(const Table<float>& W, const float* upper_delta, const float* lower,
                   float* lower_delta) override;
    bool output_deltas(const float* target, const float* output, float quit_error, float* errors,
                       float* delta, long units) override;
    void update(Table<float>& W, const float* upper_delta, float eta,
                const float* lower) override;
    void move_inputs(float* input, const float* delta, float eta, long units) override;

    // How many computations were redone in extended precision because their
    // rounding could not be proved equal (one per unit, weight or input
    // unit), plus one per kernel run again plainly.
    long fallbacks = 0;
    TierCounts forward_sums, backward_sums, updates;
    // The window sums' blocks of steps, and those of them replayed with the
    // full proof of every step. A block is the steps one group of sums (as
    // many as the set has float lanes, table.float_lanes()) takes between
    // two quick tests: eight rows of the forward sums, four columns of the
    // backward sums, fewer at the end. So a layer counts twice the blocks in
    // eight lanes as in sixteen: compare sets by the share replayed.
    long window_blocks = 0, replayed_blocks = 0;
    // Whether the sigmoids and the moved logits take the exp and
    // log in lanes.
    const bool library_lanes;
    // The kernels.
    const KernelTable& table;

  private:
    std::vector<float> sums;    // a layer's sums, the output differences, or the negated moved logits
    std::vector<float> scaled;  // the updates' changes delta x eta as two floats
    std::vector<double> exps;   // the sigmoids' exponentials, the logarithms
};
