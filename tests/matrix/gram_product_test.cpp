// The product (H * H^T) * H in row blocks against the product through the
// materialised n x n matrix: the same bits in every element, for factors
// like the ones the symmetric NMF sees, over many shapes and block sizes.
// Both run with the BLAS on one thread, the setting in which the two forms
// are meant to agree.

#include "tests/support/one_blas_thread.h"
#include "matrix/gram_product.h"
#include "matrix/matrix.h"

#include <cblas.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

enum class Factor {
    Partition,  // a 0/1 partition matrix plus 0.01, as the NMF starts
    Rescaled,   // the same after a few multiplicative rescalings
    Uniform,    // positive reals spread over (0, 3)
    Wide,       // positive reals over many orders of magnitude
};

void fillFactor(DenseMatrix* H, Factor kind, std::mt19937& gen) {
    int n = H->rows;
    int k = H->cols;
    std::uniform_int_distribution<int> label(0, k - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 3.0);
    for (int i = 0; i < n; i++) {
        int l = label(gen);
        for (int j = 0; j < k; j++) {
            double v;
            switch (kind) {
                case Factor::Partition:
                case Factor::Rescaled:
                    v = (j == l ? 1.0 : 0.0) + 0.01;
                    break;
                case Factor::Uniform:
                    v = 3.0 * unit(gen) + 1e-3;
                    break;
                default:
                    v = std::exp(normal(gen));
                    break;
            }
            H->data[i + static_cast<std::size_t>(j) * n] = v;
        }
    }
    if (kind == Factor::Rescaled) {
        for (int round = 0; round < 3; round++) {
            for (std::size_t p = 0; p < H->size(); p++) {
                H->data[p] = (0.5 * (0.5 + unit(gen)) + 0.5) * H->data[p];
            }
        }
    }
}

// Element p of the two results differs in its bits: the first such p, or -1.
long firstDifference(const DenseMatrix& a, const DenseMatrix& b) {
    for (std::size_t p = 0; p < a.size(); p++) {
        if (std::memcmp(&a.data[p], &b.data[p], sizeof(double)) != 0) {
            return static_cast<long>(p);
        }
    }
    return -1;
}

// Block sizes for an n-row factor: the default, sizes that do and do not
// divide n, sizes below the alignment of the blocks (rounded up by the
// function), one row short of n, n itself and more than n.
std::vector<int> blockSizesFor(int n) {
    std::vector<int> sizes = {0, 1, 5, 16, 32, 48, 100, 256};
    sizes.push_back(gramProductBlockRows(n));
    if (n > 1) sizes.push_back(n - 1);
    sizes.push_back(n);
    sizes.push_back(n + 5);
    return sizes;
}

struct ShapeSet {
    int n;
    std::vector<int> ks;
    std::vector<Factor> factors;
};

void PrintTo(const ShapeSet& set, std::ostream* os) {
    *os << "n=" << set.n << ", " << set.ks.size() << " column counts, " << set.factors.size() << " factor kinds";
}

class GramProductShapes : public testing::TestWithParam<ShapeSet> {};

TEST_P(GramProductShapes, BlockedIsBitIdenticalToMaterialised) {
    OneBlasThread oneThread;
    const ShapeSet& set = GetParam();
    int n = set.n;
    std::mt19937 gen(static_cast<unsigned>(n) * 7919u + 17u);
    for (int k : set.ks) {
        for (Factor kind : set.factors) {
            DenseMatrix H(n, k);
            fillFactor(&H, kind, gen);
            DenseMatrix expected(n, k);
            gramProductFull(&H, &expected);

            DenseMatrix blocked(n, k);
            gramProductBlocked(&H, &blocked);
            long p = firstDifference(blocked, expected);
            ASSERT_EQ(p, -1) << "default blocks, n=" << n << " k=" << k << " factor " << static_cast<int>(kind)
                             << " element " << p;

            for (int rows : blockSizesFor(n)) {
                std::vector<double> work(gramProductWorkSize(n, rows));
                DenseMatrix out(n, k);
                out.fill(std::numeric_limits<double>::quiet_NaN());
                gramProductBlocked(&H, &out, rows, work.data());
                p = firstDifference(out, expected);
                ASSERT_EQ(p, -1) << "blockRows=" << rows << ", n=" << n << " k=" << k << " factor "
                                 << static_cast<int>(kind) << " element " << p;
            }
        }
    }
}

