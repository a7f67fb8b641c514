// The table of each fast set: the kernels compiled for its target, gathered
// in the one place that names targets. Highway compiles this file once per
// target (foreach_target.h); each pass declares that target's kernels, whose
// sources (one per kernel, in this folder) are compiled the same way, and
// fills its table.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "net/fast/kernel_tables.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "net/fast/kernel_table.h"
#include "net/fast/lane_kernels.h"
#include "net/fast/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fast_lanes::HWY_NAMESPACE {
#if FAST_LANES_TARGET

void deltas(const float* activation, const float* sums, float* deltas, long first, long last,
            long& redone);
bool forward_sums_window(const Table<float>& W, const float* lower, float* sums, long& blocks,
                         long& replayed);
bool backward_sums_window(const Table<float>& W, const float* upper_delta, float* sums,
                          long& blocks, long& replayed);
bool update_exact_change(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                         float* scaled, long& redone);
bool update_lanes(Table<float>& W, const float* upper_delta, float eta, const float* lower,
                  float* scaled, long& redone);
void library_exp_array(const double* x, double* y, long n);
void library_log_array(const double* x, double* y, long n);
bool library_lanes_self_check();
bool forward_sums_double(const Table<float>& W, const float* lower, float* sums, long& redone);
bool backward_sums_double(const Table<float>& W, const float* upper_delta, float* sums,
                          long& redone);

long float_lanes() {
    return static_cast<long>(hn::Lanes(hn::ScalableTag<float>()));
}
long double_lanes() {
    return static_cast<long>(hn::Lanes(hn::ScalableTag<double>()));
}

#if HWY_TARGET == HWY_AVX2
constexpr KernelSet table_set = KernelSet::avx2;
#elif HWY_TARGET == HWY_AVX3
constexpr KernelSet table_set = KernelSet::avx512;
#elif HWY_TARGET == HWY_NEON
constexpr KernelSet table_set = KernelSet::neon;
#elif HWY_TARGET == HWY_SVE
constexpr KernelSet table_set = KernelSet::sve;
#else
constexpr KernelSet table_set = KernelSet::sve2;
#endif

// The kernels not yet written over lanes of any width keep their AVX2 and
// AVX-512 forms; the other targets have none of them, and so no complete
// table.
extern const KernelTable table;
const KernelTable table = {
    .set = table_set,
    .target = HWY_TARGET,
    .float_lanes = &float_lanes,
    .double_lanes = &double_lanes,
    .forward_sums_window = &forward_sums_window,
    .backward_sums_window = &backward_sums_window,
    .forward_sums_double = &forward_sums_double,
    .backward_sums_double = &backward_sums_double,
    .update_exact_change = &update_exact_change,
    .update_lanes = &update_lanes,
#if HWY_TARGET == HWY_AVX2
    .sigmoids = &::sigmoids_fast,
    .logit_arguments = &::logit_arguments_fast,
    .moved_logits = &::moved_logits_fast,
#elif HWY_TARGET == HWY_AVX3
    .sigmoids = &::sigmoids_fast_avx512,
    .logit_arguments = &::logit_arguments_fast_avx512,
    .moved_logits = &::moved_logits_fast_avx512,
#else
    .sigmoids = nullptr,
    .logit_arguments = nullptr,
    .moved_logits = nullptr,
#endif
    .deltas = &deltas,
    .library_exp_array = &library_exp_array,
    .library_log_array = &library_log_array,
    .library_lanes_self_check = &library_lanes_self_check,
};

#endif  // FAST_LANES_TARGET
}  // namespace fast_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
bool kernel_table_complete(const KernelTable& t) {
    return t.forward_sums_window && t.backward_sums_window && t.forward_sums_double &&
           t.backward_sums_double && t.update_exact_change && t.update_lanes && t.sigmoids &&
           t.logit_arguments && t.moved_logits && t.deltas && t.library_exp_array &&
           t.library_log_array && t.library_lanes_self_check;
}

const KernelTable* kernel_table(KernelSet set) {
    switch (set) {
#if HWY_ARCH_X86_64
        case KernelSet::avx2: return &fast_lanes::N_AVX2::table;
        case KernelSet::avx512: return &fast_lanes::N_AVX3::table;
#elif HWY_ARCH_ARM_A64
        case KernelSet::neon: return &fast_lanes::N_NEON::table;
        case KernelSet::sve: return &fast_lanes::N_SVE::table;
        case KernelSet::sve2: return &fast_lanes::N_SVE2::table;
#endif
        default: return nullptr;
    }
}
#endif  // HWY_ONCE
