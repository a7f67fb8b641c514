// The fast kernels, one file each in this folder, compiled for AVX2 and FMA
// and called only where fast_kernels_available() says so. Each gives the
// plain kernels' results to the bit, proved lane by lane in the lemma at the
// top of its file; what it cannot prove it computes again or hands back.
// The fast set (net/fast_kernels.h) decides which tier runs.
#pragma once

#include "base/table.h"

// sigmoids.cpp: upper[c] = sigmoid_of_negated(negated[c]) for c = first..last;
// `exps` is scratch of at least last + 4 doubles. The exponentials come from
// the exp in lanes when `library_lanes` (only where
// library_lanes_available() says so). Counts in `redone` the results
// computed again in extended precision.
void sigmoids_fast(const float* negated, float* upper, long first, long last, double* exps,
                   bool library_lanes, long& redone);

// logit_arguments.cpp: arguments[i] = logit_argument(input[i]) for
// i = first..last; `arguments` holds at least last + 4 doubles.
void logit_arguments_fast(const float* input, double* arguments, long first, long last,
                          long& redone);
// logit_arguments_avx512.cpp: the same in eight double-precision lanes
// (AVX-512), callable only where kernel_set_available(KernelSet::avx512).
void logit_arguments_fast_avx512(const float* input, double* arguments, long first, long last,
                                 long& redone);

// moved_logits.cpp: negated[i] = -moved_logit(log_of(logit_argument(input[i])),
// delta[i], eta) for i = first..last; `logarithms` is scratch of at least
// last + 4 doubles. The logarithms come from the log in lanes when
// `library_lanes`, as above.
void moved_logits_fast(const float* input, const float* delta, float eta, float* negated,
                       double* logarithms, long first, long last, bool library_lanes, long& redone);

// sigmoids_avx512.cpp and moved_logits_avx512.cpp: the same two in eight
// double-precision lanes (AVX-512), callable only where
// kernel_set_available(KernelSet::avx512); their scratch as above (the
// groups of eight load and store under masks, within last + 1).
void sigmoids_fast_avx512(const float* negated, float* upper, long first, long last, double* exps,
                          bool library_lanes, long& redone);
void moved_logits_fast_avx512(const float* input, const float* delta, float eta, float* negated,
                              double* logarithms, long first, long last, bool library_lanes,
                              long& redone);
