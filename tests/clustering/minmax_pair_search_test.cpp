// The agglomeration picks its pairs through cached best partners; these tests
// hold every merge it makes against the full scan of findClosestPair, bit for
// bit: at each step on the very state the step starts from, and as a whole
// sequence against a run that searches with the full scan only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "tests/clustering/test_matrices.h"

namespace {

struct Merge {
    int a;
    int b;
    double score;
};

bool sameMerge(const Merge& x, const Merge& y) {
    return x.a == y.a && x.b == y.b && sameBits(x.score, y.score);
}

std::string describe(const Merge& m) {
    std::ostringstream os;
    os.precision(17);
    os << "(" << m.a << ", " << m.b << ", " << m.score << ")";
    return os.str();
}

// Equal sequences, or the first step where they part.
testing::AssertionResult sameSequence(const std::vector<Merge>& actual, const std::vector<Merge>& expected) {
    size_t common = actual.size() < expected.size() ? actual.size() : expected.size();
    for (size_t s = 0; s < common; s++) {
        if (!sameMerge(actual[s], expected[s])) {
            return testing::AssertionFailure()
                   << "merge " << s << " is " << describe(actual[s]) << ", expected " << describe(expected[s]);
        }
    }
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " merges, expected " << expected.size();
    }
    return testing::AssertionSuccess();
}

// Records every merge the agglomeration makes, and beside it the pair the
// full scan picks on the state the merge is called with.
class RecordingClusterer : public MinMaxClusterer {
public:
    void merge(Matrix* W, int a, int b, double similarity) override {
        made.push_back({a, b, similarity});
        int sa = active[0];
        int sb = active[1];
        double best = findClosestPair(&sa, &sb);
        scanned.push_back({sa, sb, best});
        MinMaxClusterer::merge(W, a, b, similarity);
    }

    std::vector<Merge> made;
    std::vector<Merge> scanned;
};

// The reference agglomeration: the same state and the same base merge, with
// every pair picked by the full scan (and, when nothing scores, the first two
// current clusters).
class FullScanClusterer : public MinMaxClusterer {
public:
    void findClusters(Matrix* W, int minClusters) override {
        // Builds the singletons without merging.
        MinMaxClusterer::findClusters(W, W->rows);
        while (numClusters > minClusters && numClusters >= 2) {
            int a = active[0];
            int b = active[1];
            double best = findClosestPair(&a, &b);
            made.push_back({a, b, best});
            MinMaxClusterer::merge(W, a, b, best);
        }
    }

    std::vector<Merge> made;
};

// Kinds of random symmetric similarity matrices.
enum class Fill {
    // Values from {0, 0.25, 0.5, 1}, unit diagonal: many exact ties.
    SmallSet,
    // The same values on the diagonal too: zero self sums give infinite and
    // NaN scores.
    SmallSetAnyDiagonal,
    // Rows copied from a few prototype items: identical items tie exactly.
    DuplicatedItems,
    // Small-set values with about one cell in twelve NaN.
    SomeNaNs,
    // Every cell NaN: no pair ever scores.
    AllNaN,
    // Uniform in [0, 1), unit diagonal.
    Continuous,
    // Signed values with both zeros; negative cuts and self sums.
    Signed,
    // Cuts at and below -10000 beside ordinary ones.
    AroundNoScore,
    // Normalised correlations of vectors repeated several times each, as
    // the ensemble's identical members give them.
    RepeatedVectors,
};

const char* fillName(Fill f) {
    switch (f) {
        case Fill::SmallSet:
            return "SmallSet";
        case Fill::SmallSetAnyDiagonal:
            return "SmallSetAnyDiagonal";
        case Fill::DuplicatedItems:
            return "DuplicatedItems";
        case Fill::SomeNaNs:
            return "SomeNaNs";
        case Fill::AllNaN:
            return "AllNaN";
        case Fill::Continuous:
            return "Continuous";
        case Fill::Signed:
            return "Signed";
        case Fill::AroundNoScore:
            return "AroundNoScore";
        case Fill::RepeatedVectors:
            return "RepeatedVectors";
    }
    return "?";
}

