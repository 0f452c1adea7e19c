// Whole-matrix functions: extremes, normalisation, symmetry, sums, distance.

#include "matrix/matrix.h"
#include "matrix/util.h"
#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using matrixtest::RecordingMatrix;
using matrixtest::toRowMajor;
using matrixtest::Triples;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One symmetric matrix given by its upper-triangle cells; absent cells are
// not stored by the sparse forms and are 0.0 in the dense ones.
struct SymmetricCase {
    // Labels the case in every failure message of the tests that loop over cases.
    const char* name;
    int n;
    // Each inner vector holds {i, j, value}, with the indices stored as doubles and cast to int by
    // FourStorages. Each cell is given once, from the upper triangle; the constructor mirrors it
    // where a storage class needs both triangles.
    std::vector<std::vector<double>> upper;  // {i, j, value}, i <= j
};

// Builds the same symmetric matrix in the four storage classes.
struct FourStorages {
    std::unique_ptr<SymmCompRowMatrix> symm;
    std::unique_ptr<CompRowMatrix> general;
    std::unique_ptr<DenseMatrix> dense;
    std::unique_ptr<PairwiseMatrix> packed;

    // u feeds the symmetric sparse form, which stores only the upper triangle. both feeds the
    // general sparse form with each off-diagonal cell mirrored; a diagonal cell is pushed once so
    // it is not stored twice. The dense form gets both (i, j) and (j, i), and the packed form one
    // set per cell.
    FourStorages(int n, const std::vector<std::vector<double>>& upper) {
        Triples u, both;
        dense.reset(new DenseMatrix(n, n));
        packed.reset(new PairwiseMatrix(n));
        for (const auto& c : upper) {
            int i = static_cast<int>(c[0]), j = static_cast<int>(c[1]);
            u.push(i, j, c[2]);
            both.push(i, j, c[2]);
            if (i != j) both.push(j, i, c[2]);
            dense->set(i, j, c[2]);
            dense->set(j, i, c[2]);
            packed->set(i, j, c[2]);
        }
        // The sparse forms are built only after the loop, once u and both hold every cell and
        // their data pointers no longer move.
        symm.reset(new SymmCompRowMatrix(n, n, u.size(), u.r(), u.c(), u.v()));
        general.reset(new CompRowMatrix(n, n, both.size(), both.r(), both.c(), both.v()));
    }
};

// Tests below pick cases by position: 0 in WorkedValues and AbsentSparseCellsCountAsZero, 1 in
// WorkedValues, 2 in ColumnAndRowSums. Reordering the list changes what they check.
const SymmetricCase kSymmetricCases[] = {
    {"2x2 absent diagonal", 2, {{0, 0, 2.0}, {0, 1, -1.0}}},
    {"2x2 zero-one example", 2, {{0, 0, 0.5}, {0, 1, -1.0}}},
    {"3x3 full", 3, {{0, 0, 1.0}, {0, 1, -2.0}, {0, 2, 4.0}, {1, 1, 0.5}, {1, 2, -3.0}, {2, 2, 2.0}}},
    {"4x4 sparse", 4, {{0, 3, -0.75}, {1, 2, 3.5}, {2, 2, -1.25}, {3, 3, 0.25}}},
    {"below minus one", 3, {{0, 1, -3.0}, {1, 2, 3.0}, {2, 2, -5.0}}},
};

