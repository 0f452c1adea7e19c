#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "clustering/nmf_update.h"
#include "tests/clustering/test_matrices.h"

namespace {

const double kExact = 0.0;

struct NMFCase {
    const char* name;
    int n;
    int k;
    std::vector<double> A;  // row-major n x n
    std::vector<double> H;  // row-major n x k, start factor
    double beta;
    int maxIterations;
    int iterations;
    std::vector<double> result;  // row-major n x k; NAN where NaN is expected
    double tolerance;            // 0: exact
};

void PrintTo(const NMFCase& c, std::ostream* os) {
    *os << c.name;
}

// Every case runs on each of the three kinds of matrix.
class NMFSymmetricTest : public testing::TestWithParam<std::tuple<NMFCase, MatrixKind>> {};

TEST_P(NMFSymmetricTest, FactorAndIterationCount) {
    const NMFCase& c = std::get<0>(GetParam());
    MatrixKind kind = std::get<1>(GetParam());
    Matrix* A = makeMatrix(kind, c.n, c.A);
    DenseMatrix* H = makeDense(c.n, c.k, c.H);

    EXPECT_EQ(clusterNMFSymmetric(A, c.maxIterations, c.beta, H), c.iterations);
    ASSERT_EQ(H->rows, c.n);
    ASSERT_EQ(H->cols, c.k);
    for (int i = 0; i < c.n; i++) {
        for (int j = 0; j < c.k; j++) {
            double expected = c.result[i * c.k + j];
            double actual = H->get(i, j);
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(actual)) << "(" << i << "," << j << ") = " << actual;
            } else if (c.tolerance == kExact) {
                EXPECT_EQ(actual, expected) << "(" << i << "," << j << ")";
            } else {
                EXPECT_NEAR(actual, expected, c.tolerance) << "(" << i << "," << j << ")";
            }
        }
    }
    delete H;
    delete A;
}

const std::vector<double> kFour = {4.0};
const std::vector<double> kTwoByTwo = {2, 1, 1, 3};

