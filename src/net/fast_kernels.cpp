// The fast set: the tiers of each kernel and their counts, and the choice of
// a set at start. Compiled like the rest of the program; the kernels it calls
// come from the table of the chosen set (net/fast/kernel_tables.cpp), built
// for that set's target and run only where the processor and its operating
// system have it.
#include "net/fast_kernels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/report.h"


FastKernels::FastKernels(long widest, const KernelTable& table, bool library_lanes)
    : library_lanes(library_lanes),
      table(table),
      sums(widest, 0.0f),
      scaled(2 * widest, 0.0f),
      exps(widest, 0.0) {}

void FastKernels::layer(const Table<float>& W, const float* lower, float* upper) {
    if (table.forward_sums_window(W, lower, sums.data(), window_blocks, replayed_blocks)) {
        ++forward_sums.window;
    } else if (table.forward_sums_double(W, lower, sums.data(), fallbacks)) {
        ++forward_sums.double_lanes;
    } else {
        ++forward_sums.plain;
        ++fallbacks;
        layer_plain(W, lower, upper);
        return;
    }
    table.sigmoids(sums.data(), upper, 1, W.columns - 1, exps.data(), library_lanes, fallbacks);
}

void FastKernels::back_sums(const Table<float>& W, const float* upper_delta, const float* lower,
                            float* lower_delta) {
    if (table.backward_sums_window(W, upper_delta, sums.data(), window_blocks, replayed_blocks)) {
        ++backward_sums.window;
    } else if (table.backward_sums_double(W, upper_delta, sums.data(), fallbacks)) {
        ++backward_sums.double_lanes;
    } else {
        ++backward_sums.plain;
        ++fallbacks;
        back_sums_plain(W, upper_delta, lower, lower_delta);
        return;
    }
    table.deltas(lower, sums.data(), lower_delta, 1, W.rows - 1, fallbacks);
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
    table.deltas(output, differences, delta, 1, units, fallbacks);
    return true;
}

void FastKernels::update(Table<float>& W, const float* upper_delta, float eta,
                         const float* lower) {
    if (table.update_exact_change(W, upper_delta, eta, lower, scaled.data(), fallbacks)) {
        ++updates.window;
    } else if (table.update_lanes(W, upper_delta, eta, lower, scaled.data(), fallbacks)) {
        ++updates.single_lanes;
    } else {
        ++updates.plain;
        ++fallbacks;
        update_plain(W, upper_delta, eta, lower);
    }
}

void FastKernels::move_inputs(float* input, const float* delta, float eta, long units) {
    float* negated = sums.data();
    table.moved_logits(input, delta, eta, negated, exps.data(), 1, units, library_lanes,
                       fallbacks);
    table.sigmoids(negated, input, 1, units, exps.data(), library_lanes, fallbacks);
}

namespace {

// The sets by name, quickest first: the order of the default choice.
const struct {
    const char* name;
    KernelSet set;
} set_names[] = {
    {"avx512", KernelSet::avx512}, {"avx2", KernelSet::avx2}, {"sve2", KernelSet::sve2},
    {"sve", KernelSet::sve},       {"neon", KernelSet::neon}, {"plain", KernelSet::plain},
};

}  // namespace

const char* kernel_set_name(KernelSet set) {
    for (const auto& n : set_names)
        if (n.set == set) return n.name;
    return "?";
}

bool kernel_set_available(KernelSet set) {
    if (set == KernelSet::plain) return true;
#if defined(SYMPROP_PLAIN_ARITHMETIC)
    return false;
#else
    const KernelTable* table = kernel_table(set);
    return table != nullptr && (processor_targets() & table->target) != 0;
#endif
}

KernelSet chosen_kernel_set() {
    const char* forced = std::getenv("SYMPROP_KERNELS");
    if (forced == nullptr || *forced == '\0') {
        for (const auto& n : set_names)
            if (kernel_set_available(n.set)) return n.set;
        return KernelSet::plain;
    }
    for (const auto& n : set_names) {
        if (std::strcmp(forced, n.name) != 0) continue;
        if (!kernel_set_available(n.set))
            fatal("SYMPROP_KERNELS=%s: deze set rekenkernen draait niet op deze processor of in deze build",
                  forced);
        return n.set;
    }
    fatal("SYMPROP_KERNELS=%s: onbekende set rekenkernen (avx512, avx2, sve2, sve, neon of plain)",
          forced);
}

bool fast_kernels_available() {
    for (const auto& n : set_names)
        if (n.set != KernelSet::plain && kernel_set_available(n.set)) return true;
    return false;
}

std::unique_ptr<Kernels> chosen_kernels(long widest) {
    const KernelSet set = chosen_kernel_set();
    if (set == KernelSet::plain) return plain_kernels();
    // The exp and log in lanes only where they pass their self-check; asked
    // once per network (it takes microseconds).
    const KernelTable& table = *kernel_table(set);
    return std::make_unique<FastKernels>(widest, table, library_lanes_available(table));
}