// Sparse results are compared with sparse ones and dense with dense, because an absent sparse cell
// keeps 0.0 while the same dense cell is normalized. With case 0 under minmax, cell (1,1) ends as
// 0.0 in symm and general but 1/3 in dense and packed.
TEST(NormalizationTest, SymmetricAndGeneralStorageAgree) {
    typedef void (*Normalizer)(Matrix*);
    struct Named {
        const char* name;
        Normalizer f;
    };
    const Named normalizers[] = {{"minmax", normalizeMinMax}, {"zeroone", normalizeZeroOne}};
    for (const Named& norm : normalizers) {
        for (const SymmetricCase& c : kSymmetricCases) {
            FourStorages s(c.n, c.upper);
            norm.f(s.symm.get());
            norm.f(s.general.get());
            norm.f(s.dense.get());
            norm.f(s.packed.get());
            std::vector<double> fromGeneral = toRowMajor(*s.general);
            EXPECT_EQ(toRowMajor(*s.symm), fromGeneral) << norm.name << ": " << c.name;
            EXPECT_EQ(toRowMajor(*s.packed), toRowMajor(*s.dense)) << norm.name << ": " << c.name;
            EXPECT_TRUE(isSymmetric(s.general.get())) << norm.name << ": " << c.name;
            // Stored cells agree with the dense form; absent cells stay 0.0.
            for (int i = 0; i < c.n; i++) {
                for (int j = 0; j < c.n; j++) {
                    // A negative index marks a cell the symmetric form does not store. Only stored
                    // cells must match the dense result.
                    if (s.symm->getIndex(i, j) >= 0) {
                        EXPECT_EQ(s.symm->get(i, j), s.dense->get(i, j)) << norm.name << ": " << c.name;
                    } else {
                        EXPECT_EQ(s.symm->get(i, j), 0.0) << norm.name << ": " << c.name;
                    }
                }
            }
        }
    }
}

TEST(NormalizationTest, MinMaxEndsInZeroOneOnStoredClasses) {
    for (const SymmetricCase& c : kSymmetricCases) {
        FourStorages s(c.n, c.upper);
        Matrix* all[] = {s.symm.get(), s.general.get(), s.dense.get(), s.packed.get()};
        for (Matrix* m : all) {
            normalizeMinMax(m);
            EXPECT_EQ(matrixMin(m), 0.0) << c.name;
            EXPECT_EQ(matrixMax(m), 1.0) << c.name;
        }
    }
}

// In case 0 the cells are 2.0 at (0,0) and -1.0 off the diagonal, with (1,1) absent. Min -1 and
// max 2 give a range of 3, so 2→1 and -1→0, and a dense 0.0 at (1,1) goes to (0+1)/3 = 1/3.
// Zero-one maps x to (x+1)/2 (0.5→0.75, -1→0, dense 0→0.5). The sparse forms leave the absent cell
// at 0.0 under both normalizations.
TEST(NormalizationTest, WorkedValues) {
    struct Case {
        const char* name;
        bool minMax;
        int which;  // 0 symm, 1 general, 2 dense, 3 packed
        int caseIndex;
        std::vector<double> expected;  // row-major
    };
    const Case cases[] = {
        {"symm minmax", true, 0, 0, {1.0, 0.0, 0.0, 0.0}},
        {"general minmax", true, 1, 0, {1.0, 0.0, 0.0, 0.0}},
        {"dense minmax", true, 2, 0, {1.0, 0.0, 0.0, 1.0 / 3.0}},
        {"packed minmax", true, 3, 0, {1.0, 0.0, 0.0, 1.0 / 3.0}},
        {"symm zeroone", false, 0, 1, {0.75, 0.0, 0.0, 0.0}},
        {"general zeroone", false, 1, 1, {0.75, 0.0, 0.0, 0.0}},
        {"dense zeroone", false, 2, 1, {0.75, 0.0, 0.0, 0.5}},
        {"packed zeroone", false, 3, 1, {0.75, 0.0, 0.0, 0.5}},
    };
    for (const Case& c : cases) {
        FourStorages s(2, kSymmetricCases[c.caseIndex].upper);
        Matrix* all[] = {s.symm.get(), s.general.get(), s.dense.get(), s.packed.get()};
        Matrix* m = all[c.which];
        if (c.minMax) {
            // The minimum is checked first so that the expected rows can be traced from a known
            // base of -1.
            EXPECT_EQ(matrixMin(m), -1.0) << c.name;
            normalizeMinMax(m);
        } else {
            normalizeZeroOne(m);
        }
        EXPECT_EQ(toRowMajor(*m), c.expected) << c.name;
    }
}

// The values follow (x+1)/2 with no clamping: -3→-1, 3→2, 0→0.5. Results outside [0, 1] are kept.
TEST(NormalizationTest, ZeroOneIsNotClamped) {
    DenseMatrix m(1, 3);
    m.set(0, 0, -3.0);
    m.set(0, 1, 3.0);
    m.set(0, 2, 0.0);
    normalizeZeroOne(&m);
    EXPECT_EQ(toRowMajor(m), (std::vector<double>{-1.0, 2.0, 0.5}));
}

