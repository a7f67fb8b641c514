// Google Benchmark cases for the kernels of a presentation, plain and fast,
// the fast ones once per kernel set this processor runs, each reached
// through the set's table (kernel_table) and named after it
// ("BM_layer_fast/avx512/30/15"): on the layer shapes of the medium
// (30/15/30) and wide (144/100/144) benchmark corpora, the C library's exp
// and log called per value against the same in lanes, and what a transposed
// copy of each weight matrix would cost and save (the BM_transposed cases).
// With --benchmark_enable_random_interleaving the sets take turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "net/fast/kernel_table.h"
#include "net/fast_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A fast set this processor runs: its table, and whether its exp and log in
// lanes pass their self-check (asked once, as the program does).
struct SetHere {
    const KernelTable* table;
    bool library_lanes;
};

std::vector<SetHere> sets_here() {
    std::vector<SetHere> here;
    for (const KernelSet set :
         {KernelSet::avx2, KernelSet::avx512, KernelSet::neon, KernelSet::sve, KernelSet::sve2})
        if (kernel_set_available(set)) {
            const KernelTable& table = *kernel_table(set);
            here.push_back({&table, table.library_lanes_self_check()});
        }
    return here;
}

// Arrays that start on a cache line: where an array starts decides which
// loads cross a line, and the heaps of two builds differ in that, enough to
// change a short case's time by a fifth.
template <class T>
struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <class U>
    explicit LineAligned(const LineAligned<U>&) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(64)); }
    friend bool operator==(LineAligned, LineAligned) { return true; }
};
template <class T>
using Lines = std::vector<T, LineAligned<T>>;

// A layer's weights, activations and deltas, the same for every set.
struct Layers {
    Table<float> W;
    std::vector<float> lower, upper, delta_upper, delta_lower;

    Layers(long lower_units, long upper_units) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> weight(-0.5f, 0.5f), activation(0.05f, 0.95f);
        W.resize(lower_units + 1, upper_units + 1);
        for (float& w : W.cells)
            w = weight(random);
        lower.assign(lower_units + 1, 1.0f);
        for (long r = 1; r <= lower_units; ++r)
            lower[r] = activation(random);
        upper.assign(upper_units + 1, 0.0f);
        delta_upper.assign(upper_units + 1, 0.0f);
        for (float& d : delta_upper)
            d = weight(random) * 0.01f;
        delta_lower.assign(lower_units + 1, 0.0f);
    }
};

// The same with the fast kernels of a set, as a network runs them.
struct FastLayers : Layers {
    FastKernels fast;

    FastLayers(long lower_units, long upper_units, const SetHere& set)
        : Layers(lower_units, upper_units),
          fast(std::max(lower_units, upper_units) + 1, *set.table, set.library_lanes) {}
};

// The computations redone per call, beside the time.
void count_fallbacks(benchmark::State& state, const FastLayers& s) {
    state.counters["fallbacks"] =
        benchmark::Counter(static_cast<double>(s.fast.fallbacks), benchmark::Counter::kAvgIterations);
}
void count_redone(benchmark::State& state, long redone) {
    state.counters["redone"] =
        benchmark::Counter(static_cast<double>(redone), benchmark::Counter::kAvgIterations);
}

void shape_arguments(benchmark::internal::Benchmark* b) {
    b->Args({30, 15})->Args({15, 30})->Args({144, 100})->Args({100, 144});
}

