// The two dense products of every symmetric NMF iteration, through CBLAS:
// HHt = H·Hᵀ (transBmult, n×k times its transpose) and HHtH = HHt·H (mult,
// n×n times n×k), with k = 10. The n×n result needs 8·n² bytes (512 MB at
// n = 8,000, 3.2 GB at 20,000), so the sizes stop at 8,000.

#include <benchmark/benchmark.h>

#include "matrix/matrix.h"

namespace {

constexpr int kColumns = 10;

void fillDense(DenseMatrix* m, double offset) {
    for (std::size_t i = 0; i < m->size(); ++i)
        m->data[i] = offset + static_cast<double>(i % 89) / 89.0;
}

void setFlops(benchmark::State& state, int n) {
    // n·n·k multiply-adds, two flops each.
    state.counters["flop/s"] = benchmark::Counter(2.0 * n * static_cast<double>(n) * kColumns,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DenseTransBmult(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    DenseMatrix H(n, kColumns);
    DenseMatrix HHt(n, n);
    fillDense(&H, 0.01);
    for (auto _ : state) {
        H.transBmult(&H, &HHt);
        benchmark::DoNotOptimize(HHt.data);
        benchmark::ClobberMemory();
    }
    setFlops(state, n);
}

void BM_DenseMult(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    DenseMatrix H(n, kColumns);
    DenseMatrix HHt(n, n);
    DenseMatrix HHtH(n, kColumns);
    fillDense(&H, 0.01);
    H.transBmult(&H, &HHt);
    for (auto _ : state) {
        HHt.mult(&H, &HHtH);
        benchmark::DoNotOptimize(HHtH.data);
        benchmark::ClobberMemory();
    }
    setFlops(state, n);
}

}  // namespace

BENCHMARK(BM_DenseTransBmult)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DenseMult)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
