// The denominator (H·Hᵀ)·H of the symmetric NMF update, on one thread: with
// OpenBLAS through the materialised n×n matrix H·Hᵀ (transBmult, then mult:
// each a zero fill and one cblas_dgemm, into work matrices made once, as the
// NMF made them), and with GramProduct::compute on each of its kernels (the
// copy of H and all tiles). Arguments: n, k. The n×n matrix of the OpenBLAS
// form needs 8·n² bytes, 3.2 GB at n = 20,000.

#include <benchmark/benchmark.h>
#include <cblas.h>

#include "matrix/gram_product.h"
#include "matrix/matrix.h"

namespace {

// A factor like the ones the NMF sees: a 0/1 partition plus 0.01, scaled.
void fillFactor(DenseMatrix* H) {
    int n = H->rows;
    int k = H->cols;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < k; ++j) {
            double v = (i % k == j ? 1.0 : 0.0) + 0.01;
            H->data[i + static_cast<std::size_t>(j) * n] =
                v * (0.75 + 0.5 * ((i * 7 + j * 3) % 11) / 11.0);
        }
    }
}

void setFlops(benchmark::State& state, int n, int k) {
    // Two products of n·n·k multiply-adds each, two flops per multiply-add.
    state.counters["flop/s"] = benchmark::Counter(4.0 * n * static_cast<double>(n) * k,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GramProductOpenBlas(benchmark::State& state) {
    openblas_set_num_threads(1);
    int n = static_cast<int>(state.range(0));
    int k = static_cast<int>(state.range(1));
    DenseMatrix H(n, k);
    DenseMatrix HHt(n, n);
    DenseMatrix HHtH(n, k);
    fillFactor(&H);
    for (auto _ : state) {
        H.transBmult(&H, &HHt);
        HHt.mult(&H, &HHtH);
        benchmark::DoNotOptimize(HHtH.data);
        benchmark::ClobberMemory();
    }
    setFlops(state, n, k);
}

void BM_GramProduct(benchmark::State& state, GramKernel kernel) {
    if (!gramKernelSupported(kernel)) {
        state.SkipWithError("kernel not supported on this processor");
        return;
    }
    int n = static_cast<int>(state.range(0));
    int k = static_cast<int>(state.range(1));
    DenseMatrix H(n, k);
    DenseMatrix HHtH(n, k);
    fillFactor(&H);
    GramProduct product(n, k, kernel);
    for (auto _ : state) {
        product.compute(&H, &HHtH);
        benchmark::DoNotOptimize(HHtH.data);
        benchmark::ClobberMemory();
    }
    setFlops(state, n, k);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "k"});
    for (int n : {500, 2000, 5000, 20000})
        for (int k : {5, 10}) b->Args({n, k});
}

}  // namespace

BENCHMARK(BM_GramProductOpenBlas)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GramProduct, avx512, GramKernel::Avx512)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GramProduct, avx2, GramKernel::Avx2)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GramProduct, portable, GramKernel::Portable)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
