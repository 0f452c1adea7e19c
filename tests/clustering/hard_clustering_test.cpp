/*
 * Tests HardClustering, which holds n labels and a cluster count k. A label of -1 means
 * unassigned, and size queries count objects whose label equals the cluster exactly. The tests
 * cover its size and emptiness queries and both printed forms. They also cover the ordered and
 * random starts, each both as a factory returning a heap object the caller deletes and as an
 * in-place call on an existing object. Death tests check that impossible sizes are refused with a
 * fixed message. The remaining tests check that buildPartitionMatrix turns labels into a 0/1
 * indicator matrix.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "clustering/clustering.h"
#include "matrix/matrix.h"

namespace {

// Copies the first c.n labels so whole label arrays compare with one EXPECT_EQ.
std::vector<int> labelsOf(const HardClustering& c) {
    return std::vector<int>(c.labels, c.labels + c.n);
}

// Writes labels[0..n-1] from the vector, which must hold at least c->n entries.
void setLabels(HardClustering* c, const std::vector<int>& labels) {
    for (int i = 0; i < c->n; i++) {
        c->labels[i] = labels[i];
    }
}

// ---------------------------------------------------------------------------
// Construction and queries

TEST(HardClusteringTest, ConstructorTakesNThenKAndLeavesEveryObjectUnassigned) {
    HardClustering c(5, 2);
    EXPECT_EQ(c.n, 5);
    EXPECT_EQ(c.k, 2);
    EXPECT_EQ(labelsOf(c), std::vector<int>(5, -1));
    // Cluster -1 counts the unassigned objects, here all 5.
    EXPECT_EQ(c.getClusterSize(-1), 5);
    EXPECT_EQ(c.getClusterSize(0), 0);
    EXPECT_TRUE(c.isEmpty(0));
    EXPECT_TRUE(c.isEmpty(1));
    EXPECT_TRUE(c.hasEmpty());
}

struct QueryCase {
    const char* name;
    int n;
    int k;
    std::vector<int> labels;
    // sizes[c+1] holds the size of cluster c, so there are k+2 entries for c = -1..k. In
    // OutOfRangeLabels, labels {-1,2,1,7} with k=2 give sizes {1,0,1,1}: label 2 is counted under
    // cluster 2, and 7 is never queried.
    std::vector<int> sizes;  // getClusterSize(c) for c = -1 .. k
    bool hasEmpty;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

class HardClusteringQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(HardClusteringQueryTest, CountsExactLabelMatchesOnly) {
    const QueryCase& q = GetParam();
    HardClustering c(q.n, q.k);
    setLabels(&c, q.labels);
    // The loop also queries cluster k, one past the last real cluster, to show that sizes still
    // count exact matches there. With k=-2 only cluster -1 is queried.
    for (int c0 = -1; c0 <= q.k; c0++) {
        int expected = q.sizes[c0 + 1];
        EXPECT_EQ(c.getClusterSize(c0), expected) << "cluster " << c0;
        EXPECT_EQ(c.isEmpty(c0), expected == 0) << "cluster " << c0;
    }
    // hasEmpty looks only at clusters 0..k-1. It is false for k=0 and for negative k, and true
    // whenever n is 0 and k is at least 1.
    EXPECT_EQ(c.hasEmpty(), q.hasEmpty);
}

INSTANTIATE_TEST_SUITE_P(Cases, HardClusteringQueryTest,
                         testing::Values(QueryCase{"AllClustersUsed", 4, 2, {0, 1, 1, 0}, {0, 2, 2, 0}, false},
                                         QueryCase{"MiddleClusterEmpty", 3, 3, {0, 2, 0}, {0, 2, 0, 1, 0}, true},
                                         // Labels outside 0..k-1 put their object in no cluster.
                                         QueryCase{"OutOfRangeLabels", 4, 2, {-1, 2, 1, 7}, {1, 0, 1, 1}, true},
                                         QueryCase{"NoObjectsOneCluster", 0, 1, {}, {0, 0, 0}, true},
                                         QueryCase{"NoObjectsThreeClusters", 0, 3, {}, {0, 0, 0, 0, 0}, true},
                                         QueryCase{"NoClusters", 3, 0, {-1, -1, -1}, {3, 0}, false},
                                         QueryCase{"NegativeClusterCount", 2, -2, {-1, 0}, {1}, false}),
                         [](const testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Printed forms

struct PrintCase {
    const char* name;
    int n;
    int k;
    std::vector<int> labels;
    const char* printed;
    const char* formatted;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

class HardClusteringPrintTest : public testing::TestWithParam<PrintCase> {};

// print writes every stored label, including -1 and out-of-range values. printFormatted lists each
// cluster 0..k-1 with its size and member indexes, each index followed by a comma. Objects outside
// those clusters never appear, and k <= 0 prints nothing.
TEST_P(HardClusteringPrintTest, WritesBothFormsByteForByte) {
    const PrintCase& p = GetParam();
    HardClustering c(p.n, p.k);
    setLabels(&c, p.labels);

    testing::internal::CaptureStdout();
    c.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), p.printed);

    testing::internal::CaptureStdout();
    c.printFormatted();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), p.formatted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardClusteringPrintTest,
    testing::Values(
        PrintCase{"TwoClusters", 3, 2, {0, 1, 0}, "HardClustering(k=2)=[0,1,0]\n", "C0(2):{0,2,}\nC1(1):{1,}\n"},
        PrintCase{"EmptyLastCluster",
                  3,
                  3,
                  {0, 1, 0},
                  "HardClustering(k=3)=[0,1,0]\n",
                  "C0(2):{0,2,}\nC1(1):{1,}\nC2(0):{}\n"},
        PrintCase{"NoObjects", 0, 3, {}, "HardClustering(k=3)=[]\n", "C0(0):{}\nC1(0):{}\nC2(0):{}\n"},
        PrintCase{"SingleObject", 1, 1, {0}, "HardClustering(k=1)=[0]\n", "C0(1):{0,}\n"},
        PrintCase{"UnassignedAndOutOfRange",
                  4,
                  2,
                  {-1, 1, 5, 1},
                  "HardClustering(k=2)=[-1,1,5,1]\n",
                  "C0(0):{}\nC1(2):{1,3,}\n"},
        PrintCase{"NoClusters", 2, 0, {-1, -1}, "HardClustering(k=0)=[-1,-1]\n", ""},
        PrintCase{"NegativeClusterCount", 1, -1, {-1}, "HardClustering(k=-1)=[-1]\n", ""}),
    [](const testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Ordered start

struct OrderedCase {
    int n;
    int k;
    std::vector<int> labels;
    bool hasEmpty;
};

void PrintTo(const OrderedCase& c, std::ostream* os) {
    *os << "n=" << c.n << " k=" << c.k;
}

class OrderedStartTest : public testing::TestWithParam<OrderedCase> {};

TEST_P(OrderedStartTest, FactoryLabelsObjectsRoundRobin) {
    const OrderedCase& o = GetParam();
    // The factory labels object i with i % k, so n=7, k=3 gives 0,1,2,0,1,2,0. With fewer objects
    // than clusters (n=2, k=4) clusters 2 and 3 stay empty.
    HardClustering* c = initOrderedClustering(o.n, o.k);
    EXPECT_EQ(c->n, o.n);
    EXPECT_EQ(c->k, o.k);
    EXPECT_EQ(labelsOf(*c), o.labels);
    EXPECT_EQ(c->hasEmpty(), o.hasEmpty);
    delete c;
}

TEST_P(OrderedStartTest, InPlaceRewritesEveryLabelFromOwnSizes) {
    const OrderedCase& o = GetParam();
    HardClustering c(o.n, o.k);
    for (int i = 0; i < o.n; i++) {
        // Presetting every label to 99 makes any label the in-place start fails to rewrite show up
        // in the comparison.
        c.labels[i] = 99;
    }
    initOrderedClustering(&c);
    EXPECT_EQ(labelsOf(c), o.labels);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedStartTest,
                         testing::Values(OrderedCase{7, 3, {0, 1, 2, 0, 1, 2, 0}, false},
                                         OrderedCase{2, 4, {0, 1}, true}, OrderedCase{3, 1, {0, 0, 0}, false},
                                         OrderedCase{0, 2, {}, true}));

// ---------------------------------------------------------------------------
// Random start

struct RandomCase {
    int n;
    int k;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << "n=" << c.n << " k=" << c.k;
}

class RandomStartTest : public testing::TestWithParam<RandomCase> {};

// Every label must lie in [0, k) and every cluster must have at least one object.
void expectEveryClusterUsedWithLabelsInRange(const HardClustering& c) {
    for (int i = 0; i < c.n; i++) {
        EXPECT_GE(c.labels[i], 0);
        EXPECT_LT(c.labels[i], c.k);
    }
    EXPECT_FALSE(c.hasEmpty());
}

TEST_P(RandomStartTest, FactoryLeavesNoClusterEmpty) {
    const RandomCase& r = GetParam();
    // The start is random, so it is drawn 20 times and every draw must pass.
    for (int repeat = 0; repeat < 20; repeat++) {
        HardClustering* c = initRandomClustering(r.n, r.k);
        EXPECT_EQ(c->n, r.n);
        EXPECT_EQ(c->k, r.k);
        expectEveryClusterUsedWithLabelsInRange(*c);
        delete c;
    }
}

TEST_P(RandomStartTest, InPlaceLeavesNoClusterEmpty) {
    const RandomCase& r = GetParam();
    HardClustering c(r.n, r.k);
    for (int repeat = 0; repeat < 20; repeat++) {
        initRandomClustering(&c);
        expectEveryClusterUsedWithLabelsInRange(c);
    }
}

// n == k forces a permutation of the clusters; k == 1 labels everything 0.
INSTANTIATE_TEST_SUITE_P(Cases, RandomStartTest,
                         testing::Values(RandomCase{5, 1}, RandomCase{4, 4}, RandomCase{10, 3}, RandomCase{2, 2}));

TEST(RandomStartTest, SingleClusterLabelsEveryObjectZero) {
    HardClustering* c = initRandomClustering(6, 1);
    EXPECT_EQ(labelsOf(*c), std::vector<int>(6, 0));
    delete c;
}

// ---------------------------------------------------------------------------
// Requests no start can satisfy are refused instead of looping or writing
// out of bounds.

struct RefusalCase {
    const char* name;
    int n;
    int k;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class OrderedStartRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(OrderedStartRefusalTest, RefusesNoClustersOrNegativeObjectCount) {
    const RefusalCase& r = GetParam();
    // EXPECT_DEATH matches the message against standard error of the dying process. The same
    // message covers a negative n, as in NegativeObjects.
    EXPECT_DEATH(initOrderedClustering(r.n, r.k), "initOrderedClustering: needs k >= 1");
}

const RefusalCase kOrderedRefusals[] = {
    {"NoClusters", 5, 0},
    {"NegativeClusters", 5, -3},
    {"NegativeObjects", -1, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, OrderedStartRefusalTest, testing::ValuesIn(kOrderedRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

class RandomStartRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RandomStartRefusalTest, RefusesWhatNoRedrawCanSatisfy) {
    const RefusalCase& r = GetParam();
    // Beyond the ordered start's rule, the random start also refuses n < k, since it must fill
    // every cluster. n=0 with k=1 fails for that reason.
    EXPECT_DEATH(initRandomClustering(r.n, r.k), "initRandomClustering: needs k >= 1 and n >= k");
}

const RefusalCase kRandomRefusals[] = {
    {"NoClusters", 5, 0}, {"NegativeClusters", 5, -3}, {"NegativeObjects", -1, 2}, {"FewerObjectsThanClusters", 2, 3},
    {"NoObjects", 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RandomStartRefusalTest, testing::ValuesIn(kRandomRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(StartRefusalTest, InPlaceStartsRefuseTheirOwnInvalidSizes) {
    // The in-place forms check the n and k stored in the object they are given.
    EXPECT_DEATH(
        {
            HardClustering c(4, 0);
            initOrderedClustering(&c);
        },
        "initOrderedClustering: needs k >= 1");
    EXPECT_DEATH(
        {
            HardClustering c(2, 3);
            initRandomClustering(&c);
        },
        "initRandomClustering: needs k >= 1 and n >= k");
}

TEST(StartRefusalTest, ConstructorRefusesNegativeObjectCount) {
    EXPECT_DEATH(HardClustering(-2, 1), "HardClustering: the number of objects must be at least 0");
}

// ---------------------------------------------------------------------------
// Partition matrix

TEST(PartitionMatrixTest, OneUnitPerLabelledRowAndZeroElsewhere) {
    // Unassigned (-1) and out-of-range (k and above) labels leave their row
    // zero; P is larger than n x k and filled with garbage beforehand.
    HardClustering c(5, 2);
    // Object 1 is unassigned and object 3 carries label 2, which equals k.
    setLabels(&c, {1, -1, 0, 2, 1});
    // P is 6x3, larger than the 5x2 the clustering needs, and prefilled with 7. The expected zeros
    // in row 5 and column 2 show that the whole matrix is cleared, not just its n x k corner.
    DenseMatrix P(6, 3);
    P.fill(7.0);
    buildPartitionMatrix(&c, &P);

    const double expected[6][3] = {
        {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0},
    };
    for (int i = 0; i < 6; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(P.get(i, j), expected[i][j]) << "(" << i << "," << j << ")";
        }
    }
    // The clustering itself is not corrected.
    EXPECT_EQ(labelsOf(c), (std::vector<int>{1, -1, 0, 2, 1}));
}

TEST(PartitionMatrixTest, FreshClusteringGivesAllZeroMatrix) {
    // A fresh clustering has every label -1, so no row gets a 1 and the -1 fill must be cleared.
    HardClustering c(3, 2);
    DenseMatrix P(3, 2);
    P.fill(-1.0);
    buildPartitionMatrix(&c, &P);
    EXPECT_EQ(P.nonzeros(), 0);
}

TEST(PartitionMatrixTest, OrderedStartGivesRoundRobinIndicator) {
    HardClustering* c = initOrderedClustering(7, 3);
    DenseMatrix P(7, 3);
    buildPartitionMatrix(c, &P);
    for (int i = 0; i < 7; i++) {
        for (int j = 0; j < 3; j++) {
            // The ordered start puts a 1 exactly where j equals i % 3.
            EXPECT_EQ(P.get(i, j), (i % 3 == j) ? 1.0 : 0.0) << "(" << i << "," << j << ")";
        }
    }
    delete c;
}

}  // namespace