// The minimum is -2 and the maximum 10, so the range is 12. The first cell, 1.0, must become 3/12
// = 0.25. If the extremes were re-read during the pass, cells already rewritten would shift them
// for the cells after.
TEST(NormalizationTest, MinMaxUsesTheExtremesTakenBeforeThePass) {
    // Row-order pass over a general matrix whose extremes come late: every
    // cell uses the same min and range.
    DenseMatrix m(2, 3);
    const double v[] = {1.0, 2.0, 3.0, 4.0, -2.0, 10.0};  // row-major
    for (int p = 0; p < 6; p++) m.set(p / 3, p % 3, v[p]);
    normalizeMinMax(&m);
    for (int p = 0; p < 6; p++) EXPECT_EQ(m.get(p / 3, p % 3), (v[p] - -2.0) / 12.0);
}

// With every value equal there is no range to divide by: every stored value,
// the lowest, goes to 0.0 (+0.0, also from -0.0), in every storage class.
TEST(NormalizationTest, MinMaxOfEqualValuesGivesZeros) {
    // The first three cases store every cell, so no absent 0.0 adds a second value. In the last
    // case the absent cells read 0.0 and the stored ones -0.0, and these compare equal, so there
    // is still no range. The signbit check then requires +0.0 out.
    const SymmetricCase cases[] = {
        {"all -5", 3, {{0, 0, -5.0}, {0, 1, -5.0}, {0, 2, -5.0}, {1, 1, -5.0}, {1, 2, -5.0}, {2, 2, -5.0}}},
        {"all -1e200",
         3,
         {{0, 0, -1e200}, {0, 1, -1e200}, {0, 2, -1e200}, {1, 1, -1e200}, {1, 2, -1e200}, {2, 2, -1e200}}},
        {"all 0.5", 2, {{0, 0, 0.5}, {0, 1, 0.5}, {1, 1, 0.5}}},
        // Absent cells read 0.0, so only stored zeros leave no range.
        {"stored negative zeros", 3, {{0, 1, -0.0}, {2, 2, -0.0}}},
    };
    for (const SymmetricCase& c : cases) {
        FourStorages s(c.n, c.upper);
        Matrix* all[] = {s.symm.get(), s.general.get(), s.dense.get(), s.packed.get()};
        const char* classes[] = {"symm", "general", "dense", "packed"};
        for (int k = 0; k < 4; k++) {
            normalizeMinMax(all[k]);
            for (double x : toRowMajor(*all[k])) {
                EXPECT_EQ(x, 0.0) << c.name << ", " << classes[k];
                EXPECT_FALSE(std::signbit(x)) << c.name << ", " << classes[k];
            }
        }
    }
}

// An empty log means neither normalization made any get, set or fill. The extremes of a matrix
// without elements are expected to be 0.0.
TEST(NormalizationTest, NothingChangesWithoutElements) {
    const int shapes[][2] = {{0, 0}, {0, 3}, {3, 0}};
    for (const auto& sh : shapes) {
        RecordingMatrix m(sh[0], sh[1]);
        EXPECT_EQ(matrixMin(&m), 0.0);
        EXPECT_EQ(matrixMax(&m), 0.0);
        normalizeMinMax(&m);
        normalizeZeroOne(&m);
        EXPECT_TRUE(m.log.empty()) << sh[0] << "x" << sh[1];
    }
}

