// Dense matrices, the generic operations of the Matrix base, nonzeros and print.

#include "matrix/matrix.h"
#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using matrixtest::naiveProduct;
using matrixtest::randomIntDense;
using matrixtest::randomRealDense;
using matrixtest::RecordingMatrix;
using matrixtest::toRowMajor;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fresh 3x2 matrix must read zero everywhere, and data is laid out column-major, so cell (i, j)
// sits at data[i + j * rows]. Here (2, 1) maps to 2 + 1 * 3 = 5 and (1, 0) maps to 1. size() is
// rows * cols = 6.
TEST(DenseMatrixTest, StartsZeroAndStoresColumnMajor) {
    DenseMatrix m(3, 2);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 2; j++) {
            EXPECT_EQ(m.get(i, j), 0.0) << i << "," << j;
        }
    }
    m.set(2, 1, 5.0);
    // Only one cell has been set at this point, so nonzeros() on the next line must report 1.
    EXPECT_EQ(m.data[5], 5.0);
    EXPECT_EQ(m.nonzeros(), 1);
    m.set(1, 0, 4.0);
    EXPECT_EQ(m.data[1], 4.0);
    m.add(1, 0, 0.5);
    EXPECT_EQ(m.get(1, 0), 4.5);
    EXPECT_EQ(m.size(), 6u);
}

// Each whole-matrix operation must reach all six cells: fill gives 2, add gives 3, and scale by -2
// gives -6.
TEST(DenseMatrixTest, FillAddScaleTouchEveryCell) {
    DenseMatrix m(2, 3);
    m.fill(2.0);
    m.add(1.0);
    m.scale(-2.0);
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(m.data[p], -6.0);
    }
}

// With zero rows or zero columns there is no cell to touch, so fill, add and scale must leave
// size() and nonzeros() at 0.
TEST(DenseMatrixTest, EmptyShapesStayEmpty) {
    const int shapes[][2] = {{0, 0}, {0, 4}, {4, 0}};
    for (const auto& s : shapes) {
        DenseMatrix m(s[0], s[1]);
        m.fill(1.0);
        m.add(2.0);
        m.scale(3.0);
        EXPECT_EQ(m.nonzeros(), 0);
        EXPECT_EQ(m.size(), 0u);
    }
}

// Counting works by comparison with zero. -0.0 compares equal to 0.0 and is not counted, NaN
// compares unequal and is counted, and there is no tolerance, so 1e-300 counts. In the "mixed"
// case NaN, 1e-300 and -2.0 give 3.
TEST(DenseMatrixTest, NonzerosCountsNaNButNotNegativeZero) {
    struct Case {
        const char* name;
        std::vector<double> values;  // column-major 2x2
        int expected;
    };
    const Case cases[] = {
        {"all zero", {0.0, 0.0, 0.0, 0.0}, 0},
        {"negative zero", {-0.0, 0.0, -0.0, 0.0}, 0},
        {"nan", {kNaN, 0.0, 0.0, 0.0}, 1},
        {"mixed", {kNaN, -0.0, 1e-300, -2.0}, 3},
        {"infinity", {std::numeric_limits<double>::infinity(), 0.0, 0.0, 0.0}, 1},
    };
    for (const Case& c : cases) {
        DenseMatrix m(2, 2);
        // Values are written straight into data in column-major order, without going through
        // set().
        for (int p = 0; p < 4; p++) m.data[p] = c.values[p];
        EXPECT_EQ(m.nonzeros(), c.expected) << c.name;
    }
}

// Which dense product is under test.
enum class Product { Mult, TransA, TransB, MultThroughBase };

// A ProductShape describes the result and inner size only; makeOperands derives the stored shapes
// of A and B from it.
struct ProductShape {
    Product product;
    int m, k, n;  // C is m x n, the inner dimension is k
};

// MultThroughBase calls mult through Matrix pointers with Matrix* arguments, so the Matrix-typed
// signature is the one exercised instead of the DenseMatrix one used by Mult.
void runProduct(Product p, DenseMatrix* A, DenseMatrix* B, DenseMatrix* C) {
    switch (p) {
        case Product::Mult:
            A->mult(B, C);
            break;
        case Product::TransA:
            A->transAmult(B, C);
            break;
        case Product::TransB:
            A->transBmult(B, C);
            break;
        case Product::MultThroughBase: {
            Matrix* base = A;
            base->mult(static_cast<Matrix*>(B), static_cast<Matrix*>(C));
            break;
        }
    }
}