const NMFCase kCases[] = {
    // A = (4), H = (1), beta = 0.5: 2.5, about 2.05, about 2.0006, ...; the
    // test after iteration 4 does not stop, the one after iteration 6 does.
    {"HalfStepConvergesToRoot", 1, 1, kFour, {1.0}, 0.5, 100, 6, {2.0}, 1e-12},
    {"HalfStepOneIteration", 1, 1, kFour, {1.0}, 0.5, 1, 1, {2.5}, kExact},
    {"HalfStepTwoIterations", 1, 1, kFour, {1.0}, 0.5, 2, 2, {2.05}, 1e-15},
    {"HalfStepThreeIterations", 1, 1, kFour, {1.0}, 0.5, 3, 3, {2.0006097560975}, 1e-12},
    {"HalfStepNoStopAfterFour", 1, 1, kFour, {1.0}, 0.5, 5, 5, {2.0}, 1e-9},
    // beta = 1: H alternates between 4 and 1, each test sees a change of 3.
    {"FullStepAlternatesOddCap", 1, 1, kFour, {1.0}, 1.0, 5, 5, {4.0}, kExact},
    {"FullStepAlternatesEvenCap", 1, 1, kFour, {1.0}, 1.0, 6, 6, {1.0}, kExact},
    // beta = 0: every factor is exactly 1; the first test (after iteration
    // 2) stops the run.
    {"ZeroStepStopsAfterTwo", 1, 1, kFour, {1.0}, 0.0, 100, 2, {1.0}, kExact},
    {"ZeroStepCapOne", 1, 1, kFour, {1.0}, 0.0, 1, 1, {1.0}, kExact},
    {"ZeroStepCapThree", 1, 1, kFour, {1.0}, 0.0, 3, 2, {1.0}, kExact},
    // beta = 1 with values chosen so that the change made by iteration 2 is
    // exactly 1e-5 (H alternates, so later changes stay about that size): a
    // change equal to the threshold stops the run.
    {"ChangeEqualToThresholdStops",
     1,
     1,
     {0x1.7948470d77f1ep-33},
     {0x1.2eab94ec01e53p-17},
     1.0,
     50,
     2,
     {9.020276102957683e-06},
     1e-20},
    // A cap of 0 or less runs nothing and leaves H as it was.
    {"CapZero", 1, 1, kFour, {1.0}, 0.5, 0, 0, {1.0}, kExact},
    {"NegativeCap", 2, 2, kTwoByTwo, {1, 0.5, 2, 1.5}, 0.5, -3, 0, {1, 0.5, 2, 1.5}, kExact},
    // A zero in H H^T H: the entry keeps its value instead of taking the
    // factor 0/0, so nothing changes and the first test stops the run.
    {"ZeroDenominatorKeepsEntry", 1, 1, kFour, {0.0}, 0.5, 9, 2, {0.0}, kExact},
    // Numerator not zero over a zero denominator (an infinite factor): the
    // zero entry stays 0, and the other entry, whose numerator is that zero
    // entry's product, halves at every update.
    {"ZeroDenominatorBesideNonZeroNumerator", 2, 1, {0, 1, 1, 0}, {0.0, 1.0}, 0.5, 7, 7, {0.0, 0.0078125}, kExact},
    // An entry of 0 whose denominator is subnormal, not 0: row 0 of H is
    // (0, 2^-530), so ((H H^T) H)(0, 0) = 2^-1060 while (A H)(0, 0) = 1,
    // and the factor is infinite. The entry stays 0; the entry beside it
    // has a denominator that underflows to 0 and keeps its value; row 1
    // gets its ordinary update.
    {"ZeroEntryOverSubnormalDenominator",
     2,
     2,
     {1, 1, 1, 2},
     {0.0, 0x1p-530, 1.0, 0x1p-530},
     1.0,
     1,
     1,
     {0.0, 0x1p-530, 2.0, 0x3p-530},
     kExact},
    // A row of H so small that its factor overflows although the entry it
    // makes is in range: with H = (2^-1000, 1) the first update's factor for
    // entry 0 is 2^30 / 2^-1000, and the entry becomes 2^30. H swings
    // between (2^30, 2^-970) and (2^-1000, 1) from then on.
    {"TinyEntryWhoseFactorOverflows",
     2,
     1,
     {0, 0x1p30, 0x1p30, 0},
     {0x1p-1000, 1.0},
     1.0,
     3,
     3,
     {0x1p30, 0x1p-970},
     kExact},
    // One update of a 2 x 2 factor worked by hand:
    // A H = [[4, 2.5], [7, 5]], H H^T H = [[6.75, 4.75], [15.25, 10.75]].
    {"OneUpdateOfTwoColumns",
     2,
     2,
     kTwoByTwo,
     {1, 0.5, 2, 1.5},
     0.5,
     1,
     1,
     {(0.5 * 4 / 6.75 + 0.5) * 1, (0.5 * 2.5 / 4.75 + 0.5) * 0.5,  //
      (0.5 * 7 / 15.25 + 0.5) * 2, (0.5 * 5 / 10.75 + 0.5) * 1.5},
     1e-15},
    // A = I, H = all ones (2 x 2), beta = 0.1: the single-iteration change,
    // divided by the 2 rows, first reaches 1e-5 after iteration 46 (divided
    // by all 4 entries it would after 42, undivided after 48).
    {"StopTestDividesByRows", 2, 2, {1, 0, 0, 1}, {1, 1, 1, 1}, 0.1, 1000, 46, {0.5, 0.5, 0.5, 0.5}, 1e-4},
};

INSTANTIATE_TEST_SUITE_P(Cases, NMFSymmetricTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(MatrixKind::Dense, MatrixKind::CompRow,
                                                          MatrixKind::SymmCompRow)),
                         [](const testing::TestParamInfo<std::tuple<NMFCase, MatrixKind>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + kindName(std::get<1>(info.param));
                         });