const std::vector<int> kAllColumns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::vector<int> kSomeColumns = {1, 5, 8, 10, 12};
const std::vector<Factor> kAllFactors = {Factor::Partition, Factor::Rescaled, Factor::Uniform, Factor::Wide};
const std::vector<Factor> kTwoFactors = {Factor::Rescaled, Factor::Uniform};

INSTANTIATE_TEST_SUITE_P(
    Shapes, GramProductShapes,
    testing::Values(ShapeSet{1, kAllColumns, kAllFactors}, ShapeSet{2, kAllColumns, kAllFactors},
                    ShapeSet{3, kAllColumns, kAllFactors}, ShapeSet{7, kAllColumns, kAllFactors},
                    ShapeSet{8, kAllColumns, kAllFactors}, ShapeSet{63, kAllColumns, kAllFactors},
                    ShapeSet{64, kAllColumns, kAllFactors}, ShapeSet{65, kAllColumns, kAllFactors},
                    ShapeSet{127, kAllColumns, kAllFactors}, ShapeSet{500, kAllColumns, kTwoFactors},
                    ShapeSet{1000, kSomeColumns, kTwoFactors}, ShapeSet{2049, {1, 7, 12}, {Factor::Rescaled}},
                    ShapeSet{3000, {6, 10}, {Factor::Rescaled}}),
    [](const testing::TestParamInfo<ShapeSet>& info) { return "n" + std::to_string(info.param.n); });

TEST(GramProductTest, WorkedValues) {
    OneBlasThread oneThread;
    struct Case {
        const char* name;
        int n, k;
        std::vector<double> H;         // column-major
        std::vector<double> expected;  // column-major
    };
    const Case cases[] = {
        // H = (1, 2)^T: H H^T = [[1, 2], [2, 4]], times H gives (5, 10)^T.
        {"column", 2, 1, {1.0, 2.0}, {5.0, 10.0}},
        // A single row h: (h h^T) h = |h|^2 h.
        {"row", 1, 3, {1.0, 2.0, 2.0}, {9.0, 18.0, 18.0}},
        // H = [[1, 0], [0, 2], [1, 1]]: H H^T = [[1, 0, 1], [0, 4, 2], [1, 2, 2]],
        // times H = [[2, 1], [2, 10], [3, 6]].
        {"three by two", 3, 2, {1.0, 0.0, 1.0, 0.0, 2.0, 1.0}, {2.0, 2.0, 3.0, 1.0, 10.0, 6.0}},
    };
    for (const Case& c : cases) {
        DenseMatrix H(c.n, c.k);
        for (std::size_t p = 0; p < c.H.size(); p++) H.data[p] = c.H[p];
        DenseMatrix full(c.n, c.k), blocked(c.n, c.k);
        gramProductFull(&H, &full);
        gramProductBlocked(&H, &blocked);
        EXPECT_EQ(std::vector<double>(full.data, full.data + full.size()), c.expected) << c.name;
        EXPECT_EQ(std::vector<double>(blocked.data, blocked.data + blocked.size()), c.expected) << c.name;
    }
}

TEST(GramProductTest, WorkSpaceIsReusedWithoutCarryingAnythingOver) {
    // One work space serves factors of different sizes, and the result's
    // former content (NaN here) is replaced in every element.
    OneBlasThread oneThread;
    std::mt19937 gen(5);
    const int n = 300;
    const int rows = 48;
    std::vector<double> work(gramProductWorkSize(n, rows), std::numeric_limits<double>::quiet_NaN());
    struct Use {
        int n, k;
    };
    const Use uses[] = {{300, 7}, {100, 3}, {300, 12}, {290, 1}};
    for (const Use& u : uses) {
        ASSERT_LE(gramProductWorkSize(u.n, rows), work.size());
        DenseMatrix H(u.n, u.k);
        fillFactor(&H, Factor::Uniform, gen);
        DenseMatrix expected(u.n, u.k), out(u.n, u.k);
        gramProductFull(&H, &expected);
        out.fill(std::numeric_limits<double>::quiet_NaN());
        gramProductBlocked(&H, &out, rows, work.data());
        EXPECT_EQ(firstDifference(out, expected), -1) << u.n << "x" << u.k;
    }
}

}  // namespace