// Builds operands of the shapes the product expects.
void makeOperands(std::mt19937& gen, const ProductShape& s, bool integers, std::unique_ptr<DenseMatrix>& A,
                  std::unique_ptr<DenseMatrix>& B) {
    // A transposed operand is stored with swapped dimensions. For example, TransA with m=3, k=2,
    // n=4 builds A as 2x3 and B as 2x4. TransB with the same shape builds A as 3x2 and B as 4x2.
    bool tA = s.product == Product::TransA;
    bool tB = s.product == Product::TransB;
    int ar = tA ? s.k : s.m, ac = tA ? s.m : s.k;
    int br = tB ? s.n : s.k, bc = tB ? s.k : s.n;
    A.reset(integers ? randomIntDense(gen, ar, ac) : randomRealDense(gen, ar, ac));
    B.reset(integers ? randomIntDense(gen, br, bc) : randomRealDense(gen, br, bc));
}

// Integer entries and an inner dimension of at most 3 let the test demand exact equality with the
// naive product, not a tolerance.
TEST(DenseProductTest, SmallInnerDimensionMatchesNaiveExactly) {
    std::mt19937 gen(17);
    const Product products[] = {Product::Mult, Product::TransA, Product::TransB, Product::MultThroughBase};
    for (Product p : products) {
        for (int trial = 0; trial < 30; trial++) {
            // m and n are drawn from 1..7 and k from 1..3. The draws come from the same generator
            // as the operands, so the whole sequence is fixed by seed 17.
            ProductShape s{p, 1 + static_cast<int>(gen() % 7), 1 + static_cast<int>(gen() % 3),
                           1 + static_cast<int>(gen() % 7)};
            std::unique_ptr<DenseMatrix> A, B;
            makeOperands(gen, s, true, A, B);
            DenseMatrix C(s.m, s.n);
            runProduct(p, A.get(), B.get(), &C);
            EXPECT_EQ(toRowMajor(C), naiveProduct(*A, p == Product::TransA, *B, p == Product::TransB))
                << "product " << static_cast<int>(p) << " shape " << s.m << "x" << s.k << "x" << s.n;
        }
    }
}

// Real entries round differently depending on summation order, so each entry only has to agree
// within 1e-12 per unit of inner dimension. For example, k=60 allows 6e-11.
TEST(DenseProductTest, RandomRealsMatchNaiveWithinRounding) {
    std::mt19937 gen(5);
    const Product products[] = {Product::Mult, Product::TransA, Product::TransB};
    for (Product p : products) {
        for (int trial = 0; trial < 10; trial++) {
            ProductShape s{p, 1 + static_cast<int>(gen() % 40), 1 + static_cast<int>(gen() % 60),
                           1 + static_cast<int>(gen() % 40)};
            std::unique_ptr<DenseMatrix> A, B;
            makeOperands(gen, s, false, A, B);
            DenseMatrix C(s.m, s.n);
            runProduct(p, A.get(), B.get(), &C);
            std::vector<double> expected = naiveProduct(*A, p == Product::TransA, *B, p == Product::TransB);
            std::vector<double> got = toRowMajor(C);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t q = 0; q < got.size(); q++) {
                EXPECT_NEAR(got[q], expected[q], 1e-12 * s.k) << "product " << static_cast<int>(p);
            }
        }
    }
}

TEST(DenseProductTest, WorkedShapes) {
    // 3x2 times 2x4.
    DenseMatrix A(3, 2), B(2, 4), C(3, 4);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++) A.set(i, j, i + 1 + 10 * j);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 4; j++) B.set(i, j, (i + 1) * (j - 1));
    A.mult(&B, &C);
    EXPECT_EQ(toRowMajor(C), naiveProduct(A, false, B, false));
    // A(2, j) = 3 + 10j gives 3 and 13, and B(i, 3) = (i + 1) * 2 gives 2 and 4. So C(2, 3) = 3*2
    // + 13*4 = 58.
    EXPECT_EQ(C.get(2, 3), 3.0 * 2.0 + 13.0 * 4.0);

    // 4x3 transposed times 4x2.
    DenseMatrix T(4, 3), U(4, 2), V(3, 2);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++) T.set(i, j, i - j);
        for (int j = 0; j < 2; j++) U.set(i, j, i * j + 1);
    }
    T.transAmult(&U, &V);
    EXPECT_EQ(toRowMajor(V), naiveProduct(T, true, U, false));

    // H * H^T with B the same object as this.
    DenseMatrix H(5, 2), HH(5, 5);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) H.set(i, j, (i + 2 * j) % 3);
    // B is the same object as this, and the result H * H^T must be symmetric as well as equal to
    // the naive product.
    H.transBmult(&H, &HH);
    EXPECT_EQ(toRowMajor(HH), naiveProduct(H, false, H, true));
    EXPECT_TRUE(isSymmetric(&HH));
}