TEST(ExtremesTest, MinAndMax) {
    struct Case {
        const char* name;
        int rows, cols;
        std::vector<double> rowMajor;
        double min, max;
        bool nanResult;
    };
    // The NaN rows expect later NaNs to be passed over, while a NaN in the first row-major cell
    // becomes the result of both min and max. A running extreme seeded from the first cell and
    // updated by ordered comparisons, which are false against NaN, behaves this way.
    const Case cases[] = {
        {"plain", 2, 2, {3.0, -1.0, 7.0, 0.5}, -1.0, 7.0, false},
        {"one element", 1, 1, {-4.0}, -4.0, -4.0, false},
        {"nan elsewhere is never taken", 2, 2, {1.0, kNaN, -2.0, kNaN}, -2.0, 1.0, false},
        {"nan first stays", 2, 2, {kNaN, 1.0, -2.0, 3.0}, 0.0, 0.0, true},
        {"infinities", 1, 3, {0.0, -INFINITY, INFINITY}, -INFINITY, INFINITY, false},
    };
    for (const Case& c : cases) {
        DenseMatrix m(c.rows, c.cols);
        for (int p = 0; p < c.rows * c.cols; p++) m.set(p / c.cols, p % c.cols, c.rowMajor[p]);
        if (c.nanResult) {
            EXPECT_TRUE(std::isnan(matrixMin(&m))) << c.name;
            EXPECT_TRUE(std::isnan(matrixMax(&m))) << c.name;
        } else {
            EXPECT_EQ(matrixMin(&m), c.min) << c.name;
            EXPECT_EQ(matrixMax(&m), c.max) << c.name;
        }
    }
}

// The absent cells (1,0) and (1,1) count as 0.0, so the minimum of all-positive stored values is
// 0.0. In case 0 the stored -1.0 is below that.
TEST(ExtremesTest, AbsentSparseCellsCountAsZero) {
    Triples t;
    t.push(0, 0, 2.0);
    t.push(0, 1, 3.0);
    CompRowMatrix positive(2, 2, t.size(), t.r(), t.c(), t.v());
    EXPECT_EQ(matrixMin(&positive), 0.0);
    EXPECT_EQ(matrixMax(&positive), 3.0);

    FourStorages s(2, kSymmetricCases[0].upper);
    EXPECT_EQ(matrixMin(s.symm.get()), -1.0);
    EXPECT_EQ(matrixMax(s.symm.get()), 2.0);
}

TEST(SymmetryTest, ExactComparisonOffTheDiagonal) {
    struct Case {
        const char* name;
        int rows, cols;
        std::vector<double> rowMajor;
        bool expected;
    };
    // Only off-diagonal pairs are compared, with ==. A NaN on the diagonal passes, a NaN pair off
    // it fails because NaN != NaN, and -0.0 equals 0.0. A 1x1 or 0x0 matrix has no pair and counts
    // as symmetric.
    const Case cases[] = {
        {"not square", 2, 3, {0, 0, 0, 0, 0, 0}, false},
        {"empty", 0, 0, {}, true},
        {"one element", 1, 1, {kNaN}, true},
        {"symmetric", 3, 3, {1, 2, 3, 2, 5, 6, 3, 6, 9}, true},
        {"last pair differs", 3, 3, {1, 2, 3, 2, 5, 6, 3, 6.0000001, 9}, false},
        {"nan on diagonal", 2, 2, {kNaN, 1, 1, kNaN}, true},
        {"nan off diagonal", 2, 2, {0, kNaN, kNaN, 0}, false},
        {"signed zeros", 2, 2, {0, -0.0, 0.0, 0}, true},
    };
    for (const Case& c : cases) {
        DenseMatrix m(c.rows, c.cols);
        for (int p = 0; p < c.rows * c.cols; p++) m.set(p / c.cols, p % c.cols, c.rowMajor[p]);
        EXPECT_EQ(isSymmetric(&m), c.expected) << c.name;
    }
}

// The symmetric form stores (0,1) once and both triangles read it. Once it holds NaN, comparing it
// with itself fails, while the NaN at (1,1) is never compared.
TEST(SymmetryTest, SharedCellClasses) {
    Triples t;
    t.push(0, 1, 1.0);
    t.push(1, 1, kNaN);
    SymmCompRowMatrix symm(2, 2, t.size(), t.r(), t.c(), t.v());
    EXPECT_TRUE(isSymmetric(&symm));
    symm.set(0, 1, kNaN);
    EXPECT_FALSE(isSymmetric(&symm));

    // General storage with one triangle absent is not symmetric.
    Triples g;
    g.push(0, 1, 1.0);
    CompRowMatrix general(2, 2, g.size(), g.r(), g.c(), g.v());
    // (1,0) is absent and reads 0.0, which differs from the 1.0 stored at (0,1).
    EXPECT_FALSE(isSymmetric(&general));
}

