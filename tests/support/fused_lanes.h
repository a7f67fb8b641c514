// The multiply-adds of each kernel set's target over arrays (hn::MulAdd and
// hn::NegMulAdd, as the kernels call them), so that a test can check that
// each rounds once in every lane, as the proofs assume: on the processor, or
// under the emulator, that runs the set.
#pragma once

#include "net/kernels.h"

struct FusedLanes {
    // out[t] = a[t] x b[t] + c[t] (mul_add) or c[t] - a[t] x b[t]
    // (neg_mul_add) for t = 0..count-1, a vector of the target's lanes at a
    // time, the last one partial where count is not a whole number of them.
    void (*mul_add_floats)(const float* a, const float* b, const float* c, float* out, long count);
    void (*neg_mul_add_floats)(const float* a, const float* b, const float* c, float* out,
                               long count);
    void (*mul_add_doubles)(const double* a, const double* b, const double* c, double* out,
                            long count);
    void (*neg_mul_add_doubles)(const double* a, const double* b, const double* c, double* out,
                                long count);
};

// Those of the target of `set`; null where this build has no such target.
const FusedLanes* fused_lanes(KernelSet set);
