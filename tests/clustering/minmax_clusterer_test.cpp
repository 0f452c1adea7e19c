#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "clustering/algorithms.h"
#include "tests/clustering/test_matrices.h"

namespace {

struct MergeCall {
    int a;
    int b;
    double score;
};

// Opens the clusterer's state to the tests and records every merge as a
// derived class sees it: the call, then the state right after the base
// merge.
class RecordingClusterer : public MinMaxClusterer {
public:
    using MinMaxClusterer::active;
    using MinMaxClusterer::label;
    using MinMaxClusterer::n;
    using MinMaxClusterer::numClusters;
    using MinMaxClusterer::pairSim;
    using MinMaxClusterer::selfSim;
    using MinMaxClusterer::size;

    void merge(Matrix* W, int a, int b, double similarity) override {
        calls.push_back({a, b, similarity});
        MinMaxClusterer::merge(W, a, b, similarity);
        selfAfter.push_back(std::vector<double>(selfSim, selfSim + n));
        activeAfter.push_back(std::vector<int>(active, active + numClusters));
        if (checkState) {
            expectConsistentWith(W);
        }
    }

    std::vector<int> currentIds() const { return std::vector<int>(active, active + numClusters); }
    std::vector<int> labels() const { return std::vector<int>(label, label + n); }

    // The state against the definitions, recomputed from W: ids are the
    // smallest item of their cluster, active is ascending, sizes add up, and
    // self and cut sums equal the sums of W over the clusters' items.
    void expectConsistentWith(Matrix* W) const {
        int total = 0;
        for (int p = 0; p < numClusters; p++) {
            int x = active[p];
            if (p > 0) {
                EXPECT_LT(active[p - 1], x);
            }
            total += size[x];
            int members = 0;
            for (int i = 0; i < n; i++) {
                if (label[i] == x) {
                    members++;
                    EXPECT_LE(x, i) << "id must be the smallest item";
                }
            }
            EXPECT_EQ(members, size[x]);
            EXPECT_EQ(label[x], x);
            double self = 0.0;
            for (int i = 0; i < n; i++) {
                for (int j = 0; j < n; j++) {
                    if (label[i] == x && label[j] == x) {
                        self += W->get(i, j);
                    }
                }
            }
            EXPECT_NEAR(selfSim[x], self, 1e-12) << "self of " << x;
            for (int q = p + 1; q < numClusters; q++) {
                int y = active[q];
                double cut = 0.0;
                for (int i = 0; i < n; i++) {
                    for (int j = 0; j < n; j++) {
                        if (label[i] == x && label[j] == y) {
                            cut += W->get(i, j);
                        }
                    }
                }
                EXPECT_NEAR(pairSim->get(x, y), cut, 1e-12) << "cut of " << x << "," << y;
            }
        }
        EXPECT_EQ(total, n);
    }

    std::vector<MergeCall> calls;
    std::vector<std::vector<double>> selfAfter;
    std::vector<std::vector<int>> activeAfter;
    bool checkState = false;
};

// Runs the clusterer with standard output captured; returns the output.
std::string runCaptured(MinMaxClusterer* c, Matrix* W, int minClusters) {
    testing::internal::CaptureStdout();
    c->findClusters(W, minClusters);
    return testing::internal::GetCapturedStdout();
}

PairwiseMatrix* makePairwise(int n, const std::vector<double>& full) {
    PairwiseMatrix* W = new PairwiseMatrix(n);
    W->assign(std::unique_ptr<Matrix>(makeMatrix(MatrixKind::Dense, n, full)).get());
    return W;
}

const std::vector<double> kThreeItems = {
    1.0, 0.9, 0.1,  //
    0.9, 1.0, 0.2,  //
    0.1, 0.2, 1.0,
};

// ---------------------------------------------------------------------------

TEST(MinMaxClustererTest, NewClustererHoldsNothing) {
    RecordingClusterer c;
    EXPECT_EQ(c.pairSim, nullptr);
    EXPECT_EQ(c.active, nullptr);
    EXPECT_EQ(c.selfSim, nullptr);
    EXPECT_EQ(c.label, nullptr);
    EXPECT_EQ(c.size, nullptr);
    EXPECT_EQ(c.n, 0);
    EXPECT_EQ(c.numClusters, 0);
    // Nothing to search either.
    int a = -7;
    int b = -8;
    EXPECT_EQ(c.findClosestPair(&a, &b), -10000.0);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, -8);
    // Destroyed here without ever having run, through the base pointer too.
    MinMaxClusterer* base = new RecordingClusterer();
    delete base;
}