void BM_layer_plain(benchmark::State& state) {
    Layers s(state.range(0), state.range(1));
    for (auto _ : state) {
        layer_plain(s.W, s.lower.data(), s.upper.data());
        benchmark::DoNotOptimize(s.upper.data());
    }
}
void BM_layer_fast(benchmark::State& state, SetHere set) {
    FastLayers s(state.range(0), state.range(1), set);
    for (auto _ : state) {
        s.fast.layer(s.W, s.lower.data(), s.upper.data());
        benchmark::DoNotOptimize(s.upper.data());
    }
    count_fallbacks(state, s);
}
void BM_back_sums_plain(benchmark::State& state) {
    Layers s(state.range(0), state.range(1));
    for (auto _ : state) {
        back_sums_plain(s.W, s.delta_upper.data(), s.lower.data(), s.delta_lower.data());
        benchmark::DoNotOptimize(s.delta_lower.data());
    }
}
void BM_back_sums_fast(benchmark::State& state, SetHere set) {
    FastLayers s(state.range(0), state.range(1), set);
    for (auto _ : state) {
        s.fast.back_sums(s.W, s.delta_upper.data(), s.lower.data(), s.delta_lower.data());
        benchmark::DoNotOptimize(s.delta_lower.data());
    }
    count_fallbacks(state, s);
}
void BM_update_plain(benchmark::State& state) {
    Layers s(state.range(0), state.range(1));
    for (auto _ : state) {
        update_plain(s.W, s.delta_upper.data(), 1e-6f, s.lower.data());
        benchmark::DoNotOptimize(s.W.cells.data());
    }
}
void BM_update_fast(benchmark::State& state, SetHere set) {
    FastLayers s(state.range(0), state.range(1), set);
    for (auto _ : state) {
        s.fast.update(s.W, s.delta_upper.data(), 1e-6f, s.lower.data());
        benchmark::DoNotOptimize(s.W.cells.data());
    }
    count_fallbacks(state, s);
}
// With eta a power of two every change delta x eta is a float: the
// exact-change updates (2^-20 keeps the weights near where they start).
void BM_update_fast_exact_change(benchmark::State& state, SetHere set) {
    FastLayers s(state.range(0), state.range(1), set);
    for (auto _ : state) {
        s.fast.update(s.W, s.delta_upper.data(), 0x1p-20f, s.lower.data());
        benchmark::DoNotOptimize(s.W.cells.data());
    }
    count_fallbacks(state, s);
}

// The exact-change kernel alone (no tiers), on weights whose window tests
// fall as in training: with eta 2^-3 about 9 in 10 chunks of eight lie wholly
// in the window, with eta 2^-4 about 2 in 3 (the wide and medium corpora
// measure 87% and 69%), a few lanes in 100 above it. Each iteration updates
// with delta and then with -delta, so that the weights stay where they start.
void BM_update_exact_change_kernel(benchmark::State& state, SetHere set) {
    Layers s(state.range(0), state.range(1));
    const float eta = std::ldexp(1.0f, -static_cast<int>(state.range(2)));
    std::vector<float> negated(s.delta_upper.size()), scaled(s.delta_upper.size());
    for (std::size_t c = 0; c < negated.size(); ++c)
        negated[c] = -s.delta_upper[c];
    long redone = 0;
    for (auto _ : state) {
        set.table->update_exact_change(s.W, s.delta_upper.data(), eta, s.lower.data(),
                                       scaled.data(), redone);
        set.table->update_exact_change(s.W, negated.data(), eta, s.lower.data(), scaled.data(),
                                       redone);
        benchmark::DoNotOptimize(s.W.cells.data());
    }
    count_redone(state, redone);
}
void exact_change_kernel_arguments(benchmark::internal::Benchmark* b) {
    const long shapes[][2] = {{30, 15}, {15, 30}, {144, 100}, {100, 144}};
    for (const auto& shape : shapes)
        for (long eta_exponent : {3, 4})
            b->Args({shape[0], shape[1], eta_exponent});
}

// The sums in double-precision lanes alone (no tiers: in training they run
// only where the window could not prove a sum, too rarely for the layer
// cases to time them), forward and backward. The weights are ordinary: the
// quick pass alone runs; a step on a midpoint would add the careful pass,
// as long again.
void BM_forward_sums_double(benchmark::State& state, SetHere set) {
    Layers s(state.range(0), state.range(1));
    Lines<float> sums(s.W.columns);
    long redone = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            set.table->forward_sums_double(s.W, s.lower.data(), sums.data(), redone));
        benchmark::DoNotOptimize(sums.data());
    }
    count_redone(state, redone);
}
void BM_backward_sums_double(benchmark::State& state, SetHere set) {
    Layers s(state.range(0), state.range(1));
    Lines<float> sums(s.W.rows);
    long redone = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            set.table->backward_sums_double(s.W, s.delta_upper.data(), sums.data(), redone));
        benchmark::DoNotOptimize(sums.data());
    }
    count_redone(state, redone);
}

