// The clustering algorithms as one ensemble member and the meta-clustering
// use them:
// - clusterKernelKMeans on a generated network from the ordered start into
//   k = 10 clusters, capped at 150 iterations;
// - one full clusterNMFSymmetric call (150 iterations at most, beta 0.5) on a
//   generated network, started from the kernel k-means partition plus 0.01;
//   each iteration needs an n×n dense H·Hᵀ, so n stops at 4,000;
// - buildNormalizedPearsonMatrix over m random non-negative vectors;
// - a MinMaxClusterer run down to one cluster on the normalised Pearson
//   matrix of m random non-negative vectors (m = 750 is the ensemble size of
//   the default options: 100 members, 7.5 vectors each on average).
// The counter "iters" is the number of iterations the algorithm ran in the
// last call, and "s/iter" the wall time per algorithm iteration.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/bench_support.h"
#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "matrix/matrix.h"

namespace {

constexpr int kClusters = 10;
constexpr int kMaxIterations = 150;
constexpr double kBeta = 0.5;

void setIterationCounters(benchmark::State& state, int iterations) {
    state.counters["iters"] = iterations;
    state.counters["s/iter"] = benchmark::Counter(
        iterations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KernelKMeans(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::unique_ptr<SymmCompRowMatrix> K(buildSymmetricMatrix(bench::network(n)));
    std::unique_ptr<HardClustering> C(initOrderedClustering(n, kClusters));
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        initOrderedClustering(C.get());
        state.ResumeTiming();
        iterations = clusterKernelKMeans(K.get(), C.get(), kMaxIterations);
    }
    setIterationCounters(state, iterations);
}

void BM_NMFSymmetric(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::unique_ptr<SymmCompRowMatrix> A(buildSymmetricMatrix(bench::network(n)));

    // The start factor of an ensemble member.
    std::unique_ptr<HardClustering> C(initOrderedClustering(n, kClusters));
    clusterKernelKMeans(A.get(), C.get(), kMaxIterations);
    DenseMatrix start(n, kClusters);
    buildPartitionMatrix(C.get(), &start);
    start.add(0.01);

    DenseMatrix H(n, kClusters);
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(H.data, start.data, start.size() * sizeof(double));
        state.ResumeTiming();
        iterations = clusterNMFSymmetric(A.get(), kMaxIterations, kBeta, &H);
    }
    setIterationCounters(state, iterations);
}

void BM_NormalizedPearsonMatrix(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    int length = static_cast<int>(state.range(1));
    double** vectors = bench::randomVectors(m, length, 7);
    for (auto _ : state) {
        PairwiseMatrix* P = buildNormalizedPearsonMatrix(m, length, vectors);
        benchmark::DoNotOptimize(P->data);
        delete P;
    }
    bench::freeVectors(vectors, m);
}

// The base clusterer prints its timing line; it is silenced while it runs.
void BM_MinMaxClusterer(benchmark::State& state) {
    int m = static_cast<int>(state.range(0));
    constexpr int kLength = 200;
    double** vectors = bench::randomVectors(m, kLength, 11);
    std::unique_ptr<PairwiseMatrix> W(buildNormalizedPearsonMatrix(m, kLength, vectors));
    bench::freeVectors(vectors, m);
    for (auto _ : state) {
        MinMaxClusterer clusterer;
        bench::QuietStdout quiet;
        clusterer.findClusters(W.get(), 1);
    }
}

}  // namespace

BENCHMARK(BM_KernelKMeans)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NMFSymmetric)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NormalizedPearsonMatrix)
    ->Args({750, 1000})
    ->Args({750, 4000})
    ->Args({2000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MinMaxClusterer)
    ->Arg(750)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