// A realistic start: partition matrix plus 0.01 on a noisy two-group
// similarity matrix. The symmetric and the two-triangle sparse matrix give
// the very same factor, bit for bit; the dense one (whose product sums in
// its own order) the same to rounding, in the same number of iterations.
TEST(NMFSymmetricAgreementTest, SparseSymmetricAndDenseMatricesAgree) {
    const int n = 8;
    const int k = 2;
    std::vector<double> full(n * n, 0.0);
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            double v = 0.0;
            if (i % 2 == j % 2) {
                v = 0.5 + 0.07 * ((i * 5 + j * 3) % 7);
            } else if ((i + j) % 3 == 0) {
                v = 0.1 / (1 + i + j);
            }
            full[i * n + j] = v;
            full[j * n + i] = v;
        }
    }
    HardClustering* C = initOrderedClustering(n, k);

    std::vector<DenseMatrix*> factors;
    std::vector<int> counts;
    for (MatrixKind kind : {MatrixKind::SymmCompRow, MatrixKind::CompRow, MatrixKind::Dense}) {
        Matrix* A = makeMatrix(kind, n, full);
        DenseMatrix* H = new DenseMatrix(n, k);
        buildPartitionMatrix(C, H);
        H->add(0.01);
        counts.push_back(clusterNMFSymmetric(A, 500, 0.5, H));
        factors.push_back(H);
        delete A;
    }
    EXPECT_GT(counts[0], 2);
    EXPECT_EQ(counts[0] % 2, 0);
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
    for (int e = 0; e < n * k; e++) {
        EXPECT_TRUE(sameBits(factors[0]->data[e], factors[1]->data[e]))
            << e << ": " << factors[0]->data[e] << " vs " << factors[1]->data[e];
        EXPECT_NEAR(factors[2]->data[e], factors[0]->data[e], 1e-12) << e;
        EXPECT_GT(factors[0]->data[e], 0.0) << e;
    }
    for (DenseMatrix* H : factors) {
        delete H;
    }
    delete C;
}

// An object without any similarity whose row of H is 0: its denominators
// are exactly 0, so its row stays 0, and the other rows get the very bits of
// the same run without that object (its zero terms add nothing to any sum).
// Both denominator forms, both sparse kinds (the dense product sums in an
// order that depends on the size).
TEST(NMFSymmetricZeroRowTest, ZeroRowStaysZeroAndOtherRowsAreUnchanged) {
    // Object 1 of four has no stored cell.
    const std::vector<double> withEmpty = {1.0,  0, 0.8, 0.15,  //
                                           0,    0, 0,   0,     //
                                           0.8,  0, 1.0, 0.3,   //
                                           0.15, 0, 0.3, 0.9};
    const std::vector<double> without = {1.0,  0.8, 0.15,  //
                                         0.8,  1.0, 0.3,   //
                                         0.15, 0.3, 0.9};
    const std::vector<double> startWithEmpty = {1.01, 0.01, 0, 0, 1.01, 0.01, 0.01, 1.01};
    const std::vector<double> startWithout = {1.01, 0.01, 1.01, 0.01, 0.01, 1.01};
    for (MatrixKind kind : {MatrixKind::CompRow, MatrixKind::SymmCompRow}) {
        for (DenominatorForm form : {DenominatorForm::Plain, DenominatorForm::Tiled}) {
            for (double beta : {0.5, 1.0}) {
                for (int cap : {1, 5}) {
                    SCOPED_TRACE(std::string(kindName(kind)) + (form == DenominatorForm::Plain ? " plain" : " tiled") +
                                 " beta=" + std::to_string(beta) + " cap=" + std::to_string(cap));
                    Matrix* A4 = makeMatrix(kind, 4, withEmpty);
                    Matrix* A3 = makeMatrix(kind, 3, without);
                    DenseMatrix* H4 = makeDense(4, 2, startWithEmpty);
                    DenseMatrix* H3 = makeDense(3, 2, startWithout);
                    EXPECT_EQ(clusterNMFSymmetric(A4, cap, beta, H4, nullptr, form), cap);
                    EXPECT_EQ(clusterNMFSymmetric(A3, cap, beta, H3, nullptr, form), cap);
                    const int rowIn4[] = {0, 2, 3};
                    for (int c = 0; c < 2; c++) {
                        EXPECT_TRUE(sameBits(H4->get(1, c), 0.0)) << H4->get(1, c);
                        for (int r = 0; r < 3; r++) {
                            EXPECT_TRUE(sameBits(H4->get(rowIn4[r], c), H3->get(r, c)))
                                << "(" << r << "," << c << "): " << H4->get(rowIn4[r], c) << " vs " << H3->get(r, c);
                        }
                    }
                    delete H3;
                    delete H4;
                    delete A3;
                    delete A4;
                }
            }
        }
    }
}

