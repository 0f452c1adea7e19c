// The whole-matrix functions on the sparse row matrices walk the stored
// cells; each must give exactly, bit for bit, what the element-by-element
// pass over the full grid gives on the same matrix.

#include "matrix/matrix.h"
#include "matrix/whole_matrix.h"
#include "matrix_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using matrixtest::Triples;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

std::string bitsText(double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    std::ostringstream out;
    out << x << " (0x" << std::hex << u << ")";
    return out.str();
}

// A sparse matrix given by its shape, class and coordinate triples; it can
// be built any number of times, so the two versions of a normaliser each get
// their own identical copy.
struct SparseCase {
    std::string name;
    int rows = 0;
    int cols = 0;
    bool symmetricStorage = false;
    Triples t;

    std::unique_ptr<CompRowMatrix> build() {
        if (symmetricStorage) {
            return std::unique_ptr<CompRowMatrix>(new SymmCompRowMatrix(rows, cols, t.size(), t.r(), t.c(), t.v()));
        }
        return std::unique_ptr<CompRowMatrix>(new CompRowMatrix(rows, cols, t.size(), t.r(), t.c(), t.v()));
    }
};

// How the values of a random matrix are drawn.
enum class Values {
    Reals,       // uniform in [-1, 1]
    Ties,        // a few values, signed zeros among them, many ties
    TiesAndNaN,  // the same with NaNs and infinities
    Positive,    // only positive values, so absent cells hold the minimum
    Negative,    // only negative values, so absent cells hold the maximum
};

double drawValue(std::mt19937& gen, Values kind) {
    static const double ties[] = {1.0, -1.0, 0.0, -0.0, 0.5, -0.5, 2.0, 0.0, -0.0};
    static const double wild[] = {1.0, -1.0, 0.0, -0.0, kNaN, kInf, -kInf, 0.5, -kNaN};
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 8);
    switch (kind) {
        case Values::Reals:
            return unit(gen);
        case Values::Ties:
            return ties[pick(gen)];
        case Values::TiesAndNaN:
            return wild[pick(gen)];
        case Values::Positive:
            return 0.25 + std::fabs(unit(gen));
        case Values::Negative:
            return -0.25 - std::fabs(unit(gen));
    }
    return 0.0;
}

// Random matrices of both classes: shapes from 0x0 up, square and not,
// densities from empty to full (explicit stored zeros and -0.0 included),
// empty rows, NaN at (0, 0), and, for general storage, matrices built
// symmetric and then possibly broken in one cell or one triangle.
std::vector<SparseCase> randomCases(unsigned seed, int count, int maxSize) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> sizeDist(0, maxSize);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Values kinds[] = {Values::Reals, Values::Ties, Values::TiesAndNaN, Values::Positive, Values::Negative};
    const double densities[] = {0.0, 0.1, 0.3, 0.7, 1.0};
    std::vector<SparseCase> cases;
    for (int c = 0; c < count; c++) {
        SparseCase sc;
        Values kind = kinds[c % 5];
        double density = densities[(c / 5) % 5];
        sc.symmetricStorage = (c / 25) % 2 == 1;
        bool mirrored = !sc.symmetricStorage && (c / 50) % 2 == 1;
        sc.rows = sizeDist(gen);
        sc.cols = (c % 7 == 0) ? sizeDist(gen) : sc.rows;
        if (mirrored) sc.cols = sc.rows;
        bool nanFirst = c % 11 == 3;
        bool emptyRow = c % 3 == 1 && sc.rows > 1;
        int skipped = emptyRow ? static_cast<int>(gen() % static_cast<unsigned>(sc.rows)) : -1;
        for (int i = 0; i < sc.rows; i++) {
            if (i == skipped) continue;
            int first = sc.symmetricStorage || mirrored ? i : 0;
            for (int j = first; j < sc.cols; j++) {
                if (!(unit(gen) < density)) continue;
                double v = drawValue(gen, kind);
                sc.t.push(i, j, v);
                if (mirrored && j != i && j != skipped) {
                    // Mostly the same value in the mirror cell; sometimes the
                    // mirror is left out, given another value or a NaN.
                    double roll = unit(gen);
                    if (roll < 0.85) {
                        sc.t.push(j, i, v);
                    } else if (roll < 0.92) {
                        // absent mirror: equal only when v is a zero
                    } else if (roll < 0.97) {
                        sc.t.push(j, i, drawValue(gen, kind));
                    } else {
                        sc.t.push(j, i, kNaN);
                    }
                }
            }
        }
        if (nanFirst && sc.rows > 0 && sc.cols > 0 && skipped != 0) {
            sc.t.push(0, 0, kNaN);  // a pair given twice keeps its last value
        }
        std::ostringstream name;
        name << "seed " << seed << " case " << c << " " << sc.rows << "x" << sc.cols
             << (sc.symmetricStorage ? " symmetric storage"
                 : mirrored          ? " general mirrored"
                                     : " general");
        sc.name = name.str();
        cases.push_back(sc);
    }
    return cases;
}

