// The denominator (H·Hᵀ)·H of the symmetric NMF update, two ways, with the
// BLAS on one thread: through the materialised n×n matrix H·Hᵀ (transBmult,
// then mult, into work matrices made once, as the NMF makes them), and in
// row blocks with gramProductBlocked (work space of blockRows·n doubles,
// made once). Arguments: n, k and, for the blocked form, the block rows.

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
            H->data[i + static_cast<std::size_t>(j) * n] = v * (0.75 + 0.5 * ((i * 7 + j * 3) % 11) / 11.0);
        }
    }
}

void setFlops(benchmark::State& state, int n, int k) {
    // Two products of n·n·k multiply-adds each, two flops per multiply-add.
    state.counters["flop/s"] = benchmark::Counter(4.0 * n * static_cast<double>(n) * k,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GramProductFull(benchmark::State& state) {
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

void BM_GramProductBlocked(benchmark::State& state) {
    openblas_set_num_threads(1);
    int n = static_cast<int>(state.range(0));
    int k = static_cast<int>(state.range(1));
    int blockRows = static_cast<int>(state.range(2));
    DenseMatrix H(n, k);
    DenseMatrix HHtH(n, k);
    fillFactor(&H);
    double* work = new double[gramProductWorkSize(n, blockRows)];
    for (auto _ : state) {
        gramProductBlocked(&H, &HHtH, blockRows, work);
        benchmark::DoNotOptimize(HHtH.data);
        benchmark::ClobberMemory();
    }
    delete[] work;
    setFlops(state, n, k);
}

void fullArgs(benchmark::internal::Benchmark* b) {
    for (int n : {2000, 4000})
        for (int k = 5; k <= 10; ++k) b->Args({n, k});
}

void blockedArgs(benchmark::internal::Benchmark* b) {
    for (int n : {2000, 4000})
        for (int k = 5; k <= 10; ++k)
            for (int rows : {16, 32, 64, 128, 256, 512}) b->Args({n, k, rows});
}

}  // namespace

BENCHMARK(BM_GramProductFull)->Apply(fullArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GramProductBlocked)->Apply(blockedArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
