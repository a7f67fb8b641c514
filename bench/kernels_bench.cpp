// Google Benchmark cases for the kernels of a presentation, plain and fast
// (the fast ones in eight lanes and, where the processor has AVX-512, in
// sixteen: the third argument), on the layer shapes of the medium (30/15/30)
// and wide (144/100/144) benchmark corpora, and the C library's exp and log
// called per value against the same in lanes, and what a transposed copy of
// each weight matrix would cost and save (the BM_transposed cases). With
// --benchmark_enable_random_interleaving the widths take turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <immintrin.h>

#include "net/fast/lane_kernels.h"
#include "net/fast/library_lanes.h"
#include "net/fast/window_kernels.h"
#include "net/fast_kernels.h"

namespace {

struct Shapes {
    Table<float> W;
    std::vector<float> lower, upper, delta_upper, delta_lower;
    FastKernels fast;

    Shapes(long lower_units, long upper_units, long lanes = 8)
        : fast(std::max(lower_units, upper_units) + 1,
               *kernel_table(lanes == 16 ? KernelSet::avx512 : KernelSet::avx2),
               library_lanes_available()) {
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

// The computations redone per call, beside the time.
void count_fallbacks(benchmark::State& state, const Shapes& s) {
    state.counters["fallbacks"] =
        benchmark::Counter(static_cast<double>(s.fast.fallbacks), benchmark::Counter::kAvgIterations);
}

void shape_arguments(benchmark::internal::Benchmark* b) {
    b->Args({30, 15})->Args({15, 30})->Args({144, 100})->Args({100, 144});
}
// The same with the lanes of the fast set's window tiers, 8 or 16.
void fast_shape_arguments(benchmark::internal::Benchmark* b) {
    const long shapes[][2] = {{30, 15}, {15, 30}, {144, 100}, {100, 144}};
    for (const auto& shape : shapes) {
        b->Args({shape[0], shape[1], 8});
        if (kernel_set_available(KernelSet::avx512)) b->Args({shape[0], shape[1], 16});
    }
}

void BM_layer_plain(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1));
    for (auto _ : state) {
        layer_plain(s.W, s.lower.data(), s.upper.data());
        benchmark::DoNotOptimize(s.upper.data());
    }
}
void BM_layer_fast(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1), state.range(2));
    for (auto _ : state) {
        s.fast.layer(s.W, s.lower.data(), s.upper.data());
        benchmark::DoNotOptimize(s.upper.data());
    }
    count_fallbacks(state, s);
}
void BM_back_sums_plain(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1));
    for (auto _ : state) {
        back_sums_plain(s.W, s.delta_upper.data(), s.lower.data(), s.delta_lower.data());
        benchmark::DoNotOptimize(s.delta_lower.data());
    }
}
void BM_back_sums_fast(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1), state.range(2));
    for (auto _ : state) {
        s.fast.back_sums(s.W, s.delta_upper.data(), s.lower.data(), s.delta_lower.data());
        benchmark::DoNotOptimize(s.delta_lower.data());
    }
    count_fallbacks(state, s);
}
void BM_update_plain(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1));
    for (auto _ : state) {
        update_plain(s.W, s.delta_upper.data(), 1e-6f, s.lower.data());
        benchmark::DoNotOptimize(s.W.cells.data());
    }
}
void BM_update_fast(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1), state.range(2));
    for (auto _ : state) {
        s.fast.update(s.W, s.delta_upper.data(), 1e-6f, s.lower.data());
        benchmark::DoNotOptimize(s.W.cells.data());
    }
    count_fallbacks(state, s);
}
// With eta a power of two every change delta x eta is a float: the
// exact-change updates (2^-20 keeps the weights near where they start).
void BM_update_fast_exact_change(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1), state.range(2));
    for (auto _ : state) {
        s.fast.update(s.W, s.delta_upper.data(), 0x1p-20f, s.lower.data());
        benchmark::DoNotOptimize(s.W.cells.data());
    }
    count_fallbacks(state, s);
}