// Hand-made matrices for the cases that decide between equal values and
// NaN: which zero is the first in row order, absent against stored zeros,
// NaN at the start, symmetry with absent and stored zeros.
std::vector<SparseCase> handCases() {
    struct Cell {
        int i, j;
        double v;
    };
    struct Hand {
        const char* name;
        int rows, cols;
        bool symm;
        std::vector<Cell> cells;
    };
    const Hand hands[] = {
        {"0x0 general", 0, 0, false, {}},
        {"0x0 symmetric", 0, 0, true, {}},
        {"0x3 general", 0, 3, false, {}},
        {"3x0 general", 3, 0, false, {}},
        {"1x1 absent", 1, 1, false, {}},
        {"1x1 stored -0.0", 1, 1, false, {{0, 0, -0.0}}},
        {"1x1 symmetric NaN", 1, 1, true, {{0, 0, kNaN}}},
        {"-0.0 stored before an absent cell", 2, 2, false, {{0, 0, 1.0}, {0, 1, -0.0}}},
        {"absent cell before a stored -0.0", 2, 2, false, {{0, 0, 1.0}, {1, 0, -0.0}}},
        {"full, -0.0 then 0.0", 2, 2, false, {{0, 0, 3.0}, {0, 1, -0.0}, {1, 0, 0.0}, {1, 1, 2.0}}},
        {"full, 0.0 then -0.0", 2, 2, false, {{0, 0, 3.0}, {0, 1, 0.0}, {1, 0, -0.0}, {1, 1, 2.0}}},
        {"full, -0.0 at the start", 2, 2, false, {{0, 0, -0.0}, {0, 1, 0.0}, {1, 0, 1.0}, {1, 1, -1.0}}},
        {"symmetric -0.0 reached first at its mirror",
         3,
         3,
         true,
         {{0, 0, 1.0}, {0, 1, 1.0}, {0, 2, 1.0}, {1, 1, 1.0}, {1, 2, 2.0}, {2, 2, -0.0}}},
        {"symmetric full, mirror of -0.0 comes before 0.0", 2, 2, true, {{0, 0, 5.0}, {0, 1, -0.0}, {1, 1, 0.0}}},
        {"NaN at (0, 0) with smaller values later", 2, 2, false, {{0, 0, kNaN}, {1, 1, -5.0}, {0, 1, 5.0}}},
        {"NaN elsewhere is never taken", 2, 2, false, {{0, 0, 1.0}, {0, 1, kNaN}, {1, 0, 2.0}, {1, 1, 3.0}}},
        {"all positive and full",
         2,
         3,
         false,
         {{0, 0, 4.0}, {0, 1, 1.0}, {0, 2, 2.0}, {1, 0, 1.0}, {1, 1, 9.0}, {1, 2, 1.0}}},
        {"infinities", 2, 2, false, {{0, 0, -kInf}, {1, 1, kInf}}},
        {"stored zero against absent mirror is symmetric", 2, 2, false, {{0, 1, 0.0}}},
        {"stored -0.0 against stored 0.0 is symmetric", 2, 2, false, {{0, 1, -0.0}, {1, 0, 0.0}}},
        {"one triangle only is not symmetric", 3, 3, false, {{0, 2, 1.0}, {1, 1, 4.0}}},
        {"NaN on the diagonal only", 2, 2, false, {{0, 0, kNaN}, {0, 1, 1.0}, {1, 0, 1.0}}},
        {"NaN off the diagonal in both cells", 2, 2, false, {{0, 1, kNaN}, {1, 0, kNaN}}},
        {"symmetric NaN off the diagonal", 3, 3, true, {{0, 0, 1.0}, {1, 2, kNaN}}},
        {"symmetric NaN on the diagonal", 3, 3, true, {{1, 1, kNaN}, {0, 2, 1.0}}},
        {"not square", 2, 3, false, {{0, 0, 1.0}, {1, 1, 1.0}}},
        {"not square, symmetric storage wider", 2, 4, true, {{0, 1, -2.0}, {0, 3, 1.0}, {1, 2, 5.0}, {1, 1, 0.5}}},
        {"all stored cells equal", 2, 2, false, {{0, 0, 0.5}, {0, 1, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}}},
        {"all absent", 3, 3, true, {}},
    };
    std::vector<SparseCase> cases;
    for (const Hand& h : hands) {
        SparseCase sc;
        sc.name = h.name;
        sc.rows = h.rows;
        sc.cols = h.cols;
        sc.symmetricStorage = h.symm;
        for (const Cell& c : h.cells) sc.t.push(c.i, c.j, c.v);
        cases.push_back(sc);
    }
    return cases;
}

