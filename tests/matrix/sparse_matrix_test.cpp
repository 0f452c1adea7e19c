// Compressed sparse row matrices, general and symmetric.

#include "matrix/matrix.h"
#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using matrixtest::naiveProduct;
using matrixtest::randomIntDense;
using matrixtest::toRowMajor;
using matrixtest::Triples;

namespace {

// Checks the structural invariants of a built matrix.
void expectWellFormed(const CompRowMatrix& m) {
    // rowptr has rows + 1 entries, starting at 0 and ending at nnz. Strictly increasing columns
    // within a row also rule out a repeated column.
    EXPECT_EQ(m.rowptr[0], 0);
    EXPECT_EQ(m.rowptr[m.rows], m.nnz);
    for (int r = 0; r < m.rows; r++) {
        EXPECT_LE(m.rowptr[r], m.rowptr[r + 1]) << "row " << r;
        for (int p = m.rowptr[r] + 1; p < m.rowptr[r + 1]; p++) {
            EXPECT_LT(m.colind[p - 1], m.colind[p]) << "row " << r;
        }
    }
}

TEST(CompRowMatrixTest, BuildsSortedRowsFromUnorderedTriples) {
    Triples t;
    t.push(2, 4, 1.5);
    t.push(0, 3, -1.0);
    t.push(2, 0, 2.0);
    t.push(0, 1, 3.0);
    t.push(2, 2, 4.0);
    t.push(0, 0, 5.0);
    t.push(3, 1, 6.0);
    Triples original = t;
    CompRowMatrix m(5, 5, t.size(), t.r(), t.c(), t.v());
    expectWellFormed(m);
    EXPECT_EQ(m.nnz, 7);
    // Rows 1 and 4 get no triples, so their entries repeat the previous offset. Row 0 is given
    // columns 3, 1, 0 and row 2 is given 4, 0, 2, and both come out sorted.
    EXPECT_EQ(std::vector<int>(m.rowptr, m.rowptr + 6), (std::vector<int>{0, 3, 3, 6, 7, 7}));
    EXPECT_EQ(std::vector<int>(m.colind, m.colind + 7), (std::vector<int>{0, 1, 3, 0, 2, 4, 1}));
    // Every given cell must be found at a valid index and read back with its value.
    for (int e = 0; e < original.size(); e++) {
        EXPECT_EQ(m.get(original.rows[e], original.cols[e]), original.vals[e]);
        EXPECT_GE(m.getIndex(original.rows[e], original.cols[e]), 0);
    }
    // Empty rows and absent cells.
    for (int j = 0; j < 5; j++) {
        EXPECT_EQ(m.getIndex(1, j), -1);
        EXPECT_EQ(m.getIndex(4, j), -1);
        EXPECT_EQ(m.get(1, j), 0.0);
    }
    EXPECT_EQ(m.getIndex(0, 2), -1);
    // Column 5 lies past the last column of a 5 × 5 matrix and must be reported absent.
    EXPECT_EQ(m.getIndex(2, 5), -1);
    // The caller's arrays are left as they were.
    EXPECT_EQ(t.rows, original.rows);
    EXPECT_EQ(t.cols, original.cols);
    EXPECT_EQ(t.vals, original.vals);
}

TEST(CompRowMatrixTest, LongRowsGivenInAnyOrder) {
    std::mt19937 gen(23);
    struct Order {
        const char* name;
        int kind;  // 0 ascending, 1 descending, 2 shuffled
    };
    const Order orders[] = {{"ascending", 0}, {"descending", 1}, {"shuffled", 2}};
    const int rowLengths[] = {1, 6, 7, 8, 41, 200};
    for (const Order& o : orders) {
        for (int len : rowLengths) {
            std::vector<int> cols(len);
            // Columns 3q + 1 leave column 0 empty and reach 3(len − 1) + 1, which fits in 3 · len
            // + 1 columns. Row 0 stays empty.
            for (int q = 0; q < len; q++) cols[q] = 3 * q + 1;
            if (o.kind == 1) std::reverse(cols.begin(), cols.end());
            if (o.kind == 2) std::shuffle(cols.begin(), cols.end(), gen);
            Triples t;
            // Each value is c · 0.5, tied to its column, so a value stored under the wrong column
            // would be caught.
            for (int c : cols) t.push(1, c, c * 0.5);
            CompRowMatrix m(2, 3 * len + 1, t.size(), t.r(), t.c(), t.v());
            expectWellFormed(m);
            EXPECT_EQ(m.nnz, len);
            for (int c : cols) EXPECT_EQ(m.get(1, c), c * 0.5) << o.name << " " << len;
            EXPECT_EQ(m.get(1, 0), 0.0);
        }
    }
}

TEST(CompRowMatrixTest, RepeatedPairsBecomeOneCellWithTheLastValue) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        std::vector<double> vals;
        int expectedNnz;
        std::map<std::pair<int, int>, double> expected;
    };
    const Case cases[] = {
        {"twice", {{0, 1}, {0, 1}}, {5.0, 7.0}, 1, {{{0, 1}, 7.0}}},
        {"three times apart",
         {{0, 1}, {1, 0}, {0, 1}, {2, 2}, {0, 1}},
         {1, 2, 3, 4, 9},
         3,
         {{{0, 1}, 9.0}, {{1, 0}, 2.0}, {{2, 2}, 4.0}}},
        {"two pairs interleaved", {{1, 2}, {1, 0}, {1, 2}, {1, 0}}, {1, 2, 3, 4}, 2, {{{1, 2}, 3.0}, {{1, 0}, 4.0}}},
        {"last value zero", {{2, 1}, {2, 1}}, {8.0, 0.0}, 1, {{{2, 1}, 0.0}}},
    };
    // Each case fills a 3 × 3 matrix, and expected holds the last value given for each pair. In
    // "three times apart", (0, 1) gets 1, 3 and 9 and must read 9.
    for (const Case& c : cases) {
        Triples t;
        for (size_t e = 0; e < c.cells.size(); e++) t.push(c.cells[e].first, c.cells[e].second, c.vals[e]);
        CompRowMatrix m(3, 3, t.size(), t.r(), t.c(), t.v());
        expectWellFormed(m);
        // A repeated pair counts once in nnz. "last value zero" still keeps its cell, so nnz is 1
        // there.
        EXPECT_EQ(m.nnz, c.expectedNnz) << c.name;
        for (const auto& kv : c.expected) {
            EXPECT_EQ(m.get(kv.first.first, kv.first.second), kv.second) << c.name;
        }
        // Each distinct cell counts once in the whole-array operations and
        // the product: with every value 1, the product with a column of ones
        // gives the number of distinct cells per row.
        m.fill(1.0);
        DenseMatrix ones(3, 1), out(3, 1);
        ones.fill(1.0);
        m.mult(&ones, &out);
        std::vector<double> perRow(3, 0.0);
        // In "three times apart" each row has one distinct cell, so out must be 1, 1, 1.
        for (const auto& kv : c.expected) perRow[kv.first.first] += 1.0;
        EXPECT_EQ(toRowMajor(out), perRow) << c.name;
    }
}

