// Whole symmetric NMF runs with the denominator by the fast kernel in row
// tiles (on the calling thread and shared out on work pools of several
// sizes) against runs with the plain loops: the same iteration count and the
// same factor, bit for bit, for sparse and dense matrices of many shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "bench/network.h"
#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "matrix/work_pool.h"
#include "tests/clustering/test_matrices.h"

namespace {

struct RunShape {
    int n;
    int k;
    MatrixKind kind;
    double density;  // share of off-diagonal pairs that are stored
    int maxIterations;
    double beta;
};

void PrintTo(const RunShape& s, std::ostream* os) {
    *os << "n=" << s.n << " k=" << s.k << " " << kindName(s.kind) << " density=" << s.density;
}

// A symmetric non-negative matrix with a planted grouping, row-major: pairs
// in the same group are stored three times as often.
std::vector<double> plantedMatrix(int n, int groups, double density, unsigned seed) {
    NetworkParams p;
    p.n = n;
    p.groups = std::min(groups, n);
    p.pIn = std::min(1.0, 3.0 * density);
    p.pOut = density;
    p.seed = seed;
    Network net = generateNetwork(p);
    std::vector<double> full(static_cast<std::size_t>(n) * n, 0.0);
    for (std::size_t e = 0; e < net.entries(); e++) {
        full[static_cast<std::size_t>(net.row[e]) * n + net.col[e]] = net.weight[e];
        full[static_cast<std::size_t>(net.col[e]) * n + net.row[e]] = net.weight[e];
    }
    return full;
}

class NMFDenominatorForms : public testing::TestWithParam<RunShape> {};

// The ensemble's start: the ordered partition refined by kernel k-means,
// plus 0.01.
void startFactor(Matrix* A, DenseMatrix* H) {
    HardClustering* C = initOrderedClustering(H->rows, H->cols);
    clusterKernelKMeans(A, C, 20);
    buildPartitionMatrix(C, H);
    H->add(0.01);
    delete C;
}

TEST_P(NMFDenominatorForms, TiledRunsAreBitIdenticalToPlainRun) {
    const RunShape s = GetParam();
    Matrix* A = makeMatrix(s.kind, s.n, plantedMatrix(s.n, s.k + 1, s.density, static_cast<unsigned>(s.n * 31 + s.k)));

    DenseMatrix plain(s.n, s.k);
    startFactor(A, &plain);
    int iterPlain = clusterNMFSymmetric(A, s.maxIterations, s.beta, &plain, nullptr, DenominatorForm::Plain);

    WorkPool two(2);
    WorkPool five(5);
    struct Variant {
        const char* name;
        bool publicEntry;
        WorkPool* pool;
    };
    const Variant variants[] = {{"public entry", true, nullptr},
                                {"calling thread", false, nullptr},
                                {"two threads", false, &two},
                                {"five threads", false, &five}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        DenseMatrix tiled(s.n, s.k);
        startFactor(A, &tiled);
        int iterTiled = v.publicEntry ? clusterNMFSymmetric(A, s.maxIterations, s.beta, &tiled)
                                      : clusterNMFSymmetric(A, s.maxIterations, s.beta, &tiled, v.pool);
        EXPECT_EQ(iterTiled, iterPlain);
        for (std::size_t e = 0; e < plain.size(); e++) {
            ASSERT_TRUE(sameBits(tiled.data[e], plain.data[e]))
                << "element " << e << ": " << tiled.data[e] << " vs " << plain.data[e];
        }
    }
    delete A;
}

std::vector<RunShape> runShapes() {
    std::vector<RunShape> shapes;
    const MatrixKind kinds[] = {MatrixKind::SymmCompRow, MatrixKind::CompRow, MatrixKind::Dense};
    // Small shapes, shapes around the kernel's lane and tile edges, and
    // shapes with many tiles.
    const int sizes[][2] = {{1, 1}, {2, 3}, {17, 4}, {64, 5}, {65, 7}, {130, 6}, {300, 10}, {513, 12}};
    for (const auto& nk : sizes) {
        for (MatrixKind kind : kinds) {
            if (kind == MatrixKind::Dense && nk[0] > 300) continue;
            shapes.push_back({nk[0], nk[1], kind, kind == MatrixKind::Dense ? 0.6 : 0.05, 150, 0.5});
        }
    }
    // Runs that end at the cap (odd cap, beta 1 keeps moving) and a denser
    // sparse matrix.
    shapes.push_back({200, 8, MatrixKind::SymmCompRow, 0.05, 37, 1.0});
    shapes.push_back({400, 9, MatrixKind::CompRow, 0.3, 60, 0.8});
    shapes.push_back({1200, 10, MatrixKind::SymmCompRow, 0.01, 40, 0.5});
    return shapes;
}

INSTANTIATE_TEST_SUITE_P(Shapes, NMFDenominatorForms, testing::ValuesIn(runShapes()),
                         [](const testing::TestParamInfo<RunShape>& info) {
                             return "n" + std::to_string(info.param.n) + "_k" + std::to_string(info.param.k) + "_" +
                                    kindName(info.param.kind) + "_" + std::to_string(info.index);
                         });

}  // namespace