// The stored values of two matrices built from the same triples, bit for
// bit, and the full grids read through get.
void expectSameCells(const CompRowMatrix& fast, const CompRowMatrix& generic, const std::string& what) {
    ASSERT_EQ(fast.nnz, generic.nnz) << what;
    for (int p = 0; p < fast.nnz; p++) {
        EXPECT_TRUE(sameBits(fast.values[p], generic.values[p]))
            << what << ": stored cell " << p << " is " << bitsText(fast.values[p]) << ", expected "
            << bitsText(generic.values[p]);
    }
    for (int i = 0; i < fast.rows; i++) {
        for (int j = 0; j < fast.cols; j++) {
            EXPECT_TRUE(sameBits(fast.get(i, j), generic.get(i, j))) << what << ": (" << i << ", " << j << ")";
        }
    }
}

// Every stored-cell function against its element-by-element twin on one
// matrix. The extremes need at least one element; the others take any shape.
void checkAgainstGeneric(SparseCase& sc) {
    std::unique_ptr<CompRowMatrix> m = sc.build();
    const std::string& name = sc.name;
    bool hasElements = sc.rows > 0 && sc.cols > 0;

    EXPECT_EQ(m->nonzeros(), nonzerosGeneric(m.get())) << name;
    EXPECT_EQ(isSymmetric(m.get()), isSymmetricGeneric(m.get())) << name;
    if (hasElements) {
        double fastMin = matrixMin(m.get()), genericMin = matrixMinGeneric(m.get());
        double fastMax = matrixMax(m.get()), genericMax = matrixMaxGeneric(m.get());
        EXPECT_TRUE(sameBits(fastMin, genericMin))
            << name << ": min " << bitsText(fastMin) << ", expected " << bitsText(genericMin);
        EXPECT_TRUE(sameBits(fastMax, genericMax))
            << name << ": max " << bitsText(fastMax) << ", expected " << bitsText(genericMax);
    }

    typedef void (*Normalizer)(Matrix*);
    struct Pair {
        const char* what;
        Normalizer fast;
        Normalizer generic;
    };
    const Pair normalizers[] = {
        {"zero-one", normalizeZeroOne, normalizeZeroOneGeneric},
        {"min-max", normalizeMinMax, normalizeMinMaxGeneric},
    };
    for (const Pair& n : normalizers) {
        std::unique_ptr<CompRowMatrix> a = sc.build();
        std::unique_ptr<CompRowMatrix> b = sc.build();
        n.fast(a.get());
        n.generic(b.get());
        expectSameCells(*a, *b, name + ", " + n.what);
        // The functions of the normalised matrix agree as well.
        EXPECT_EQ(a->nonzeros(), nonzerosGeneric(b.get())) << name << ", " << n.what;
        if (hasElements) {
            EXPECT_TRUE(sameBits(matrixMin(a.get()), matrixMinGeneric(b.get()))) << name << ", " << n.what;
            EXPECT_TRUE(sameBits(matrixMax(a.get()), matrixMaxGeneric(b.get()))) << name << ", " << n.what;
        }
    }
}