TEST(SumsTest, ColumnAndRowSums) {
    // Partition matrix of 5 objects into 3 clusters.
    DenseMatrix part(5, 3);
    // Object i has a 1.0 in column labels[i]. Label 2 occurs three times and labels 0 and 1 once
    // each, so the column sums are {1, 1, 3} and every row sums to 1.
    const int labels[] = {2, 0, 2, 2, 1};
    for (int i = 0; i < 5; i++) part.set(i, labels[i], 1.0);
    // -1 and 7 are pre-filled so that an output slot left unwritten would fail. With no rows,
    // every column sum must be overwritten with 0.0.
    double col[3] = {-1, -1, -1};
    columnSums(&part, col);
    EXPECT_EQ(std::vector<double>(col, col + 3), (std::vector<double>{1.0, 1.0, 3.0}));
    double row[5];
    rowSums(&part, row);
    EXPECT_EQ(std::vector<double>(row, row + 5), std::vector<double>(5, 1.0));

    DenseMatrix noRows(0, 4);
    double zeros[4] = {7, 7, 7, 7};
    columnSums(&noRows, zeros);
    EXPECT_EQ(std::vector<double>(zeros, zeros + 4), std::vector<double>(4, 0.0));

    // Sums read the full grid: a symmetric sparse matrix sums both triangles.
    FourStorages s(3, kSymmetricCases[2].upper);
    double a[3], b[3];
    columnSums(s.symm.get(), a);
    rowSums(s.dense.get(), b);
    EXPECT_EQ(std::vector<double>(a, a + 3), std::vector<double>(b, b + 3));
}

TEST(FrobeniusTest, DistanceOverTheValues) {
    DenseMatrix A(2, 2), B(2, 2);
    A.set(0, 0, 3.0);
    B.set(1, 1, -4.0);
    // A and B differ at two cells, by 3 and by 4, so the distance is sqrt(9 + 16) = 5.
    EXPECT_EQ(diffFrob(&A, &B), 5.0);
    EXPECT_EQ(diffFrob(&A, &A), 0.0);
    DenseMatrix empty(0, 3), empty2(0, 3);
    EXPECT_EQ(diffFrob(&empty, &empty2), 0.0);
}

TEST(FillRandomTest, ValuesLieInUnitInterval) {
    DenseMatrix m(7, 9);
    // Filling with -1.0 first makes any cell that fillRandom leaves unwritten fail the lower
    // bound.
    m.fill(-1.0);
    fillRandom(&m);
    EXPECT_TRUE(uniformInitialized);
    for (size_t p = 0; p < m.size(); p++) {
        EXPECT_GE(m.data[p], 0.0);
        EXPECT_LT(m.data[p], 1.0);
    }
}

}  // namespace

namespace {

struct FiniteCase {
    const char* name;
    int n;
    std::vector<std::vector<double>> upper;
    // The allFinite answer expected in all four storage classes.
    bool finite;
};

// allFinite on the same matrix in every storage class: a NaN or an infinity
// anywhere, diagonal or not, makes it false; absent cells read 0.0.
TEST(AllFinite, SameAnswerInEveryStorage) {
    const double inf = std::numeric_limits<double>::infinity();
    const FiniteCase cases[] = {
        {"empty", 0, {}, true},
        {"no stored cell", 3, {}, true},
        {"finite with extremes", 3, {{0, 0, 1e308}, {0, 2, -1e308}, {1, 1, 4.9e-324}, {2, 2, -0.0}}, true},
        {"NaN off the diagonal", 3, {{0, 0, 1.0}, {1, 2, kNaN}}, false},
        {"NaN on the diagonal", 3, {{2, 2, kNaN}}, false},
        {"plus infinity", 2, {{0, 1, inf}}, false},
        {"minus infinity last", 4, {{0, 0, 0.5}, {1, 3, 0.25}, {3, 3, -inf}}, false},
    };
    for (const FiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        FourStorages m(c.n, c.upper);
        EXPECT_EQ(allFinite(m.symm.get()), c.finite);
        EXPECT_EQ(allFinite(m.general.get()), c.finite);
        EXPECT_EQ(allFinite(m.dense.get()), c.finite);
        EXPECT_EQ(allFinite(m.packed.get()), c.finite);
    }
}

}  // namespace