template <size_t N>
double pick(std::mt19937& rng, const double (&values)[N]) {
    return values[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Row-major n x n symmetric values of the given kind.
std::vector<double> symmetricValues(Fill fill, int n, std::mt19937& rng) {
    static const double kSmall[] = {0.0, 0.25, 0.5, 1.0};
    static const double kSigned[] = {-1.0, -0.5, -0.0, 0.0, 0.5, 1.0};
    static const double kSignedDiagonal[] = {1.0, -1.0, 0.5, 2.0};
    static const double kAround[] = {-10000.0, -20000.0, -5000.0, 0.0, 1.0, 0.5};
    const double nan = std::nan("");
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    std::vector<double> full(static_cast<size_t>(n) * n);
    auto at = [&](int i, int j) -> double& { return full[static_cast<size_t>(i) * n + j]; };

    if (fill == Fill::DuplicatedItems) {
        const int protos = 4;
        std::vector<double> P(protos * protos);
        for (int i = 0; i < protos; i++) {
            for (int j = i; j < protos; j++) {
                double v = (i == j) ? 1.0 : pick(rng, kSmall);
                P[i * protos + j] = v;
                P[j * protos + i] = v;
            }
        }
        std::vector<int> proto(n);
        for (int i = 0; i < n; i++) {
            proto[i] = std::uniform_int_distribution<int>(0, protos - 1)(rng);
        }
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                at(i, j) = P[proto[i] * protos + proto[j]];
            }
        }
        return full;
    }

    if (fill == Fill::RepeatedVectors) {
        const int distinct = 5;
        const int length = 12;
        std::vector<std::vector<double>> base(distinct, std::vector<double>(length));
        for (auto& v : base) {
            for (double& x : v) {
                x = unit(rng);
            }
        }
        std::vector<double*> vectors(n);
        for (int i = 0; i < n; i++) {
            vectors[i] = base[std::uniform_int_distribution<int>(0, distinct - 1)(rng)].data();
        }
        std::unique_ptr<PairwiseMatrix> M(buildNormalizedPearsonMatrix(n, length, n > 0 ? vectors.data() : nullptr));
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                at(i, j) = M->get(i, j);
            }
        }
        return full;
    }

    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            double v = 0.0;
            switch (fill) {
                case Fill::SmallSet:
                    v = (i == j) ? 1.0 : pick(rng, kSmall);
                    break;
                case Fill::SmallSetAnyDiagonal:
                    v = pick(rng, kSmall);
                    break;
                case Fill::SomeNaNs:
                    v = (i == j) ? 1.0
                                 : (std::uniform_int_distribution<int>(0, 11)(rng) == 0 ? nan : pick(rng, kSmall));
                    break;
                case Fill::AllNaN:
                    v = nan;
                    break;
                case Fill::Continuous:
                    v = (i == j) ? 1.0 : unit(rng);
                    break;
                case Fill::Signed:
                    v = (i == j) ? pick(rng, kSignedDiagonal) : pick(rng, kSigned);
                    break;
                case Fill::AroundNoScore:
                    v = (i == j) ? 1.0 : pick(rng, kAround);
                    break;
                case Fill::DuplicatedItems:
                case Fill::RepeatedVectors:
                    break;
            }
            at(i, j) = v;
            at(j, i) = v;
        }
    }
    return full;
}

// The matrix as the system hands it to the clusterer: packed, symmetric.
std::unique_ptr<PairwiseMatrix> packed(int n, const std::vector<double>& full) {
    std::unique_ptr<PairwiseMatrix> W(new PairwiseMatrix(n));
    std::unique_ptr<Matrix> dense(makeMatrix(MatrixKind::Dense, n, full));
    W->assign(dense.get());
    return W;
}

template <class C>
std::string runQuiet(C* clusterer, Matrix* W, int minClusters) {
    testing::internal::CaptureStdout();
    clusterer->findClusters(W, minClusters);
    return testing::internal::GetCapturedStdout();
}

// Runs both agglomerations on W and holds them against each other.
void expectSameAsFullScan(Matrix* W, int minClusters) {
    RecordingClusterer fast;
    runQuiet(&fast, W, minClusters);
    FullScanClusterer reference;
    runQuiet(&reference, W, minClusters);

    EXPECT_TRUE(sameSequence(fast.made, fast.scanned)) << "against the scan of each step";
    EXPECT_TRUE(sameSequence(fast.made, reference.made)) << "against the full-scan run";
    int n = W->rows;
    size_t merges = 0;
    if (n >= 2) {
        int stop = minClusters < 1 ? 1 : minClusters;
        merges = n > stop ? static_cast<size_t>(n - stop) : 0;
    }
    EXPECT_EQ(fast.made.size(), merges);
}

// ---------------------------------------------------------------------------

class RandomMatrixTest : public testing::TestWithParam<Fill> {};