TEST(StoredCellFunctionsTest, HandMadeMatricesMatchTheGridPass) {
    for (SparseCase& sc : handCases()) {
        SCOPED_TRACE(sc.name);
        checkAgainstGeneric(sc);
    }
}

TEST(StoredCellFunctionsTest, RandomMatricesMatchTheGridPass) {
    struct Batch {
        unsigned seed;
        int count;
        int maxSize;
    };
    const Batch batches[] = {{1, 1000, 4}, {2, 1000, 9}, {3, 300, 40}};
    // The batches must actually meet what they are meant to compare:
    // symmetric and non-symmetric general matrices, -0.0 and NaN extremes,
    // and matrices without absent cells.
    int symmetricGeneral = 0, asymmetricGeneral = 0, negativeZeroMin = 0, nanMin = 0, fullPattern = 0;
    for (const Batch& b : batches) {
        for (SparseCase& sc : randomCases(b.seed, b.count, b.maxSize)) {
            checkAgainstGeneric(sc);
            if (testing::Test::HasFailure()) return;  // one report is enough
            if (sc.rows == 0 || sc.cols == 0) continue;
            std::unique_ptr<CompRowMatrix> m = sc.build();
            if (!sc.symmetricStorage && sc.rows == sc.cols && sc.rows > 1) {
                (isSymmetricGeneric(m.get()) ? symmetricGeneral : asymmetricGeneral)++;
            }
            double lo = matrixMinGeneric(m.get());
            if (std::isnan(lo)) nanMin++;
            if (lo == 0.0 && std::signbit(lo)) negativeZeroMin++;
            if (!sc.symmetricStorage && static_cast<long>(m->nnz) == static_cast<long>(sc.rows) * sc.cols) {
                fullPattern++;
            }
        }
    }
    EXPECT_GT(symmetricGeneral, 20);
    EXPECT_GT(asymmetricGeneral, 20);
    EXPECT_GT(negativeZeroMin, 5);
    EXPECT_GT(nanMin, 5);
    EXPECT_GT(fullPattern, 20);
}

TEST(StoredCellFunctionsTest, OnlyTheExactSparseClassesTakeTheStoredCellPass) {
    // A class derived from CompRowMatrix may answer get its own way; it is
    // measured through get like any other class.
    class Doubled : public CompRowMatrix {
    public:
        Doubled(int n, Triples& t) : CompRowMatrix(n, n, t.size(), t.r(), t.c(), t.v()) {}
        double get(int i, int j) const override { return 2.0 * CompRowMatrix::get(i, j) - 1.0; }
    };
    Triples t;
    t.push(0, 1, 3.0);
    Doubled d(2, t);
    bool shared = true;
    EXPECT_EQ(storedCellMatrix(&d, &shared), nullptr);
    EXPECT_EQ(matrixMax(&d), 5.0);
    EXPECT_EQ(matrixMin(&d), -1.0);
    EXPECT_EQ(d.nonzeros(), 4);
    EXPECT_FALSE(isSymmetric(&d));

    Triples u;
    u.push(0, 1, 3.0);
    CompRowMatrix general(2, 2, u.size(), u.r(), u.c(), u.v());
    SymmCompRowMatrix symm(2, 2, u.size(), u.r(), u.c(), u.v());
    DenseMatrix dense(2, 2);
    EXPECT_EQ(storedCellMatrix(&general, &shared), &general);
    EXPECT_FALSE(shared);
    EXPECT_EQ(storedCellMatrix(&symm, &shared), &symm);
    EXPECT_TRUE(shared);
    EXPECT_EQ(storedCellMatrix(&dense, &shared), nullptr);
}

}  // namespace