// The arguments of exp in the sigmoids (negated sums) and of log in the input
// units' logits (logit arguments of activations), `count` of each.
struct Arguments {
    Lines<double> exp_x, log_x, y;

    explicit Arguments(long count) : y(count) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> sum(-8.0f, 8.0f), activation(0.05f, 0.95f);
        for (long i = 0; i < count; ++i) {
            exp_x.push_back(sum(random));
            log_x.push_back(logit_argument(activation(random)));
        }
    }
};

void count_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(4)->Arg(144);
}

void BM_exp_library(benchmark::State& state) {
    Arguments a(state.range(0));
    for (auto _ : state) {
        for (size_t i = 0; i < a.y.size(); ++i)
            a.y[i] = std::exp(a.exp_x[i]);
        benchmark::DoNotOptimize(a.y.data());
    }
}
void BM_exp_lanes(benchmark::State& state, SetHere set) {
    if (!set.library_lanes) state.SkipWithError("the exp and log in lanes fail their self-check here");
    Arguments a(state.range(0));
    for (auto _ : state) {
        set.table->library_exp_array(a.exp_x.data(), a.y.data(), state.range(0));
        benchmark::DoNotOptimize(a.y.data());
    }
}
void BM_log_library(benchmark::State& state) {
    Arguments a(state.range(0));
    for (auto _ : state) {
        for (size_t i = 0; i < a.y.size(); ++i)
            a.y[i] = std::log(a.log_x[i]);
        benchmark::DoNotOptimize(a.y.data());
    }
}
void BM_log_lanes(benchmark::State& state, SetHere set) {
    if (!set.library_lanes) state.SkipWithError("the exp and log in lanes fail their self-check here");
    Arguments a(state.range(0));
    for (auto _ : state) {
        set.table->library_log_array(a.log_x.data(), a.y.data(), state.range(0));
        benchmark::DoNotOptimize(a.y.data());
    }
}

// The kernels of a layer of `units` in double-precision lanes, units
// 1..units: the sigmoids and the moved logits (with the set's exp and log in
// lanes where they pass), the logit arguments and the deltas. With `chained`
// each call's arguments are made from the previous call's results, so that
// calls wait for one another as the layers of a presentation do (latency);
// without it they may overlap (throughput).
struct LayerLanes {
    long units;
    Lines<float> negated, upper, input, delta, sums;
    Lines<double> scratch;
    long redone = 0;

    explicit LayerLanes(long units)
        : units(units), negated(units + 1), upper(units + 1), input(units + 1), delta(units + 1),
          sums(units + 1), scratch(units + 1) {
        std::mt19937 random(13);
        std::uniform_real_distribution<float> sum(-8.0f, 8.0f), activation(0.05f, 0.95f),
            change(-0.01f, 0.01f);
        for (long c = 1; c <= units; ++c) {
            negated[c] = sum(random);
            input[c] = activation(random);
            delta[c] = change(random);
            sums[c] = change(random);
        }
    }
};

void layer_lanes_arguments(benchmark::internal::Benchmark* b) {
    b->Args({15, 0})->Args({30, 0})->Args({15, 1})->Args({30, 1});
}
// The units of the layers of the tiny (12/4/12, 2 and 12 in the error
// layers), medium and wide corpora.
void unit_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(4)->Arg(12)->Arg(30)->Arg(144);
}

