#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "tests/clustering/test_matrices.h"

namespace {

struct KMeansCase {
    const char* name;
    int n;
    std::vector<double> K;  // row-major n x n
    int k;
    std::vector<int> start;
    int maxIterations;
    int iterations;
    std::vector<int> labels;
};

void PrintTo(const KMeansCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case runs on each of the three kinds of matrix, which must agree.
class KernelKMeansTest : public testing::TestWithParam<std::tuple<KMeansCase, MatrixKind>> {};

TEST_P(KernelKMeansTest, LabelsAndIterationCount) {
    const KMeansCase& c = std::get<0>(GetParam());
    MatrixKind kind = std::get<1>(GetParam());
    Matrix* K = makeMatrix(kind, c.n, c.K);
    HardClustering C(c.n, c.k);
    for (int i = 0; i < c.n; i++) {
        C.labels[i] = c.start[i];
    }
    int iterations = clusterKernelKMeans(K, &C, c.maxIterations);
    EXPECT_EQ(iterations, c.iterations);
    EXPECT_EQ(std::vector<int>(C.labels, C.labels + c.n), c.labels);
    EXPECT_EQ(C.n, c.n);
    EXPECT_EQ(C.k, c.k);
    delete K;
}

const std::vector<double> kOnes3 = {1, 1, 1, 1, 1, 1, 1, 1, 1};
// Objects 0 and 1 similar to each other; object 2 similar to nothing.
const std::vector<double> kPairAndLoner = {1, 1, 0, 1, 1, 0, 0, 0, 0};
// Object 0 alone; objects 1, 2 and 3 one block.
const std::vector<double> kLonerAndBlock = {
    1, 0, 0, 0,  //
    0, 1, 1, 1,  //
    0, 1, 1, 1,  //
    0, 1, 1, 1,
};
// Two blocks: objects 0..2 and objects 3..4.
const std::vector<double> kTwoBlocks = {
    1, 1, 1, 0, 0,  //
    1, 1, 1, 0, 0,  //
    1, 1, 1, 0, 0,  //
    0, 0, 0, 1, 1,  //
    0, 0, 0, 1, 1,
};
// Every object is compared with the means of the iteration's start, so the
// clustering 1, 0, 0 and the clustering 0, 1, 1 turn into each other forever
// (updating the means after each object would settle at 0, 0, 0).
const std::vector<double> kSwapping = {1, 1, 2, 1, 1, 0, 2, 0, 2};
// Objects 0 and 2 similar, object 1 apart.
const std::vector<double> kCrossTerm = {1, 0, 0.9, 0, 1, 0, 0.9, 0, 1};
// Object 2 has a NaN self-similarity.
const std::vector<double> kNaNSelf = {1, 1, 0, 1, 1, 0, 0, 0, NAN};

const KMeansCase kCases[] = {
    // Every object has distance -1 to both clusters; the tie goes to cluster
    // 0, object 1 moves, and the second iteration (cluster 1 now empty, at
    // distance 0) changes nothing.
    {"AllOnesTieGoesToLowestCluster", 3, kOnes3, 2, {0, 1, 0}, 100, 2, {0, 0, 0}},
    // Object 2 is at 4/9 from cluster 0 and at 0 from the empty cluster 1.
    {"EmptyClusterTakesDistantObject", 3, kPairAndLoner, 2, {0, 0, 0}, 100, 2, {0, 0, 1}},
    // The cap counts iterations whether or not labels changed.
    {"CapOfOneStopsAfterAChange", 3, kOnes3, 2, {0, 1, 0}, 1, 1, {0, 0, 0}},
    {"CapOfOneWithEmptyCluster", 3, kPairAndLoner, 2, {0, 0, 0}, 1, 1, {0, 0, 1}},
    {"CapZeroRunsNothing", 3, kOnes3, 2, {0, 1, 0}, 0, 0, {0, 1, 0}},
    {"NegativeCapRunsNothing", 3, kOnes3, 2, {0, 1, 0}, -4, 0, {0, 1, 0}},
    {"BatchUpdateAlternatesOddCap", 3, kSwapping, 2, {1, 0, 0}, 5, 5, {0, 1, 1}},
    {"BatchUpdateAlternatesEvenCap", 3, kSwapping, 2, {1, 0, 0}, 4, 4, {1, 0, 0}},
    // Starting from {0}, {1, 2}: object 2 is at 1 - 2 * 0.9 = -0.8 from
    // cluster 0 and at 0.5 - 2 * 0.5 = -0.5 from cluster 1, so it moves
    // (with the cross term counted once it would stay, 0.1 against 0).
    {"DistanceCountsTheCrossTermTwice", 3, kCrossTerm, 2, {0, 1, 1}, 100, 2, {0, 1, 0}},
    // A stable clustering takes one iteration without changes.
    {"StableClusteringStopsAfterOne", 5, kTwoBlocks, 2, {0, 0, 0, 1, 1}, 100, 1, {0, 0, 0, 1, 1}},
    // Objects outside every cluster at the start are given a label; they
    // add to no cluster mean in that iteration.
    {"UnassignedObjectsGetLabels", 5, kTwoBlocks, 2, {0, 0, -1, 1, 5}, 100, 2, {0, 0, 0, 1, 1}},
    // Object 2 is at distance -1 from clusters 1 and 2: only a strictly
    // smaller distance wins, so it joins the lower cluster 1.
    {"TieBetweenNonZeroClusters", 4, kLonerAndBlock, 3, {0, 1, 2, 1}, 100, 2, {0, 1, 1, 1}},
    // NaN distances never replace the best, and a NaN best is never
    // replaced, so every object stays in cluster 0 once it gets there.
    {"NaNDistancesNeverWin", 3, kNaNSelf, 2, {0, 0, 1}, 100, 2, {0, 0, 0}},
    // A single cluster: everyone has label 0 after the first iteration.
    {"SingleCluster", 3, kPairAndLoner, 1, {-1, 0, 3}, 100, 2, {0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, KernelKMeansTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(MatrixKind::Dense, MatrixKind::CompRow,
                                                          MatrixKind::SymmCompRow)),
                         [](const testing::TestParamInfo<std::tuple<KMeansCase, MatrixKind>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + kindName(std::get<1>(info.param));
                         });

// A larger kernel with three noisy groups: the three kinds of matrix must
// give the same clustering in the same number of iterations.
TEST(KernelKMeansAgreementTest, SparseSymmetricAndDenseKernelsAgree) {
    const int n = 12;
    std::vector<double> full(n * n, 0.0);
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            double v = 0.0;
            if (i % 3 == j % 3) {
                v = 0.6 + 0.03 * ((i * 7 + j * 5) % 11);
            } else if ((i + j) % 4 == 0) {
                v = 0.05 * ((i * 3 + j) % 5);
            }
            full[i * n + j] = v;
            full[j * n + i] = v;
        }
    }
    std::vector<int> reference;
    int referenceIterations = -1;
    for (MatrixKind kind : {MatrixKind::SymmCompRow, MatrixKind::CompRow, MatrixKind::Dense}) {
        Matrix* K = makeMatrix(kind, n, full);
        HardClustering* C = initOrderedClustering(n, 3);
        // Start away from the groups (which are i mod 3) so that several
        // iterations run.
        for (int i = 0; i < n; i++) {
            C->labels[i] = i / 4;
        }
        int iterations = clusterKernelKMeans(K, C, 50);
        std::vector<int> labels(C->labels, C->labels + n);
        if (reference.empty()) {
            reference = labels;
            referenceIterations = iterations;
            EXPECT_GT(iterations, 1);
            // Objects of one group end up together, each group apart.
            for (int i = 3; i < n; i++) {
                EXPECT_EQ(labels[i], labels[i % 3]) << "object " << i;
            }
            EXPECT_NE(labels[0], labels[1]);
            EXPECT_NE(labels[0], labels[2]);
            EXPECT_NE(labels[1], labels[2]);
        } else {
            EXPECT_EQ(labels, reference) << kindName(kind);
            EXPECT_EQ(iterations, referenceIterations) << kindName(kind);
        }
        delete C;
        delete K;
    }
}

TEST(KernelKMeansUseTest, KernelIsReachedOnlyThroughOneProductPerIteration) {
    SpyMatrix K(makeMatrix(MatrixKind::SymmCompRow, 3, kOnes3));
    HardClustering C(3, 2);
    C.labels[0] = 0;
    C.labels[1] = 1;
    C.labels[2] = 0;
    int iterations = clusterKernelKMeans(&K, &C, 100);
    EXPECT_EQ(iterations, 2);
    EXPECT_EQ(K.products, iterations);
    EXPECT_EQ(K.otherUses, 0);
}

TEST(KernelKMeansRefusalTest, RefusesClusteringsWithoutObjectsOrClusters) {
    DenseMatrix K(3, 3);
    EXPECT_DEATH(
        {
            HardClustering C(3, 0);
            clusterKernelKMeans(&K, &C, 10);
        },
        "clusterKernelKMeans: needs n >= 1 and k >= 1");
    DenseMatrix empty(0, 0);
    EXPECT_DEATH(
        {
            HardClustering C(0, 2);
            clusterKernelKMeans(&empty, &C, 10);
        },
        "clusterKernelKMeans: needs n >= 1 and k >= 1");
}

#ifndef NDEBUG
TEST(KernelKMeansRefusalTest, DebugBuildsRefuseAKernelOfTheWrongSize) {
    DenseMatrix K(4, 4);
    EXPECT_DEATH(
        {
            HardClustering C(3, 2);
            clusterKernelKMeans(&K, &C, 10);
        },
        "kernel must be n x n");
}
#endif

}  // namespace