// C starts out holding 7, NaN and infinity. Any of these left in place or added into the sum would
// break the equality, so every product must overwrite C entirely.
TEST(DenseProductTest, ResultReplacesFormerContentOfC) {
    const Product products[] = {Product::Mult, Product::TransA, Product::TransB, Product::MultThroughBase};
    std::mt19937 gen(3);
    for (Product p : products) {
        ProductShape s{p, 3, 2, 4};
        std::unique_ptr<DenseMatrix> A, B;
        makeOperands(gen, s, true, A, B);
        DenseMatrix C(3, 4);
        C.fill(7.0);
        C.set(0, 0, kNaN);
        C.set(2, 3, std::numeric_limits<double>::infinity());
        runProduct(p, A.get(), B.get(), &C);
        EXPECT_EQ(toRowMajor(C), naiveProduct(*A, p == Product::TransA, *B, p == Product::TransB))
            << "product " << static_cast<int>(p);
    }
}

// RecordingMatrix logs each get and set. The log is cleared after the setup write so that only the
// calls made by add remain. The base pointer makes add run through the Matrix interface, which
// must read the cell once and write it once.
TEST(GenericMatrixTest, AddGoesThroughGetThenSet) {
    RecordingMatrix m(2, 2);
    m.at(1, 0) = 3.0;
    m.log.clear();
    Matrix* base = &m;
    base->add(1, 0, 0.25);
    EXPECT_EQ(m.at(1, 0), 3.25);
    EXPECT_EQ(m.log, (std::vector<std::string>{"get 1 0", "set 1 0"}));
}

// The source is larger than the 2x3 target, and only its top-left 2x3 block is copied: row-major
// {0, 1, 2, 10, 11, 12}.
TEST(GenericMatrixTest, AssignCopiesTopLeftBlockAndReadsNothingElse) {
    RecordingMatrix source(3, 4);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) source.at(i, j) = 10 * i + j;
    DenseMatrix target(2, 3);
    target.assign(&source);
    EXPECT_EQ(toRowMajor(target), (std::vector<double>{0, 1, 2, 10, 11, 12}));
    for (const std::string& entry : source.log) {
        int i = -1, j = -1;
        // Every logged access must parse as a get. A set on the source, or a get at i >= 2 or j >=
        // 3, fails the test.
        ASSERT_EQ(sscanf(entry.c_str(), "get %d %d", &i, &j), 2) << entry;
        EXPECT_LT(i, 2);
        EXPECT_LT(j, 3);
    }
}

TEST(GenericMatrixTest, ProductWorksOnAnyMixOfClasses) {
    // 1x1 times 1x1.
    RecordingMatrix a(1, 1, 3.0), b(1, 1, -2.5), c(1, 1, 99.0);
    // 3 * -2.5 = -7.5 must replace the 99 that c held before.
    a.mult(&b, &c);
    EXPECT_EQ(c.at(0, 0), -7.5);

    // Generic product of a non-dense left operand with dense operands, into
    // a C that held NaN.
    std::mt19937 gen(11);
    RecordingMatrix left(4, 3);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) left.at(i, j) = static_cast<int>(gen() % 9) - 4;
    std::unique_ptr<DenseMatrix> right(randomIntDense(gen, 3, 2));
    DenseMatrix out(4, 2);
    // Filling with NaN shows whether any cell of out is read or kept rather than overwritten.
    out.fill(kNaN);
    left.mult(right.get(), &out);
    EXPECT_EQ(toRowMajor(out), naiveProduct(left, false, *right, false));

    // Generic product into a non-dense C: C is filled with zero first.
    RecordingMatrix out2(4, 2, kNaN);
    left.mult(right.get(), &out2);
    // cells is compared directly with the row-major vector from naiveProduct. The NaN that out2
    // started with must not survive.
    EXPECT_EQ(out2.cells, naiveProduct(left, false, *right, false));
}

// Each value is printed with four decimals and followed by a space, and each row ends with a
// newline. A matrix with no columns still prints one empty line per row, and one with no rows
// prints nothing. 0.12346 rounds to 0.1235.
TEST(MatrixPrintTest, WritesFourDecimalsPerValueAndALinePerRow) {
    struct Case {
        const char* name;
        int rows, cols;
        std::vector<double> rowMajor;
        const char* expected;
    };
    const Case cases[] = {
        {"no columns", 2, 0, {}, "\n\n"},
        {"no rows", 0, 3, {}, ""},
        {"one row", 1, 2, {1.0, 2.0}, "1.0000 2.0000 \n"},
        {"rounding and sign", 2, 2, {-0.5, 0.12346, 1e6, 2.71828}, "-0.5000 0.1235 \n1000000.0000 2.7183 \n"},
    };
    for (const Case& c : cases) {
        DenseMatrix m(c.rows, c.cols);
        for (int i = 0; i < c.rows; i++)
            for (int j = 0; j < c.cols; j++) m.set(i, j, c.rowMajor[i * c.cols + j]);
        // CaptureStdout comes from gtest's internal namespace and redirects stdout until
        // GetCapturedStdout is called.
        testing::internal::CaptureStdout();
        m.print();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.name;
    }
}

}  // namespace