// With beta = 1 an object without any similarity gets the factor 0 in the
// first update, so its row is 0 from then on: that row stays 0 and every
// other entry stays finite and positive to the end of the run.
TEST(NMFSymmetricZeroRowTest, RowThatBecomesZeroStaysZero) {
    const std::vector<double> withEmpty = {1.0, 0, 0.8,  //
                                           0,   0, 0,    //
                                           0.8, 0, 1.0};
    for (MatrixKind kind : {MatrixKind::Dense, MatrixKind::CompRow, MatrixKind::SymmCompRow}) {
        SCOPED_TRACE(kindName(kind));
        Matrix* A = makeMatrix(kind, 3, withEmpty);
        DenseMatrix* H = makeDense(3, 2, {1.01, 0.01, 0.01, 1.01, 0.01, 1.01});
        clusterNMFSymmetric(A, 101, 1.0, H);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(H->get(1, c), 0.0);
            for (int r : {0, 2}) {
                EXPECT_TRUE(std::isfinite(H->get(r, c)) && H->get(r, c) > 0.0) << r << "," << c << ": " << H->get(r, c);
            }
        }
        delete H;
        delete A;
    }
}

// The update of one entry: ((beta * numerator) / denominator + (1 - beta))
// * entry, except that an entry of exactly 0 and an entry whose denominator
// is exactly 0 keep their value, and that a factor that overflows does not
// make the entry overflow with it. Powers of two make every result exact.
struct EntryCase {
    const char* name;
    double entry;
    double numerator;
    double denominator;
    double beta;
    double result;
};

