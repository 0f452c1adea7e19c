// One number in "%.3f": formatFixed3 against snprintf, over a table of 4,096
// values. "membership" draws from [0, 1) as the tree writer's membership lists
// do; "wide" spreads the magnitude from 1e-6 to 1e9, with either sign. The
// counter "numbers/s" is the rate per formatted number.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "app/fixed3.h"

namespace {

constexpr size_t kValues = 4096;

std::vector<double> values(bool wide) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> decade(-6.0, 9.0);
    std::vector<double> v(kValues);
    for (double& x : v) {
        x = unit(rng);
        if (wide) x = (rng() & 1 ? -1.0 : 1.0) * x * std::pow(10.0, decade(rng));
    }
    return v;
}

template <typename Format>
void run(benchmark::State& state, Format format) {
    std::vector<double> v = values(state.range(0) != 0);
    char out[kFixed3BufferSize];
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(v[k], out));
        benchmark::ClobberMemory();
        k = (k + 1) % kValues;
    }
    state.counters["numbers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) != 0 ? "wide" : "membership");
}

void BM_Snprintf(benchmark::State& state) {
    run(state,
        [](double x, char* out) { return std::snprintf(out, kFixed3BufferSize, "%.3f", x); });
}

void BM_FormatFixed3(benchmark::State& state) {
    run(state, [](double x, char* out) { return formatFixed3(x, out); });
}

BENCHMARK(BM_Snprintf)->Arg(0)->Arg(1);
BENCHMARK(BM_FormatFixed3)->Arg(0)->Arg(1);

}  // namespace
