// Packed symmetric matrix: layout, shared cells, whole-array operations.

#include "matrix/matrix.h"
#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using matrixtest::naiveProduct;
using matrixtest::toRowMajor;

namespace {

// The expected positions follow b(b+1)/2 + a, with a the smaller index and b the larger, in either
// order. For example, (2, 5) gives 15 + 2 = 17. (0, 70000) gives 70000 · 70001 / 2 = 2450035000,
// above the int range, while its intermediate product 4900070000 is larger still.
TEST(PairwiseMatrixTest, PackedPositions) {
    struct Case {
        int i, j;
        size_t position;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 2},
        {2, 2, 5},
        {3, 3, 9},
        {2, 5, 17},
        {5, 2, 17},
        {0, 1, 1},
        {1, 0, 1},
        // Positions past the int range, and b(b+1) past it while the
        // position itself still fits.
        {49999, 50000, 1250074999u},
        {0, 70000, 2450035000u},
        {70000, 70000, 2450105000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PairwiseMatrix::position(c.i, c.j), c.position) << c.i << "," << c.j;
    }
}

TEST(PairwiseMatrixTest, MirrorPositionsShareOneCell) {
    PairwiseMatrix m(6);
    EXPECT_EQ(m.get(3, 4), 0.0);  // starts zero-filled
    m.set(5, 2, 1.5);
    EXPECT_EQ(m.get(2, 5), 1.5);
    // Position (2, 5) is 17, so a write through the mirrored (5, 2) must land in that one packed
    // cell.
    EXPECT_EQ(m.data[17], 1.5);
    m.add(3, 1, 2.0);
    m.add(1, 3, 0.25);
    EXPECT_EQ(m.get(1, 3), 2.25);
    EXPECT_EQ(m.get(3, 1), 2.25);
    // One non-zero off-diagonal cell is read at both of its positions.
    PairwiseMatrix single(4);
    single.set(0, 3, -1.0);
    // nonzeros counts the off-diagonal cell once at (0, 3) and once at (3, 0), giving 2. Adding
    // the diagonal cell, counted once, gives 3.
    EXPECT_EQ(single.nonzeros(), 2);
    single.set(2, 2, 1.0);
    EXPECT_EQ(single.nonzeros(), 3);
}

TEST(PairwiseMatrixTest, WholeArrayOperationsCoverExactlyTheStoredCells) {
    const int sizes[] = {0, 1, 3, 7};
    for (int n : sizes) {
        PairwiseMatrix m(n);
        // Only the upper triangle with its diagonal is stored: n = 7 gives 28 cells, and n = 0
        // gives none.
        EXPECT_EQ(m.size(), static_cast<size_t>(n) * (n + 1) / 2);
        m.fill(2.0);
        m.add(1.0);
        m.scale(0.5);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) EXPECT_EQ(m.get(i, j), 1.5) << n << ":" << i << "," << j;
        EXPECT_EQ(m.nonzeros(), n * n);
    }
}

TEST(PairwiseMatrixTest, AssignTakesTheUpperTriangle) {
    DenseMatrix source(3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) source.set(i, j, i <= j ? 10 * i + j : -100.0 - (10 * i + j));
    PairwiseMatrix m(3);
    m.assign(&source);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(m.get(i, j), source.get(i < j ? i : j, i < j ? j : i)) << i << "," << j;
    EXPECT_EQ(m.get(2, 0), source.get(0, 2));
}

TEST(PairwiseMatrixTest, GenericProductUsesTheFullSymmetricMatrix) {
    PairwiseMatrix S(4);
    DenseMatrix full(4, 4);
    for (int i = 0; i < 4; i++) {
        for (int j = i; j < 4; j++) {
            S.set(i, j, i + 2 * j - 3);
            full.set(i, j, i + 2 * j - 3);
            full.set(j, i, i + 2 * j - 3);
        }
    }
    DenseMatrix x(4, 1), y(4, 1);
    for (int i = 0; i < 4; i++) x.set(i, 0, i - 1.5);
    // y starts at 123, so a product that added into y instead of overwriting it would fail the
    // comparison.
    y.fill(123.0);
    S.mult(&x, &y);
    EXPECT_EQ(toRowMajor(y), naiveProduct(full, false, x, false));
}

}  // namespace