const EntryCase kEntryCases[] = {
    {"ordinary", 2.0, 3.0, 4.0, 0.5, 1.75},
    {"ordinary full step", 0.5, 6.0, 2.0, 1.0, 1.5},
    {"zero entry, ordinary factor", 0.0, 3.0, 4.0, 0.5, 0.0},
    // The factor is infinite (the quotient overflows); times 0 it would be NaN.
    {"zero entry over a subnormal", 0.0, 1e30, 0x1p-1028, 1.0, 0.0},
    {"zero entry over a subnormal, half step", 0.0, 1.0, 0x1p-1060, 0.5, 0.0},
    {"zero entry over the least subnormal", 0.0, 1.0, 0x1p-1074, 1.0, 0.0},
    {"zero entry over 0", 0.0, 0.0, 0.0, 1.0, 0.0},
    {"zero entry over 0 with a numerator", 0.0, 1.0, 0.0, 0.5, 0.0},
    {"entry over 0", 0.25, 1.0, 0.0, 0.5, 0.25},
    {"entry over 0 with numerator 0", 0.25, 0.0, 0.0, 1.0, 0.25},
    // A tiny entry that is not 0 takes its factor as usual, however large.
    {"tiny entry over a subnormal", 0x1p-1000, 0x1p-30, 0x1p-1040, 1.0, 1024.0},
    {"tiny entry over a subnormal, half step", 0x1p-1000, 0x1p-30, 0x1p-1040, 0.5, 512.0},
    {"subnormal entry, numerator 0", 0x1p-1070, 0.0, 0x1p-1050, 1.0, 0.0},
    // The factor overflows, the entry it makes does not: the entry is
    // entry * numerator / denominator (plus the kept share) as if there were
    // no overflow.
    {"tiny entry, factor overflows", 0x1p-813, 0x1p218, 0x1p-814, 1.0, 0x1p219},
    {"tiny entry, factor overflows, half step", 0x1p-813, 0x1p218, 0x1p-814, 0.5, 0x1p218},
    {"subnormal entry, factor overflows", 0x1p-1060, 1.0, 0x1p-1062, 1.0, 4.0},
    // The kept share is scaled by the entry's power of two as well.
    {"subnormal entry, factor overflows, half step", 0x1p-1060, 1.0, 0x1p-1062, 0.5, 2.0},
    // The denominator scaled by the entry's power of two would overflow in
    // turn: the numerator takes the scale.
    {"least subnormal entry, scaled denominator overflows", 0x1p-1074, 0x1p1000, 0x1p-49, 1.0, 0x1p-25},
    {"least subnormal entry, scaled denominator overflows, half step", 0x1p-1074, 0x1p1000, 0x1p-49, 0.5, 0x1p-26},
    {"least subnormal entry, infinite numerator", 0x1p-1074, INFINITY, 0x1p-49, 1.0, INFINITY},
    // A factor in range takes the ordinary product, which the scaled form
    // would round among the subnormals.
    {"least subnormal entry, factor 1", 0x1p-1074, 1.0, 1.0, 1.0, 0x1p-1074},
    {"least subnormal entry, factor 2/3", 0x1p-1074, 1.0, 1.5, 1.0, 0x1p-1074},
    {"factor and entry overflow", 0x1p-10, 0x1p1000, 0x1p-100, 1.0, INFINITY},
    {"no step", 3.0, 5.0, 7.0, 0.0, 3.0},
};

TEST(NMFEntryUpdateTest, EntryNumeratorDenominatorTable) {
    for (const EntryCase& c : kEntryCases) {
        double actual = nmfUpdatedEntry(c.entry, c.numerator, c.denominator, c.beta);
        EXPECT_TRUE(sameBits(actual, c.result)) << c.name << ": " << actual << " instead of " << c.result;
    }
}

TEST(NMFSymmetricUseTest, MatrixIsReachedOnlyThroughOneProductPerIteration) {
    SpyMatrix A(makeMatrix(MatrixKind::CompRow, 2, kTwoByTwo));
    DenseMatrix* H = makeDense(2, 2, {1, 0.5, 2, 1.5});
    int iterations = clusterNMFSymmetric(&A, 5, 0.5, H);
    EXPECT_EQ(iterations, 5);
    EXPECT_EQ(A.products, iterations);
    EXPECT_EQ(A.otherUses, 0);
    delete H;
}

TEST(NMFSymmetricRefusalTest, FactorWithoutRowsIsRefusedOnlyWhenAnIterationWouldRun) {
    DenseMatrix A(0, 0);
    DenseMatrix H(0, 2);
    EXPECT_EQ(clusterNMFSymmetric(&A, 0, 0.5, &H), 0);
    EXPECT_DEATH(clusterNMFSymmetric(&A, 3, 0.5, &H), "clusterNMFSymmetric: the factor needs at least one row");
}

#ifndef NDEBUG
TEST(NMFSymmetricRefusalTest, DebugBuildsRefuseAMatrixOfTheWrongSize) {
    DenseMatrix A(3, 3);
    DenseMatrix H(2, 1);
    H.fill(1.0);
    EXPECT_DEATH(clusterNMFSymmetric(&A, 1, 0.5, &H), "A must be n x n");
}
#endif

}  // namespace