// The three-item example: merges (0, 1) at 0.9, then (0, 2) at 0.3 / 3.8.
class ThreeItemTest : public testing::TestWithParam<MatrixKind> {};

TEST_P(ThreeItemTest, MergesClosestPairThenTheRest) {
    Matrix* W = makeMatrix(GetParam(), 3, kThreeItems);
    RecordingClusterer c;
    std::string out = runCaptured(&c, W, 1);

    ASSERT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[0].a, 0);
    EXPECT_EQ(c.calls[0].b, 1);
    EXPECT_EQ(c.calls[0].score, 0.9 / (1.0 * 1.0));
    // After the first merge the merged cluster is summed afresh from W, item
    // by item in ascending order.
    const double self01 = ((1.0 + 0.9) + 0.9) + 1.0;
    const double cut01with2 = 0.1 + 0.2;
    EXPECT_EQ(c.selfAfter[0][0], self01);
    EXPECT_EQ(c.selfAfter[0][1], 0.0);
    EXPECT_EQ(c.selfAfter[0][2], 1.0);
    EXPECT_EQ(c.activeAfter[0], (std::vector<int>{0, 2}));
    EXPECT_EQ(c.calls[1].a, 0);
    EXPECT_EQ(c.calls[1].b, 2);
    EXPECT_EQ(c.calls[1].score, cut01with2 / (self01 * 1.0));
    EXPECT_NEAR(c.calls[1].score, 0.3 / 3.8, 1e-15);

    EXPECT_EQ(c.numClusters, 1);
    EXPECT_EQ(c.currentIds(), (std::vector<int>{0}));
    EXPECT_EQ(c.labels(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(c.size[0], 3);
    EXPECT_EQ(c.size[1], 0);
    EXPECT_EQ(c.size[2], 0);
    EXPECT_EQ(c.selfSim[2], 0.0);
    EXPECT_NEAR(c.selfSim[0], 5.4, 1e-12);
    delete W;
}

TEST_P(ThreeItemTest, FirstMergeLeavesStateAsDescribed) {
    Matrix* W = makeMatrix(GetParam(), 3, kThreeItems);
    RecordingClusterer c;
    runCaptured(&c, W, 2);
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.n, 3);
    EXPECT_EQ(c.numClusters, 2);
    EXPECT_EQ(c.currentIds(), (std::vector<int>{0, 2}));
    EXPECT_EQ(c.labels(), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(c.size[0], 2);
    EXPECT_EQ(c.size[1], 0);
    EXPECT_EQ(c.size[2], 1);
    EXPECT_EQ(c.selfSim[0], ((1.0 + 0.9) + 0.9) + 1.0);
    EXPECT_EQ(c.pairSim->get(0, 2), 0.1 + 0.2);
    EXPECT_EQ(c.pairSim->get(2, 0), 0.1 + 0.2);
    // Row 0 was cleared over all ids, its diagonal included, before the
    // sums: the merged-away id 1 and the diagonal hold 0.
    EXPECT_EQ(c.pairSim->get(0, 1), 0.0);
    EXPECT_EQ(c.pairSim->get(0, 0), 0.0);
    // Cells not involving the surviving id keep their values.
    EXPECT_EQ(c.pairSim->get(1, 2), 0.2);
    EXPECT_EQ(c.pairSim->get(2, 2), 1.0);
    delete W;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThreeItemTest, testing::Values(MatrixKind::Dense, MatrixKind::SymmCompRow),
                         [](const testing::TestParamInfo<MatrixKind>& info) { return kindName(info.param); });

// ---------------------------------------------------------------------------
// Merge sequences

struct SequenceCase {
    const char* name;
    int n;
    std::vector<double> W;
    int minClusters;
    std::vector<std::pair<int, int>> merges;
    std::vector<double> scores;  // NAN: not checked
    std::vector<int> finalIds;
    std::vector<int> finalLabels;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class MergeSequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(MergeSequenceTest, MergesInOrderWithValidIds) {
    const SequenceCase& s = GetParam();
    PairwiseMatrix* W = makePairwise(s.n, s.W);
    RecordingClusterer c;
    runCaptured(&c, W, s.minClusters);

    ASSERT_EQ(c.calls.size(), s.merges.size());
    for (size_t m = 0; m < s.merges.size(); m++) {
        EXPECT_EQ(c.calls[m].a, s.merges[m].first) << "merge " << m;
        EXPECT_EQ(c.calls[m].b, s.merges[m].second) << "merge " << m;
        if (!std::isnan(s.scores[m])) {
            EXPECT_NEAR(c.calls[m].score, s.scores[m], 1e-12) << "merge " << m;
        }
    }
    EXPECT_EQ(c.currentIds(), s.finalIds);
    EXPECT_EQ(c.labels(), s.finalLabels);
    int total = 0;
    for (int id : c.currentIds()) {
        total += c.size[id];
    }
    EXPECT_EQ(total, s.n);
    delete W;
}

const double kNaN = NAN;
const std::vector<double> kAllOnes4(16, 1.0);
// Scores are 0/0 for every pair, every step.
const std::vector<double> kAllZero4(16, 0.0);
// Item 3 has NaN similarity to everyone else (a constant basis vector).
const std::vector<double> kNaNItem = {
    1.0,  0.8,  0.5,  kNaN,  //
    0.8,  1.0,  0.3,  kNaN,  //
    0.5,  0.3,  1.0,  kNaN,  //
    kNaN, kNaN, kNaN, 1.0,
};
// The NaN pair (0, 1) is never chosen while (0, 2) scores above -10000.
const std::vector<double> kNaNPair = {
    1.0,  kNaN, 0.5,  //
    kNaN, 1.0,  0.2,  //
    0.5,  0.2,  1.0,
};

const SequenceCase kSequences[] = {
    // All pairs tie at first: the first in scan order, (0, 1), wins. Then
    // (2, 3) scores 1 against 0.5 for the pairs with the merged cluster.
    {"TiesGoToFirstPairInScanOrder", 4, kAllOnes4, 1, {{0, 1}, {2, 3}, {0, 2}}, {1.0, 1.0, 0.25}, {0}, {0, 0, 0, 0}},
    {"StopsAtMinClusters", 4, kAllOnes4, 2, {{0, 1}, {2, 3}}, {1.0, 1.0}, {0, 2}, {0, 0, 2, 2}},
    // Every score NaN: the first two current clusters are merged with the
    // best score found, so the run still comes down to minClusters.
    {"AllScoresNaNMergeFirstTwoCurrent",
     4,
     kAllZero4,
     1,
     {{0, 1}, {0, 2}, {0, 3}},
     {-10000.0, -10000.0, -10000.0},
     {0},
     {0, 0, 0, 0}},
    {"AllScoresNaNStopAtTwo", 4, kAllZero4, 2, {{0, 1}, {0, 2}}, {-10000.0, -10000.0}, {0, 3}, {0, 0, 0, 3}},
    // Item 1 is merged away first; when only NaN scores remain, the pair
    // is (0, 3), the first two current ids, never the stale id 1.
    {"NaNItemMergedLastWithCurrentIds",
     4,
     kNaNItem,
     1,
     {{0, 1}, {0, 2}, {0, 3}},
     {0.8, (0.5 + 0.3) / 3.6, -10000.0},
     {0},
     {0, 0, 0, 0}},
    {"NaNPairNeverChosen", 3, kNaNPair, 1, {{0, 2}, {0, 1}}, {0.5, -10000.0}, {0}, {0, 0, 0}},
    // minClusters below 1 stops at a single cluster.
    {"MinClustersZeroStopsAtOne", 3, kThreeItems, 0, {{0, 1}, {0, 2}}, {0.9, kNaN}, {0}, {0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MergeSequenceTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// A larger matrix: after every merge the state must agree with the
// definitions recomputed from W.
TEST(MinMaxClustererTest, StateMatchesDefinitionsAfterEveryMerge) {
    const int n = 9;
    std::vector<double> full(n * n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            full[i * n + j] = (i == j) ? 1.0 : 0.05 + 0.1 * ((i * i + j * j + 3 * i * j) % 9);
        }
    }
    PairwiseMatrix* W = makePairwise(n, full);
    RecordingClusterer c;
    c.checkState = true;
    runCaptured(&c, W, 1);
    ASSERT_EQ(c.calls.size(), static_cast<size_t>(n - 1));
    for (const MergeCall& m : c.calls) {
        EXPECT_LT(m.a, m.b);
    }
    EXPECT_EQ(c.numClusters, 1);
    EXPECT_EQ(c.size[0], n);
    delete W;
}

// ---------------------------------------------------------------------------
// Timing line

struct NoMergeCase {
    const char* name;
    int n;
    int minClusters;
};

void PrintTo(const NoMergeCase& c, std::ostream* os) {
    *os << c.name;
}

class NoMergeTest : public testing::TestWithParam<NoMergeCase> {};

TEST_P(NoMergeTest, NoMergeAndZeroTimes) {
    const NoMergeCase& s = GetParam();
    std::vector<double> full(s.n * s.n, 0.5);
    Matrix* W = makeMatrix(MatrixKind::Dense, s.n, full);
    RecordingClusterer c;
    EXPECT_EQ(runCaptured(&c, W, s.minClusters), "Time(sec): find=0.000 merge=0.000\n");
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(c.n, s.n);
    EXPECT_EQ(c.numClusters, s.n);
    std::vector<int> identity;
    for (int i = 0; i < s.n; i++) {
        identity.push_back(i);
        EXPECT_EQ(c.size[i], 1);
        EXPECT_EQ(c.selfSim[i], 0.5);
    }
    EXPECT_EQ(c.currentIds(), identity);
    EXPECT_EQ(c.labels(), identity);
    delete W;
}

INSTANTIATE_TEST_SUITE_P(Cases, NoMergeTest,
                         testing::Values(NoMergeCase{"NoItems", 0, 1}, NoMergeCase{"SingleItem", 1, 1},
                                         NoMergeCase{"AsManyAsRequested", 3, 3},
                                         NoMergeCase{"FewerThanRequested", 3, 5}),
                         [](const testing::TestParamInfo<NoMergeCase>& info) { return info.param.name; });

TEST(MinMaxClustererTest, PrintsOneTimingLineAfterMerging) {
    Matrix* W = makeMatrix(MatrixKind::Dense, 3, kThreeItems);
    MinMaxClusterer c;
    std::string out = runCaptured(&c, W, 1);
    EXPECT_TRUE(testing::internal::RE::FullMatch(
        out, "Time\\(sec\\): find=[0-9]+\\.[0-9][0-9][0-9] merge=[0-9]+\\.[0-9][0-9][0-9]\n"))
        << out;
    delete W;
}

// ---------------------------------------------------------------------------
// Pair search on its own

TEST(FindClosestPairTest, ReportsBestPairOfCurrentState) {
    Matrix* W = makeMatrix(MatrixKind::Dense, 3, kThreeItems);
    RecordingClusterer c;
    runCaptured(&c, W, 3);
    int a = -1;
    int b = -1;
    EXPECT_EQ(c.findClosestPair(&a, &b), 0.9);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    delete W;
}

TEST(FindClosestPairTest, LeavesOutputsUntouchedWhenNothingScores) {
    struct Case {
        const char* name;
        const std::vector<double>* W;
        int n;
        int minClusters;
    };
    const std::vector<double> one = {1.0};
    const Case cases[] = {
        {"OneClusterLeft", &kThreeItems, 3, 1},
        {"SingleItem", &one, 1, 1},
        {"AllScoresNaN", &kAllZero4, 4, 4},
    };
    for (const Case& k : cases) {
        Matrix* W = makeMatrix(MatrixKind::Dense, k.n, *k.W);
        RecordingClusterer c;
        runCaptured(&c, W, k.minClusters);
        int a = 42;
        int b = 43;
        EXPECT_EQ(c.findClosestPair(&a, &b), -10000.0) << k.name;
        EXPECT_EQ(a, 42) << k.name;
        EXPECT_EQ(b, 43) << k.name;
        delete W;
    }
}

// A second run on the same object starts afresh.
TEST(MinMaxClustererTest, SecondRunStartsAfresh) {
    Matrix* W = makeMatrix(MatrixKind::Dense, 3, kThreeItems);
    RecordingClusterer c;
    runCaptured(&c, W, 1);
    runCaptured(&c, W, 2);
    ASSERT_EQ(c.calls.size(), 3u);
    EXPECT_EQ(c.calls[2].a, 0);
    EXPECT_EQ(c.calls[2].b, 1);
    EXPECT_EQ(c.calls[2].score, 0.9);
    EXPECT_EQ(c.currentIds(), (std::vector<int>{0, 2}));
    delete W;
}

}  // namespace
