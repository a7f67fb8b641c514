// The fast kernels of one kernel set, as a table: the set's entry points,
// compiled for its target (kernel_tables.cpp), and its lane counts. The rest
// of the program reaches the fast kernels through a table only, so that one
// choice at start (net/fast_kernels.cpp) decides which target runs; a test
// takes the table of each set in turn. Each entry gives the plain kernels'
// results to the bit, proved lane by lane in the lemma at the top of its
// source; what it cannot prove it computes again or hands back.
#pragma once

#include "base/table.h"
#include "net/kernels.h"

struct KernelTable {
    KernelSet set;
    // Highway's bit for the target the entries are compiled for.
    long long target;
    // The lanes of one vector of floats and of doubles (on SVE, of this
    // processor); callable only where the set runs.
    long (*float_lanes)();
    long (*double_lanes)();

    // window_sums.cpp: the negated forward sums, sums[c] for c =
    // 1..columns-1, and the backward sums, sums[r] for r = 1..rows-1,
    // proved by the exponent window. True when every step was proved;
    // otherwise `sums` holds no result and the next tier must compute it.
    // `blocks` counts the blocks of steps tested (per group of lanes),
    // `replayed` those replayed with the full proof of every step.
    bool (*forward_sums_window)(const Table<float>& W, const float* lower, float* sums,
                                long& blocks, long& replayed);
    bool (*backward_sums_window)(const Table<float>& W, const float* upper_delta, float* sums,
                                 long& blocks, long& replayed);
    // double_sums.cpp: the same sums in double-precision lanes, steps on a
    // float midpoint redone in extended precision and counted in `redone`.
    // False when a sum left the normal float range: then `sums` holds no
    // result and the plain kernel must compute it.
    bool (*forward_sums_double)(const Table<float>& W, const float* lower, float* sums,
                                long& redone);
    bool (*backward_sums_double)(const Table<float>& W, const float* upper_delta, float* sums,
                                 long& redone);
    // exact_change_updates.cpp: W[r][c] += upper_delta[c] x eta x lower[r]
    // (see update_plain) when every upper_delta[c] x eta is exactly a float,
    // weights not proved redone in extended precision and counted in
    // `redone`; `scaled` is scratch of at least `columns` floats. False, with
    // W unchanged, when some change is not a float or a change or an
    // activation is too large (or not finite) for the window.
    bool (*update_exact_change)(Table<float>& W, const float* upper_delta, float eta,
                                const float* lower, float* scaled, long& redone);
    // updates.cpp: the same in single-precision lanes; `scaled` is scratch
    // of at least 2 x columns floats. False, with W unchanged, when some
    // upper_delta[c] x eta is too small to split into two floats: then the
    // plain kernel must do it.
    bool (*update_lanes)(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone);
    // sigmoids.cpp: upper[c] = sigmoid_of_negated(negated[c]) for c =
    // first..last; `exps` is scratch of at least last + 1 doubles. The
    // exponentials from the exp in lanes when `library_lanes`.
    void (*sigmoids)(const float* negated, float* upper, long first, long last, double* exps,
                     bool library_lanes, long& redone);
    // logit_arguments.cpp: arguments[i] = logit_argument(input[i]) for i =
    // first..last.
    void (*logit_arguments)(const float* input, double* arguments, long first, long last,
                            long& redone);
    // moved_logits.cpp: negated[i] = -moved_logit(log_of(logit_argument(
    // input[i])), delta[i], eta) for i = first..last; `logarithms` is scratch
    // of at least last + 1 doubles; the logarithms from the log in lanes when
    // `library_lanes`.
    void (*moved_logits)(const float* input, const float* delta, float eta, float* negated,
                         double* logarithms, long first, long last, bool library_lanes,
                         long& redone);
    // deltas.cpp: deltas[r] = delta_of(activation[r], sums[r]) for r =
    // first..last.
    void (*deltas)(const float* activation, const float* sums, float* deltas, long first,
                   long last, long& redone);
    // library_lanes: y[i] = exp_of(x[i]) and log_of(x[i]) for i = 0..n-1,
    // through the exp and log in lanes, and their self-check against exp_of
    // and log_of (a few hundred values: ask once).
    void (*library_exp_array)(const double* x, double* y, long n);
    void (*library_log_array)(const double* x, double* y, long n);
    bool (*library_lanes_self_check)();
};

// The table of a fast set, or null where this build has none for it (the
// set of another processor family). Whether this processor runs it is
// kernel_set_available's question (net/kernels.h).
const KernelTable* kernel_table(KernelSet set);

// Highway's bits (HWY_AVX2, HWY_AVX3, HWY_NEON, HWY_SVE, HWY_SVE2) of the
// targets whose code this processor and its operating system run: every
// instruction set each is compiled for, and on x86-64 the registers saved
// (XCR0). Asked of the processor itself (CPUID, xgetbv; the auxiliary
// vector on Linux), not of Highway's library, whose loading alone takes
// some three milliseconds (it measures its timer) that every short run of
// the program would pay.
long long processor_targets();

// Whether the sigmoids and moved logits of a set this processor runs may take
// the exp and log in its lanes: their self-check passes (net/fast/
// library_lanes.cpp). It computes a few hundred values: ask once per network.
bool library_lanes_available(const KernelTable& table);