void BM_sigmoids_fast(benchmark::State& state, SetHere set) {
    LayerLanes l(state.range(0));
    const bool chained = state.range(1) != 0;
    for (auto _ : state) {
        set.table->sigmoids(l.negated.data(), l.upper.data(), 1, l.units, l.scratch.data(),
                            set.library_lanes, l.redone);
        if (chained)
            for (long c = 1; c <= l.units; ++c)
                l.negated[c] = 8.0f - 16.0f * l.upper[c];
        benchmark::DoNotOptimize(l.upper.data());
    }
    count_redone(state, l.redone);
}
void BM_moved_logits_fast(benchmark::State& state, SetHere set) {
    LayerLanes l(state.range(0));
    const bool chained = state.range(1) != 0;
    for (auto _ : state) {
        set.table->moved_logits(l.input.data(), l.delta.data(), 0.1f, l.negated.data(),
                                l.scratch.data(), 1, l.units, set.library_lanes, l.redone);
        if (chained)
            for (long c = 1; c <= l.units; ++c)
                l.input[c] = 0.05f + 0.9f / (1.0f + l.negated[c] * l.negated[c]);
        benchmark::DoNotOptimize(l.negated.data());
    }
    count_redone(state, l.redone);
}
void BM_logit_arguments_fast(benchmark::State& state, SetHere set) {
    LayerLanes l(state.range(0));
    for (auto _ : state) {
        set.table->logit_arguments(l.input.data(), l.scratch.data(), 1, l.units, l.redone);
        benchmark::DoNotOptimize(l.scratch.data());
    }
    count_redone(state, l.redone);
}
void BM_deltas_fast(benchmark::State& state, SetHere set) {
    LayerLanes l(state.range(0));
    for (auto _ : state) {
        set.table->deltas(l.input.data(), l.sums.data(), l.delta.data(), 1, l.units, l.redone);
        benchmark::DoNotOptimize(l.delta.data());
    }
    count_redone(state, l.redone);
}

// What a transposed copy of a weight matrix would change: the backward
// window sums on W against the same sums run forward-style on W's
// transpose (lanes over W's rows), each copy's update in a pass of its own,
// and one pass that only reads W and its copy (what an update fused into
// the pass of the sums could save at most: the second read of the copy).
struct Transposed {
    Layers s;
    Table<float> T;  // T[c - 1][r] = W[r][c]: rows 1..rows-1 of W, in lanes
    std::vector<float> sums, scaled;
    long blocks = 0, replayed = 0, redone = 0;

    Transposed(long lower_units, long upper_units) : s(lower_units, upper_units) {
        T.resize(upper_units, lower_units + 1);
        for (long r = 1; r <= lower_units; ++r)
            for (long c = 1; c <= upper_units; ++c)
                T[c - 1][r] = s.W[r][c];
        sums.assign(std::max(lower_units, upper_units) + 1, 0.0f);
        scaled.assign(2 * sums.size(), 0.0f);
    }
};

void BM_transposed_back_sums_on_W(benchmark::State& state, SetHere set) {
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(set.table->backward_sums_window(
            t.s.W, t.s.delta_upper.data(), t.sums.data(), t.blocks, t.replayed));
}
void BM_transposed_back_sums_on_copy(benchmark::State& state, SetHere set) {
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(set.table->forward_sums_window(
            t.T, t.s.delta_upper.data() + 1, t.sums.data(), t.blocks, t.replayed));
}
void BM_transposed_update_W(benchmark::State& state, SetHere set) {
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(set.table->update_exact_change(
            t.s.W, t.s.delta_upper.data(), 0.5f, t.s.lower.data(), t.scaled.data(), t.redone));
}
void BM_transposed_update_copy(benchmark::State& state, SetHere set) {
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(set.table->update_exact_change(t.T, t.s.lower.data(), 0.5f,
                                                                t.s.delta_upper.data() + 1,
                                                                t.scaled.data(), t.redone));
}