TEST_P(RandomMatrixTest, MergeSequenceMatchesFullScan) {
    const int sizes[] = {0, 1, 2, 3, 4, 5, 7, 12, 31, 80, 250};
    for (int n : sizes) {
        // Large sizes are slow under the full-scan reference; fewer draws.
        int draws = n <= 12 ? 12 : (n <= 80 ? 4 : 1);
        const int minCounts[] = {1, 2, 3, n / 3, 0};
        for (int draw = 0; draw < draws; draw++) {
            std::mt19937 rng(static_cast<unsigned>(1000 * n + 17 * draw + static_cast<int>(GetParam())));
            std::vector<double> full = symmetricValues(GetParam(), n, rng);
            std::unique_ptr<PairwiseMatrix> W = packed(n, full);
            for (int minClusters : minCounts) {
                SCOPED_TRACE(testing::Message() << "n=" << n << " draw=" << draw << " minClusters=" << minClusters);
                expectSameAsFullScan(W.get(), minClusters);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fills, RandomMatrixTest,
                         testing::Values(Fill::SmallSet, Fill::SmallSetAnyDiagonal, Fill::DuplicatedItems,
                                         Fill::SomeNaNs, Fill::AllNaN, Fill::Continuous, Fill::Signed,
                                         Fill::AroundNoScore, Fill::RepeatedVectors),
                         [](const testing::TestParamInfo<Fill>& info) { return fillName(info.param); });

// Hand-made cases where the cached partners must change in a particular way.
struct FixtureCase {
    const char* name;
    int n;
    std::vector<double> W;
    std::vector<Merge> merges;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, MergesAsExpected) {
    const FixtureCase& c = GetParam();
    std::unique_ptr<PairwiseMatrix> W = packed(c.n, c.W);
    RecordingClusterer fast;
    runQuiet(&fast, W.get(), 1);
    EXPECT_TRUE(sameSequence(fast.made, c.merges));
    EXPECT_TRUE(sameSequence(fast.made, fast.scanned));
}

const double kNaN = NAN;

const FixtureCase kFixtures[] = {
    // Items 1 and 2 score 0.75 and merge first. Row 0 prefers 3 (0.5) over 1
    // and 2 (0.125 each); the merge lifts the score of 0 with the merged
    // cluster to -0.25 / -0.5 = 0.5 exactly: a tie with 3, and 1 comes
    // first, so (0, 1) is merged next.
    {"NewScoreTiesEarlierPartner",
     4,
     {
         1.0, -0.125, -0.125, 0.5,  //
         -0.125, -1.0, 0.75, 0.0,   //
         -0.125, 0.75, -1.0, 0.0,   //
         0.5, 0.0, 0.0, 1.0,        //
     },
     {{1, 2, 0.75}, {0, 1, 0.5}, {0, 3, INFINITY}}},
    // Row 0's best is 2; after 2 joins 1, row 0 must be searched again and
    // finds 3, never the merged-away 2.
    {"PartnerMergedAway",
     4,
     {
         1.0, 0.125, 0.5, 0.25,  //
         0.125, 1.0, 0.75, 0.0,  //
         0.5, 0.75, 1.0, 0.0,    //
         0.25, 0.0, 0.0, 1.0,    //
     },
     {{1, 2, 0.75}, {0, 3, 0.25}, {0, 1, 0.625 / (2.5 * 3.5)}}},
    // Every score with item 0 is NaN; once the one scoring pair is merged,
    // nothing scores and the first two current clusters go together.
    {"OnlyOnePairScores",
     3,
     {
         kNaN, kNaN, kNaN,  //
         kNaN, 1.0, 0.5,    //
         kNaN, 0.5, 1.0,    //
     },
     {{1, 2, 0.5}, {0, 1, -10000.0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FixtureTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FixtureCase>& info) { return info.param.name; });

// A second run on the same object, on a smaller matrix, keeps nothing of
// the first run's partners.
TEST(PairSearchTest, SecondRunOnOtherMatrixMatchesFullScan) {
    std::mt19937 rng(5);
    std::vector<double> big = symmetricValues(Fill::SmallSet, 40, rng);
    std::vector<double> small = symmetricValues(Fill::SomeNaNs, 25, rng);
    std::unique_ptr<PairwiseMatrix> W1 = packed(40, big);
    std::unique_ptr<PairwiseMatrix> W2 = packed(25, small);

    RecordingClusterer fast;
    runQuiet(&fast, W1.get(), 1);
    fast.made.clear();
    fast.scanned.clear();
    runQuiet(&fast, W2.get(), 2);

    FullScanClusterer reference;
    runQuiet(&reference, W2.get(), 2);
    EXPECT_TRUE(sameSequence(fast.made, reference.made));
    EXPECT_TRUE(sameSequence(fast.made, fast.scanned));
}

}  // namespace