// The exact-change kernel alone (no dispatch), on weights whose window tests
// fall as in training: with eta 2^-3 about 9 in 10 chunks of eight lie wholly
// in the window, with eta 2^-4 about 2 in 3 (the wide and medium corpora
// measure 87% and 69%), a few lanes in 100 above it. Each iteration updates
// with delta and then with -delta, so that the weights stay where they start.
void BM_update_exact_change_kernel(benchmark::State& state) {
    Shapes s(state.range(0), state.range(1));
    const bool sixteen = state.range(2) == 16;
    const float eta = std::ldexp(1.0f, -static_cast<int>(state.range(3)));
    std::vector<float> negated(s.delta_upper.size()), scaled(s.delta_upper.size());
    for (std::size_t c = 0; c < negated.size(); ++c)
        negated[c] = -s.delta_upper[c];
    const auto update = sixteen ? update_exact_change_avx512 : update_exact_change;
    long redone = 0;
    for (auto _ : state) {
        update(s.W, s.delta_upper.data(), eta, s.lower.data(), scaled.data(), redone);
        update(s.W, negated.data(), eta, s.lower.data(), scaled.data(), redone);
        benchmark::DoNotOptimize(s.W.cells.data());
    }
    state.counters["redone"] =
        benchmark::Counter(static_cast<double>(redone), benchmark::Counter::kAvgIterations);
}
void exact_change_kernel_arguments(benchmark::internal::Benchmark* b) {
    const long shapes[][2] = {{30, 15}, {15, 30}, {144, 100}, {100, 144}};
    for (const auto& shape : shapes)
        for (long eta_exponent : {3, 4}) {
            b->Args({shape[0], shape[1], 8, eta_exponent});
            if (kernel_set_available(KernelSet::avx512))
                b->Args({shape[0], shape[1], 16, eta_exponent});
        }
}

