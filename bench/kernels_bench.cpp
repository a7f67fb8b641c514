// Google Benchmark cases for the kernels of a presentation, plain and fast
// (the fast ones in eight lanes and, where the processor has AVX-512, in
// sixteen: the third argument), on the layer shapes of the medium (30/15/30)
// and wide (144/100/144) benchmark corpora, and the C library's exp and log
// called per value against the same in lanes. With
// --benchmark_enable_random_interleaving the widths take turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "net/fast/library_lanes.h"
#include "net/fast_kernels.h"

namespace {

struct Shapes {
    Table<float> W;
    std::vector<float> lower, upper, delta_upper, delta_lower;
    FastKernels fast;

    Shapes(long lower_units, long upper_units, long lanes = 8)
        : fast(std::max(lower_units, upper_units) + 1, library_lanes_available(), lanes == 16) {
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

}  // namespace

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
BENCHMARK_MAIN();