#if defined(__x86_64__)
// The floor of a pass: every cell read once, sixteen at a time, and nothing
// else done (AVX-512 only; there the question arose).
__attribute__((target("avx512f"))) unsigned read_every_cell(const Table<float>& W) {
    __m512i bits = _mm512_setzero_si512();
    const long whole = static_cast<long>(W.cells.size()) / 16 * 16;
    const float* cells = W.cells.data();
    for (long i = 0; i < whole; i += 16)
        bits = _mm512_or_si512(bits, _mm512_loadu_si512(cells + i));
    alignas(64) unsigned lanes[16];
    _mm512_store_si512(lanes, bits);
    unsigned all = 0;
    for (unsigned lane : lanes)
        all |= lane;
    return all;
}
void BM_transposed_read_W_and_copy(benchmark::State& state) {
    if (!kernel_set_available(KernelSet::avx512)) {
        state.SkipWithError("no AVX-512 here");
        return;
    }
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_every_cell(t.s.W));
        benchmark::DoNotOptimize(read_every_cell(t.T));
    }
}
#endif

using FastCase = void (*)(benchmark::State&, SetHere);
using ArgumentList = void (*)(benchmark::internal::Benchmark*);

// A fast case once per set this processor runs, named "<name>/<set>".
void per_set(const std::vector<SetHere>& sets, const char* name, FastCase fast, ArgumentList arguments) {
    for (const SetHere& set : sets)
        benchmark::RegisterBenchmark((std::string(name) + "/" + kernel_set_name(set.table->set)).c_str(),
                                     fast, set)
            ->Apply(arguments);
}

void register_cases() {
    const std::vector<SetHere> sets = sets_here();
    per_set(sets, "BM_sigmoids_fast", BM_sigmoids_fast, layer_lanes_arguments);
    per_set(sets, "BM_moved_logits_fast", BM_moved_logits_fast, layer_lanes_arguments);
    per_set(sets, "BM_logit_arguments_fast", BM_logit_arguments_fast, unit_arguments);
    per_set(sets, "BM_deltas_fast", BM_deltas_fast, unit_arguments);
    benchmark::RegisterBenchmark("BM_layer_plain", BM_layer_plain)->Apply(shape_arguments);
    per_set(sets, "BM_layer_fast", BM_layer_fast, shape_arguments);
    benchmark::RegisterBenchmark("BM_back_sums_plain", BM_back_sums_plain)->Apply(shape_arguments);
    per_set(sets, "BM_back_sums_fast", BM_back_sums_fast, shape_arguments);
    benchmark::RegisterBenchmark("BM_update_plain", BM_update_plain)->Apply(shape_arguments);
    per_set(sets, "BM_update_fast", BM_update_fast, shape_arguments);
    benchmark::RegisterBenchmark("BM_exp_library", BM_exp_library)->Apply(count_arguments);
    per_set(sets, "BM_exp_lanes", BM_exp_lanes, count_arguments);
    benchmark::RegisterBenchmark("BM_log_library", BM_log_library)->Apply(count_arguments);
    per_set(sets, "BM_log_lanes", BM_log_lanes, count_arguments);
    per_set(sets, "BM_update_fast_exact_change", BM_update_fast_exact_change, shape_arguments);
    per_set(sets, "BM_update_exact_change_kernel", BM_update_exact_change_kernel,
            exact_change_kernel_arguments);
    per_set(sets, "BM_forward_sums_double", BM_forward_sums_double, shape_arguments);
    per_set(sets, "BM_backward_sums_double", BM_backward_sums_double, shape_arguments);
    per_set(sets, "BM_transposed_back_sums_on_W", BM_transposed_back_sums_on_W, shape_arguments);
    per_set(sets, "BM_transposed_back_sums_on_copy", BM_transposed_back_sums_on_copy, shape_arguments);
    per_set(sets, "BM_transposed_update_W", BM_transposed_update_W, shape_arguments);
    per_set(sets, "BM_transposed_update_copy", BM_transposed_update_copy, shape_arguments);
#if defined(__x86_64__)
    benchmark::RegisterBenchmark("BM_transposed_read_W_and_copy", BM_transposed_read_W_and_copy)
        ->Apply(shape_arguments);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    register_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