// The arguments of exp in the sigmoids (negated sums) and of log in the input
// units' logits (logit arguments of activations), `count` of each.
struct Arguments {
    std::vector<double> exp_x, log_x, y;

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
void BM_exp_lanes(benchmark::State& state) {
    if (!library_lanes_available()) state.SkipWithError("no exp and log in lanes here");
    Arguments a(state.range(0));
    for (auto _ : state) {
        library_exp_array(a.exp_x.data(), a.y.data(), state.range(0));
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
void BM_log_lanes(benchmark::State& state) {
    if (!library_lanes_available()) state.SkipWithError("no exp and log in lanes here");
    Arguments a(state.range(0));
    for (auto _ : state) {
        library_log_array(a.log_x.data(), a.y.data(), state.range(0));
        benchmark::DoNotOptimize(a.y.data());
    }
}

// The sigmoids and the moved logits of a layer of `units` in eight lanes
// (the library's exp and log in lanes, units 1..units). With `chained` each
// call's arguments are made from the previous call's results, so that calls
// wait for one another as the layers of a presentation do (latency); without
// it they may overlap (throughput).
struct LayerLanes {
    long units;
    std::vector<float> negated, upper, input, delta;
    std::vector<double> scratch;
    long redone = 0;

    explicit LayerLanes(long units)
        : units(units), negated(units + 1), upper(units + 1), input(units + 1), delta(units + 1),
          scratch(units + 8) {
        std::mt19937 random(13);
        std::uniform_real_distribution<float> sum(-8.0f, 8.0f), activation(0.05f, 0.95f),
            change(-0.01f, 0.01f);
        for (long c = 1; c <= units; ++c) {
            negated[c] = sum(random);
            input[c] = activation(random);
            delta[c] = change(random);
        }
    }
};

void layer_lanes_arguments(benchmark::internal::Benchmark* b) {
    b->Args({15, 0})->Args({30, 0})->Args({15, 1})->Args({30, 1});
}

void BM_sigmoids_fast_avx512(benchmark::State& state) {
    if (!library_lanes_available() || !kernel_set_available(KernelSet::avx512))
        state.SkipWithError("no exp in eight lanes here");
    LayerLanes l(state.range(0));
    const bool chained = state.range(1) != 0;
    for (auto _ : state) {
        sigmoids_fast_avx512(l.negated.data(), l.upper.data(), 1, l.units, l.scratch.data(), true,
                             l.redone);
        if (chained)
            for (long c = 1; c <= l.units; ++c)
                l.negated[c] = 8.0f - 16.0f * l.upper[c];
        benchmark::DoNotOptimize(l.upper.data());
    }
}
void BM_moved_logits_fast_avx512(benchmark::State& state) {
    if (!library_lanes_available() || !kernel_set_available(KernelSet::avx512))
        state.SkipWithError("no log in eight lanes here");
    LayerLanes l(state.range(0));
    const bool chained = state.range(1) != 0;
    for (auto _ : state) {
        moved_logits_fast_avx512(l.input.data(), l.delta.data(), 0.1f, l.negated.data(),
                                 l.scratch.data(), 1, l.units, true, l.redone);
        if (chained)
            for (long c = 1; c <= l.units; ++c)
                l.input[c] = 0.05f + 0.9f / (1.0f + l.negated[c] * l.negated[c]);
        benchmark::DoNotOptimize(l.negated.data());
    }
}

}  // namespace

BENCHMARK(BM_sigmoids_fast_avx512)->Apply(layer_lanes_arguments);
BENCHMARK(BM_moved_logits_fast_avx512)->Apply(layer_lanes_arguments);
BENCHMARK(BM_layer_plain)->Apply(shape_arguments);
BENCHMARK(BM_layer_fast)->Apply(fast_shape_arguments);
BENCHMARK(BM_back_sums_plain)->Apply(shape_arguments);
BENCHMARK(BM_back_sums_fast)->Apply(fast_shape_arguments);
BENCHMARK(BM_update_plain)->Apply(shape_arguments);
BENCHMARK(BM_update_fast)->Apply(fast_shape_arguments);
BENCHMARK(BM_exp_library)->Apply(count_arguments);
BENCHMARK(BM_exp_lanes)->Apply(count_arguments);
BENCHMARK(BM_log_library)->Apply(count_arguments);
BENCHMARK(BM_log_lanes)->Apply(count_arguments);
BENCHMARK(BM_update_fast_exact_change)->Apply(fast_shape_arguments);
BENCHMARK(BM_update_exact_change_kernel)->Apply(exact_change_kernel_arguments);

// What a transposed copy of a weight matrix would change, in sixteen lanes:
// the backward window sums on W against the same sums run forward-style on
// W's transpose (lanes over W's rows), each copy's update in a pass of its
// own, and one pass that only reads W and its copy (what an update fused
// into the pass of the sums could save at most: the second read of the copy).
namespace {

struct Transposed {
    Shapes s;
    Table<float> T;  // T[c - 1][r] = W[r][c]: rows 1..rows-1 of W, in lanes
    std::vector<float> sums, scaled;
    long blocks = 0, replayed = 0, redone = 0;

    Transposed(long lower_units, long upper_units) : s(lower_units, upper_units, 16) {
        T.resize(upper_units, lower_units + 1);
        for (long r = 1; r <= lower_units; ++r)
            for (long c = 1; c <= upper_units; ++c)
                T[c - 1][r] = s.W[r][c];
        sums.assign(std::max(lower_units, upper_units) + 1, 0.0f);
        scaled.assign(2 * sums.size(), 0.0f);
    }
};

bool sixteen_lanes_here(benchmark::State& state) {
    if (kernel_set_available(KernelSet::avx512)) return true;
    state.SkipWithError("no AVX-512 here");
    return false;
}

void BM_transposed_back_sums_on_W(benchmark::State& state) {
    if (!sixteen_lanes_here(state)) return;
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel_table(KernelSet::avx512)->backward_sums_window(
            t.s.W, t.s.delta_upper.data(), t.sums.data(), t.blocks, t.replayed));
}
void BM_transposed_back_sums_on_copy(benchmark::State& state) {
    if (!sixteen_lanes_here(state)) return;
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel_table(KernelSet::avx512)->forward_sums_window(
            t.T, t.s.delta_upper.data() + 1, t.sums.data(), t.blocks, t.replayed));
}
void BM_transposed_update_W(benchmark::State& state) {
    if (!sixteen_lanes_here(state)) return;
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(update_exact_change_avx512(t.s.W, t.s.delta_upper.data(), 0.5f,
                                                            t.s.lower.data(), t.scaled.data(),
                                                            t.redone));
}
void BM_transposed_update_copy(benchmark::State& state) {
    if (!sixteen_lanes_here(state)) return;
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(update_exact_change_avx512(t.T, t.s.lower.data(), 0.5f,
                                                            t.s.delta_upper.data() + 1,
                                                            t.scaled.data(), t.redone));
}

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
    if (!sixteen_lanes_here(state)) return;
    Transposed t(state.range(0), state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_every_cell(t.s.W));
        benchmark::DoNotOptimize(read_every_cell(t.T));
    }
}

}  // namespace

BENCHMARK(BM_transposed_back_sums_on_W)->Apply(shape_arguments);
BENCHMARK(BM_transposed_back_sums_on_copy)->Apply(shape_arguments);
BENCHMARK(BM_transposed_update_W)->Apply(shape_arguments);
BENCHMARK(BM_transposed_update_copy)->Apply(shape_arguments);
BENCHMARK(BM_transposed_read_W_and_copy)->Apply(shape_arguments);

BENCHMARK_MAIN();
