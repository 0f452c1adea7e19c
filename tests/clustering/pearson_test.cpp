#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "clustering/clustering.h"
#include "matrix/matrix.h"

namespace {

struct PearsonCase {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
    double correlation;  // NAN when the result must be NaN
    double normalized;
};

void PrintTo(const PearsonCase& c, std::ostream* os) {
    *os << c.name;
}

class PearsonTest : public testing::TestWithParam<PearsonCase> {};

void expectValue(double actual, double expected) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_EQ(actual, expected);
    }
}

TEST_P(PearsonTest, CorrelationAndItsNormalisedForm) {
    PearsonCase p = GetParam();
    int n = static_cast<int>(p.x.size());
    expectValue(pearsonCorrelation(n, p.x.data(), p.y.data()), p.correlation);
    expectValue(normalizedPearsonCorrelation(n, p.x.data(), p.y.data()), p.normalized);
    // The measure is symmetric in its two vectors, to the bit.
    expectValue(pearsonCorrelation(n, p.y.data(), p.x.data()), p.correlation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PearsonTest,
    testing::Values(
        PearsonCase{"Positive", {1, 2, 3, 4}, {1, 3, 2, 4}, 0.8, 0.9},
        PearsonCase{"Opposite", {1, 0, 0, 1}, {0, 1, 1, 0}, -1.0, 0.0},
        PearsonCase{"Identical", {1, 2, 3}, {1, 2, 3}, 1.0, 1.0},
        // A variance of exactly 0 gives correlation 0 and similarity 0.5.
        PearsonCase{"ConstantFives", {5, 5, 5}, {1, 2, 3}, 0.0, 0.5},
        PearsonCase{"AllZero", {0, 0, 0}, {0, 0, 0}, 0.0, 0.5},
        // Rounding makes the variance of three 0.1s slightly negative; the
        // vector is constant all the same, in either place.
        PearsonCase{"ConstantTenths", {0.1, 0.1, 0.1}, {1, 2, 3}, 0.0, 0.5},
        PearsonCase{"TwoConstantTenths", {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, 0.0, 0.5},
        // Values a few ulps apart, as in the column of an empty cluster: the
        // variance is rounding noise, negative (a NaN root) or positive (noise
        // over noise, here -1.41), not a pattern.
        PearsonCase{"FewUlpsApartNegativeVariance",
                    {0.0057217723485685585, 0.005721772348568559, 0.005721772348568561, 0.005721772348568561},
                    {1, 2, 3, 4},
                    0.0,
                    0.5},
        PearsonCase{"FewUlpsApartBoth",
                    {0.00572177234856856, 0.005721772348568561, 0.0057217723485685585, 0.005721772348568561},
                    {0.005721772348568559, 0.005721772348568561, 0.005721772348568559, 0.005721772348568561},
                    0.0,
                    0.5},
        // Where a vector counts as constant: with sums that are exact, the
        // variance of these two, in units of 2^-50, is 3 and 5, while the
        // bound is 4 units (four values near 1).
        PearsonCase{"VarianceJustBelowTheBound", {1, 1, 1, 1 + 0x1p-23}, {1, 2, 3, 4}, 0.0, 0.5},
        PearsonCase{"VarianceJustAboveTheBound",
                    {1, 1 + 0x1p-24, 1 + 2 * 0x1p-24, 1 + 3 * 0x1p-24},
                    {1, 2, 3, 4},
                    1.0,
                    1.0},
        // A constant vector gives 0 even against one that holds NaN.
        PearsonCase{"ConstantAgainstNaN", {5, 5, 5}, {1, NAN, 3}, 0.0, 0.5},
        // Only the first n values count; length 0 is 0/0.
        PearsonCase{"Empty", {}, {}, NAN, NAN}, PearsonCase{"NaNPassesThrough", {1, NAN, 3}, {1, 2, 3}, NAN, NAN}),
    [](const testing::TestParamInfo<PearsonCase>& info) { return info.param.name; });

// A spread of one part in a million is well above the rounding of the
// moments: such a vector is not constant and correlates as its values say.
TEST(PearsonTest, SmallButRealSpreadStillCorrelates) {
    double x[] = {1.000001, 1.000002, 1.000003, 1.000004};
    double y[] = {1, 2, 3, 4};
    EXPECT_NEAR(pearsonCorrelation(4, x, y), 1.0, 1e-3);
    double falling[] = {4, 3, 2, 1};
    EXPECT_NEAR(pearsonCorrelation(4, x, falling), -1.0, 1e-3);
}

TEST(PearsonTest, ReadsOnlyTheFirstNValues) {
    double x[] = {1, 2, 3, 4, 100};
    double y[] = {1, 3, 2, 4, -100};
    EXPECT_EQ(pearsonCorrelation(4, x, y), 0.8);
}

// ---------------------------------------------------------------------------
// Meta-similarity matrix

TEST(NormalizedPearsonMatrixTest, DiagonalIsOneAndEveryPairIsItsSimilarity) {
    std::vector<std::vector<double>> vecs = {
        {1, 2, 3},        // rising
        {1, 3, 2},        // rising with a swap
        {3, 2, 1},        // falling
        {5, 5, 5},        // constant: similarity 0.5 to all others
        {0.1, 0.1, 0.1},  // constant, variance negative by rounding: also 0.5
    };
    std::vector<double*> ptrs;
    for (auto& v : vecs) {
        ptrs.push_back(v.data());
    }
    int m = static_cast<int>(vecs.size());
    PairwiseMatrix* S = buildNormalizedPearsonMatrix(m, 3, ptrs.data());
    ASSERT_EQ(S->rows, m);
    ASSERT_EQ(S->cols, m);
    for (int i = 0; i < m; i++) {
        // Not computed, so even a constant vector gets 1.0.
        EXPECT_EQ(S->get(i, i), 1.0) << i;
        for (int j = i + 1; j < m; j++) {
            EXPECT_EQ(S->get(j, i), normalizedPearsonCorrelation(3, ptrs[i], ptrs[j])) << i << "," << j;
        }
    }
    EXPECT_NEAR(S->get(0, 1), 0.75, 1e-12);
    EXPECT_NEAR(S->get(0, 2), 0.0, 1e-12);
    EXPECT_EQ(S->get(1, 3), 0.5);
    EXPECT_EQ(S->get(4, 0), 0.5);
    EXPECT_EQ(S->get(4, 3), 0.5);
    Matrix* asMatrix = S;
    delete asMatrix;
}

TEST(NormalizedPearsonMatrixTest, SizesZeroAndOne) {
    PairwiseMatrix* empty = buildNormalizedPearsonMatrix(0, 3, nullptr);
    EXPECT_EQ(empty->rows, 0);
    EXPECT_EQ(empty->cols, 0);
    delete empty;

    double v[] = {1, 2, 3};
    double* one[] = {v};
    PairwiseMatrix* single = buildNormalizedPearsonMatrix(1, 3, one);
    EXPECT_EQ(single->rows, 1);
    EXPECT_EQ(single->get(0, 0), 1.0);
    delete single;
}

TEST(NormalizedPearsonMatrixTest, ZeroLengthVectorsGiveNaNOffTheDiagonal) {
    double a[1] = {0};
    double b[1] = {0};
    double* vecs[] = {a, b};
    PairwiseMatrix* S = buildNormalizedPearsonMatrix(2, 0, vecs);
    EXPECT_EQ(S->get(0, 0), 1.0);
    EXPECT_EQ(S->get(1, 1), 1.0);
    EXPECT_TRUE(std::isnan(S->get(0, 1)));
    delete S;
}

}  // namespace