TEST(CompRowMatrixTest, WritesOutsideThePatternAreIgnored) {
    Triples t;
    t.push(0, 0, 1.0);
    t.push(1, 2, 2.0);
    CompRowMatrix m(3, 3, t.size(), t.r(), t.c(), t.v());
    // Neither (2, 2) nor (0, 1) has a cell in the pattern, so these writes leave the matrix
    // unchanged.
    m.set(2, 2, 9.0);
    m.add(0, 1, 9.0);
    EXPECT_EQ(m.get(2, 2), 0.0);
    EXPECT_EQ(m.get(0, 1), 0.0);
    m.add(1, 2, 0.5);
    EXPECT_EQ(m.get(1, 2), 2.5);
    m.fill(5.0);
    // fill sets only the two stored cells, at row-major positions 0 and 5. add(1.0) and then
    // scale(-1.0) turn the 5 into −6 there.
    EXPECT_EQ(toRowMajor(m), (std::vector<double>{5, 0, 0, 0, 0, 5, 0, 0, 0}));
    m.add(1.0);
    m.scale(-1.0);
    EXPECT_EQ(toRowMajor(m), (std::vector<double>{-6, 0, 0, 0, 0, -6, 0, 0, 0}));
    // assign takes values only where the pattern has cells.
    DenseMatrix source(3, 3);
    source.fill(4.0);
    m.assign(&source);
    // Even with a source full of 4, every position outside the pattern stays zero.
    EXPECT_EQ(toRowMajor(m), (std::vector<double>{4, 0, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(CompRowMatrixTest, NoTriples) {
    const bool symmetric[] = {false, true};
    for (bool symm : symmetric) {
        // With no triples, null arrays are accepted. The whole-array operations then have no cell
        // to change, so every read stays zero.
        std::unique_ptr<CompRowMatrix> m(symm ? new SymmCompRowMatrix(3, 3, 0, nullptr, nullptr, nullptr)
                                              : new CompRowMatrix(3, 3, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ(m->nnz, 0);
        m->fill(1.0);
        m->add(1.0);
        m->scale(2.0);
        EXPECT_EQ(toRowMajor(*m), std::vector<double>(9, 0.0));
        DenseMatrix B(3, 2), C(3, 2);
        B.fill(1.0);
        // C starts as NaN, so the product must write every output entry; an empty matrix must give
        // zeros, not leftover NaN.
        C.fill(std::numeric_limits<double>::quiet_NaN());
        m->mult(&B, &C);
        EXPECT_EQ(toRowMajor(C), std::vector<double>(6, 0.0));
    }
    // A 0 × 0 matrix still has its one rowptr entry.
    CompRowMatrix empty(0, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.rowptr[0], 0);
}

TEST(SymmCompRowMatrixTest, MirrorPositionsShareOneCell) {
    Triples t;
    t.push(1, 3, 2.0);
    t.push(2, 2, -1.0);
    t.push(0, 3, 0.0);
    // Symmetric storage keeps the upper triples as given. A lookup of (3, 1) is turned into (1, 3)
    // and reaches the same cell.
    SymmCompRowMatrix m(4, 4, t.size(), t.r(), t.c(), t.v());
    expectWellFormed(m);
    EXPECT_EQ(m.get(1, 3), 2.0);
    EXPECT_EQ(m.get(3, 1), 2.0);
    EXPECT_EQ(m.getIndex(3, 1), m.getIndex(1, 3));
    // Row 2 holds only its diagonal, so that cell is the first entry of the row.
    EXPECT_EQ(m.getIndex(2, 2), m.rowptr[2]);
    m.set(3, 1, 4.0);
    EXPECT_EQ(m.get(1, 3), 4.0);
    m.add(3, 1, 0.5);
    EXPECT_EQ(m.get(1, 3), 4.5);
    // (3, 0) mirrors a stored zero at (0, 3), while (1, 0) mirrors (0, 1), which has no cell; both
    // read 0.
    EXPECT_EQ(m.get(3, 0), 0.0);
    EXPECT_EQ(m.get(1, 0), 0.0);
    // The off-diagonal cell counts at both positions, the diagonal once, the
    // stored zero not at all.
    EXPECT_EQ(m.nonzeros(), 3);
    EXPECT_TRUE(isSymmetric(&m));
}

TEST(SymmCompRowMatrixTest, RepeatedFoldedPairsBecomeOneCell) {
    // A cell listed as (0, 1) and as (1, 0), folded by the caller onto (0, 1).
    Triples t;
    t.push(0, 1, 3.0);
    t.push(1, 1, 1.0);
    t.push(0, 1, 4.0);
    SymmCompRowMatrix m(2, 2, t.size(), t.r(), t.c(), t.v());
    // The repeated (0, 1) keeps one cell with the last value 4, beside (1, 1), so nnz is 2.
    EXPECT_EQ(m.nnz, 2);
    EXPECT_EQ(m.get(1, 0), 4.0);
    DenseMatrix B(2, 1), C(2, 1);
    B.fill(1.0);
    m.mult(&B, &C);
    // Row 0 is a01 = 4 and row 1 is a10 + a11 = 4 + 1 = 5. The one stored off-diagonal cell
    // contributes once in each triangle.
    EXPECT_EQ(toRowMajor(C), (std::vector<double>{4.0, 5.0}));
}

TEST(SymmCompRowMatrixTest, ProductCountsBothTriangles) {
    Triples t;
    t.push(0, 1, 3.0);
    t.push(0, 0, 2.0);
    SymmCompRowMatrix m(2, 2, t.size(), t.r(), t.c(), t.v());
    DenseMatrix B(2, 1), C(2, 1);
    B.fill(1.0);
    m.mult(&B, &C);
    // Row 0 is 2 + 3 = 5, from the diagonal and the stored (0, 1). Row 1 gets its 3 only through
    // the mirror at (1, 0).
    EXPECT_EQ(toRowMajor(C), (std::vector<double>{5.0, 3.0}));
}

// A random symmetric pattern given as upper triples, plus its full dense form.
void randomSymmetric(std::mt19937& gen, int n, double density, Triples& upper, DenseMatrix& full) {
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    std::uniform_int_distribution<int> value(-5, 5);
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++)
            if (coin(gen) < density) cells.push_back({i, j});
    // Shuffled so the constructor gets upper triples in no particular order. Integer values in
    // −5..5 keep every product exact, so equality can be tested.
    std::shuffle(cells.begin(), cells.end(), gen);
    for (const auto& c : cells) {
        double v = value(gen);
        upper.push(c.first, c.second, v);
        full.set(c.first, c.second, v);
        full.set(c.second, c.first, v);
    }
}

TEST(SparseProductTest, MatchesNaiveOnRandomPatterns) {
    std::mt19937 gen(101);
    const double densities[] = {0.0, 0.1, 0.5, 1.0};
    for (double density : densities) {
        for (int trial = 0; trial < 8; trial++) {
            // Sizes run 1..12 by 1..4. Density 0 gives no cells, and density 1 gives the whole
            // upper triangle.
            int n = 1 + static_cast<int>(gen() % 12);
            int k = 1 + static_cast<int>(gen() % 4);
            std::unique_ptr<DenseMatrix> B(randomIntDense(gen, n, k));
            DenseMatrix C(n, k);

            // Symmetric storage against its full dense form.
            Triples upper;
            DenseMatrix full(n, n);
            randomSymmetric(gen, n, density, upper, full);
            SymmCompRowMatrix S(n, n, upper.size(), upper.r(), upper.c(), upper.v());
            // Starting from NaN makes sure the product writes every entry of C.
            C.fill(std::numeric_limits<double>::quiet_NaN());
            S.mult(B.get(), &C);
            std::vector<double> expected = naiveProduct(full, false, *B, false);
            EXPECT_EQ(toRowMajor(C), expected) << "symmetric, density " << density;

            // The same matrix with both triangles in general storage, given
            // in descending order and reached through the base-class product.
            Triples both;
            // Both triangles come from S's pattern, mirrored. They are listed with rows and
            // columns running backward, so the general constructor has to sort both.
            for (int i = n - 1; i >= 0; i--)
                for (int j = n - 1; j >= 0; j--)
                    if (S.getIndex(i, j) >= 0) both.push(i, j, full.get(i, j));
            CompRowMatrix G(n, n, both.size(), both.r(), both.c(), both.v());
            Matrix* general = &G;
            C.fill(9.0);
            // Calls through Matrix* must reach each class's own product. The 9.0 fill catches a
            // product that keeps or adds to old values.
            general->mult(static_cast<Matrix*>(B.get()), static_cast<Matrix*>(&C));
            EXPECT_EQ(toRowMajor(C), expected) << "general, density " << density;
            Matrix* symm = &S;
            C.fill(9.0);
            symm->mult(static_cast<Matrix*>(B.get()), static_cast<Matrix*>(&C));
            EXPECT_EQ(toRowMajor(C), expected) << "symmetric through base, density " << density;
        }
    }
}

TEST(SparseProductTest, RectangularGeneralMatrix) {
    std::mt19937 gen(7);
    Triples t;
    t.push(2, 4, 3.0);
    t.push(0, 0, -1.0);
    t.push(0, 3, 2.0);
    t.push(1, 1, 0.5);
    CompRowMatrix A(3, 5, t.size(), t.r(), t.c(), t.v());
    // A 3 × 5 matrix times a 5 × 2 one checks that row and column counts are not swapped;
    // naiveProduct reads A itself.
    std::unique_ptr<DenseMatrix> B(randomIntDense(gen, 5, 2));
    DenseMatrix C(3, 2);
    A.mult(B.get(), &C);
    EXPECT_EQ(toRowMajor(C), naiveProduct(A, false, *B, false));
}

#ifndef NDEBUG
// Runs only in builds without NDEBUG. Each triple lies outside the 3 × 3 index range, and the
// constructor must end the process; the empty pattern accepts any message.
TEST(CompRowMatrixDeathTest, TriplesOutOfRangeAreRejectedInDebugBuilds) {
    struct Case {
        const char* name;
        int r, c;
    };
    const Case cases[] = {
        {"row too large", 3, 0}, {"negative row", -1, 0}, {"column too large", 0, 3}, {"negative column", 0, -1}};
    for (const Case& c : cases) {
        int r = c.r, col = c.c;
        double v = 1.0;
        EXPECT_DEATH({ CompRowMatrix m(3, 3, 1, &r, &col, &v); }, "") << c.name;
    }
    int r = 2, col = 1;
    double v = 1.0;
    // (2, 1) lies inside the matrix but below the diagonal. The symmetric constructor must reject
    // it, because its triples have to be folded onto the upper triangle.
    EXPECT_DEATH({ SymmCompRowMatrix m(3, 3, 1, &r, &col, &v); }, "");
}
#endif

}  // namespace
