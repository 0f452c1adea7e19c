// The sparse × dense product C = S·B with an n×10 dense B: the one product
// with the input matrix in every iteration of kernel k-means and of the
// symmetric NMF. S is a generated network (about 20 neighbours per object).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "matrix/matrix.h"

namespace {

constexpr int kColumns = 10;

void fillDense(DenseMatrix* m) {
    for (std::size_t i = 0; i < m->size(); ++i)
        m->data[i] = 0.01 + static_cast<double>(i % 97) / 97.0;
}

template <class Sparse>
void runProduct(benchmark::State& state, Sparse* S, std::size_t storedEntries) {
    int n = S->rows;
    DenseMatrix B(n, kColumns);
    DenseMatrix C(n, kColumns);
    fillDense(&B);
    for (auto _ : state) {
        S->mult(&B, &C);
        benchmark::DoNotOptimize(C.data);
        benchmark::ClobberMemory();
    }
    const Network& net = bench::network(n);
    state.counters["nonzeros"] = static_cast<double>(net.fullEntries());
    state.counters["stored"] = static_cast<double>(storedEntries);
    // One multiply-add per nonzero of the full matrix and column of B.
    state.counters["madd/s"] = benchmark::Counter(static_cast<double>(net.fullEntries()) * kColumns,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Upper triangle stored; each off-diagonal value serves both triangles.
void BM_SymmSparseTimesDense(benchmark::State& state) {
    const Network& net = bench::network(static_cast<int>(state.range(0)));
    std::unique_ptr<SymmCompRowMatrix> S(buildSymmetricMatrix(net));
    runProduct(state, S.get(), net.entries());
}

// The same matrix with both triangles stored, as read from a "general" file.
void BM_GeneralSparseTimesDense(benchmark::State& state) {
    const Network& net = bench::network(static_cast<int>(state.range(0)));
    std::unique_ptr<CompRowMatrix> S(buildGeneralMatrix(net));
    runProduct(state, S.get(), net.fullEntries());
}

}  // namespace

BENCHMARK(BM_SymmSparseTimesDense)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_GeneralSparseTimesDense)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
