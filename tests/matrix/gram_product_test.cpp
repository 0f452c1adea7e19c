// The product (H * H^T) * H: the plain loops on hand-checked cases, and every
// kernel of the fast form against them bit for bit, over shapes that do and
// do not fill whole vectors, blocks and tiles, and over values that make
// rounding, signed zeros, infinities and NaN matter. Then the tiles: any
// order, several threads and repeated loads give the same bits, and every
// tile writes exactly its own rows.

#include "matrix/gram_product.h"
#include "matrix/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const GramKernel kAllKernels[] = {GramKernel::Avx512, GramKernel::Avx2, GramKernel::Portable};

const char* kernelName(GramKernel kernel) {
    switch (kernel) {
        case GramKernel::Avx512:
            return "avx512";
        case GramKernel::Avx2:
            return "avx2";
        default:
            return "portable";
    }
}

std::vector<GramKernel> supportedKernels() {
    std::vector<GramKernel> kernels;
    for (GramKernel kernel : kAllKernels) {
        if (gramKernelSupported(kernel)) kernels.push_back(kernel);
    }
    return kernels;
}

enum class Values {
    Partition,    // a 0/1 partition matrix plus 0.01, as the NMF starts
    Magnitudes,   // positive reals, some far from 1 (overflow, subnormals)
    SignedZeros,  // mostly +0.0 and -0.0, the rest small signed values
    Infinities,   // the same with a few +Inf and -Inf
    NotANumber,   // the same with one NaN
};

const char* valuesName(Values kind) {
    switch (kind) {
        case Values::Partition:
            return "partition";
        case Values::Magnitudes:
            return "magnitudes";
        case Values::SignedZeros:
            return "signed zeros";
        case Values::Infinities:
            return "infinities";
        default:
            return "NaN";
    }
}

const std::vector<Values> kAllValues = {Values::Partition, Values::Magnitudes, Values::SignedZeros, Values::Infinities,
                                        Values::NotANumber};

void fillFactor(DenseMatrix* H, Values kind, std::mt19937& gen) {
    int n = H->rows;
    int k = H->cols;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> label(0, k > 0 ? k - 1 : 0);
    std::uniform_int_distribution<int> wideExponent(-300, 300);
    std::uniform_int_distribution<int> narrowExponent(-20, 20);
    const double smallValues[] = {0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 0.5, -3.0};
    std::uniform_int_distribution<int> smallIndex(0, 9);
    for (int i = 0; i < n; i++) {
        int l = label(gen);
        for (int j = 0; j < k; j++) {
            double v;
            switch (kind) {
                case Values::Partition:
                    v = (j == l ? 1.0 : 0.0) + 0.01;
                    break;
                case Values::Magnitudes:
                    v = std::ldexp(1.0 + unit(gen), unit(gen) < 0.1 ? wideExponent(gen) : narrowExponent(gen));
                    break;
                default:
                    v = smallValues[smallIndex(gen)];
                    break;
            }
            H->set(i, j, v);
        }
    }
    if (H->size() == 0) return;
    std::uniform_int_distribution<std::size_t> position(0, H->size() - 1);
    if (kind == Values::Infinities) {
        const double inf = std::numeric_limits<double>::infinity();
        H->data[position(gen)] = inf;
        H->data[position(gen)] = -inf;
    } else if (kind == Values::NotANumber) {
        H->data[position(gen)] = std::numeric_limits<double>::quiet_NaN();
    }
}

// First element whose bits differ (both NaN counts as equal: the sign and
// payload of a NaN are not part of the result), or -1.
long firstDifference(const DenseMatrix& a, const DenseMatrix& b) {
    for (std::size_t p = 0; p < a.size(); p++) {
        if (std::isnan(a.data[p]) && std::isnan(b.data[p])) continue;
        if (std::memcmp(&a.data[p], &b.data[p], sizeof(double)) != 0) return static_cast<long>(p);
    }
    return -1;
}

std::string describeDifference(const DenseMatrix& got, const DenseMatrix& expected, long p) {
    if (p < 0) return "none";
    char text[160];
    std::snprintf(text, sizeof text, "element %ld (row %ld): got %.17g, expected %.17g", p, p % got.rows, got.data[p],
                  expected.data[p]);
    return text;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(GramProductTest, WorkedValuesOfTheReferenceAndEveryKernel) {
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
        // g = 0.0 + (-0)(-0) = +0, and the sum 0.0 + (+0)(-0) = 0.0 + (-0) is
        // +0: a sum that started from its first term would give -0.
        {"negative zero", 1, 1, {-0.0}, {0.0}},
        // Sums in ascending order, rounded at every step: with H = (1, e, e, e)^T,
        // e = 2^-27, out(0) = 1 + e^2 + e^2 + e^2 stays 1 at every step
        // (from the small end it would be 1 + 2^-52), and each other row is
        // e * 1 + e^3 + e^3 + e^3 = e.
        {"order over j", 4, 1, {1.0, 0x1p-27, 0x1p-27, 0x1p-27}, {1.0, 0x1p-27, 0x1p-27, 0x1p-27}},
        // The same over l: one row h = (1, e, e, e), g = 1 + e^2 + e^2 + e^2 = 1,
        // out = g * h = h.
        {"order over l", 1, 4, {1.0, 0x1p-27, 0x1p-27, 0x1p-27}, {1.0, 0x1p-27, 0x1p-27, 0x1p-27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DenseMatrix H(c.n, c.k);
        std::copy(c.H.begin(), c.H.end(), H.data);
        DenseMatrix expected(c.n, c.k);
        std::copy(c.expected.begin(), c.expected.end(), expected.data);

        DenseMatrix out(c.n, c.k);
        out.fill(kNaN);
        gramProductReference(&H, &out);
        long p = firstDifference(out, expected);
        EXPECT_EQ(p, -1) << "reference: " << describeDifference(out, expected, p);

        for (GramKernel kernel : supportedKernels()) {
            GramProduct product(c.n, c.k, kernel);
            DenseMatrix fast(c.n, c.k);
            fast.fill(kNaN);
            product.compute(&H, &fast);
            p = firstDifference(fast, expected);
            EXPECT_EQ(p, -1) << kernelName(kernel) << ": " << describeDifference(fast, expected, p);
        }
    }
}

struct ShapeSet {
    int n;
    std::vector<int> ks;
    std::vector<Values> kinds;
};

void PrintTo(const ShapeSet& set, std::ostream* os) {
    *os << "n=" << set.n << ", " << set.ks.size() << " column counts, " << set.kinds.size() << " value kinds";
}

class GramProductShapes : public testing::TestWithParam<ShapeSet> {};

TEST_P(GramProductShapes, EveryKernelMatchesTheReferenceBitForBit) {
    const ShapeSet& set = GetParam();
    int n = set.n;
    std::mt19937 gen(static_cast<unsigned>(n) * 7919u + 17u);
    for (int k : set.ks) {
        for (Values kind : set.kinds) {
            DenseMatrix H(n, k);
            fillFactor(&H, kind, gen);
            DenseMatrix expected(n, k);
            gramProductReference(&H, &expected);
            for (GramKernel kernel : supportedKernels()) {
                GramProduct product(n, k, kernel);
                DenseMatrix out(n, k);
                out.fill(kNaN);
                product.compute(&H, &out);
                long p = firstDifference(out, expected);
                ASSERT_EQ(p, -1) << kernelName(kernel) << ", n=" << n << " k=" << k << ", " << valuesName(kind) << ", "
                                 << product.tileCount() << " tiles: " << describeDifference(out, expected, p);
            }
        }
    }
}

std::vector<int> columnCounts(std::initializer_list<int> extra) {
    std::vector<int> ks;
    for (int k = 1; k <= 16; k++) ks.push_back(k);
    ks.insert(ks.end(), extra);
    return ks;
}

const std::vector<int> kAllColumns = columnCounts({17, 24, 33});

// Sizes around the lane counts (2, 4, 8) and block heights (4, 8, 16), then
// sizes of several tiles whose last tile is partial.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GramProductShapes,
    testing::Values(ShapeSet{1, kAllColumns, kAllValues}, ShapeSet{2, kAllColumns, kAllValues},
                    ShapeSet{3, kAllColumns, kAllValues}, ShapeSet{7, kAllColumns, kAllValues},
                    ShapeSet{8, kAllColumns, kAllValues}, ShapeSet{9, kAllColumns, kAllValues},
                    ShapeSet{15, kAllColumns, kAllValues}, ShapeSet{16, kAllColumns, kAllValues},
                    ShapeSet{17, kAllColumns, kAllValues}, ShapeSet{31, kAllColumns, kAllValues},
                    ShapeSet{33, kAllColumns, kAllValues}, ShapeSet{100, kAllColumns, kAllValues},
                    ShapeSet{257, kAllColumns, kAllValues}, ShapeSet{500, {1, 5, 8, 10, 16, 17}, kAllValues},
                    ShapeSet{1000, {3, 16, 24}, {Values::Magnitudes}}, ShapeSet{2049, {1, 10}, {Values::Magnitudes}},
                    ShapeSet{3000, {10}, {Values::Partition}}),
    [](const testing::TestParamInfo<ShapeSet>& info) { return "n" + std::to_string(info.param.n); });

TEST(GramProductTest, EmptyFactorsHaveOneTileAndNothingToWrite) {
    struct Shape {
        int n, k;
    };
    const Shape shapes[] = {{0, 0}, {0, 5}, {6, 0}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE("n=" + std::to_string(s.n) + " k=" + std::to_string(s.k));
        DenseMatrix H(s.n, s.k);
        DenseMatrix out(s.n, s.k);
        gramProductReference(&H, &out);
        for (GramKernel kernel : supportedKernels()) {
            GramProduct product(s.n, s.k, kernel);
            EXPECT_EQ(product.tileCount(), 1) << kernelName(kernel);
            product.compute(&H, &out);
        }
    }
}

// A product of many tiles (n = 2001, k = 5: the last one partial) for tests
// of the tiles, with its result from compute() on the best kernel.
class GramProductTiles : public testing::Test {
protected:
    static constexpr int kN = 2001;
    static constexpr int kK = 5;

    GramProductTiles() : H_(kN, kK), expected_(kN, kK), product_(kN, kK) {
        std::mt19937 gen(11);
        fillFactor(&H_, Values::Magnitudes, gen);
        product_.compute(&H_, &expected_);
    }

    void SetUp() override { ASSERT_GE(product_.tileCount(), 8); }

    DenseMatrix H_;
    DenseMatrix expected_;
    GramProduct product_;
};

TEST_F(GramProductTiles, ComputeMatchesTheReference) {
    DenseMatrix reference(kN, kK);
    gramProductReference(&H_, &reference);
    EXPECT_EQ(firstDifference(expected_, reference), -1);
}

TEST_F(GramProductTiles, EachTileWritesExactlyItsOwnRowsAndTogetherAll) {
    std::vector<int> owner(kN, -1);
    for (int t = 0; t < product_.tileCount(); t++) {
        DenseMatrix out(kN, kK);
        out.fill(kNaN);
        product_.computeTile(t, &out);
        for (int i = 0; i < kN; i++) {
            int written = 0;
            for (int c = 0; c < kK; c++) written += std::isnan(out.get(i, c)) ? 0 : 1;
            ASSERT_TRUE(written == 0 || written == kK) << "tile " << t << " wrote part of row " << i;
            if (written == 0) continue;
            ASSERT_EQ(owner[i], -1) << "row " << i << " written by tiles " << owner[i] << " and " << t;
            owner[i] = t;
            for (int c = 0; c < kK; c++) ASSERT_EQ(out.get(i, c), expected_.get(i, c)) << "row " << i;
        }
    }
    for (int i = 0; i < kN; i++) {
        ASSERT_NE(owner[i], -1) << "row " << i << " written by no tile";
        if (i > 0) {
            ASSERT_GE(owner[i], owner[i - 1]) << "tiles are not runs of consecutive rows";
        }
    }
}

// Also with more columns than the kernels keep in registers, where every
// tile works in its own accumulator space.
TEST_F(GramProductTiles, ShuffledTilesOnSeveralThreadsGiveTheSameBits) {
    for (int k : {kK, 20}) {
        DenseMatrix H(kN, k);
        DenseMatrix expected(kN, k);
        if (k == kK) {
            std::memcpy(H.data, H_.data, H.size() * sizeof(double));
            std::memcpy(expected.data, expected_.data, expected.size() * sizeof(double));
        } else {
            std::mt19937 gen(13);
            fillFactor(&H, Values::Magnitudes, gen);
            gramProductReference(&H, &expected);
        }
        for (GramKernel kernel : supportedKernels()) {
            SCOPED_TRACE(std::string(kernelName(kernel)) + ", k=" + std::to_string(k));
            GramProduct product(kN, k, kernel);
            product.load(&H);
            ASSERT_GE(product.tileCount(), 8);

            DenseMatrix serial(kN, k);
            serial.fill(kNaN);
            std::vector<int> order(product.tileCount());
            for (std::size_t t = 0; t < order.size(); t++) order[t] = static_cast<int>(t);
            std::mt19937 gen(1);
            std::shuffle(order.begin(), order.end(), gen);
            for (int t : order) product.computeTile(t, &serial);
            EXPECT_EQ(firstDifference(serial, expected), -1);

            DenseMatrix threaded(kN, k);
            threaded.fill(kNaN);
            std::shuffle(order.begin(), order.end(), gen);
            std::atomic<std::size_t> next(0);
            std::vector<std::thread> threads;
            for (int w = 0; w < 4; w++) {
                threads.emplace_back([&] {
                    for (std::size_t p; (p = next.fetch_add(1)) < order.size();) {
                        product.computeTile(order[p], &threaded);
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            EXPECT_EQ(firstDifference(threaded, expected), -1);
        }
    }
}

TEST_F(GramProductTiles, LoadTakesInTheFactorAnew) {
    // As in the NMF: one product and one factor matrix, changed in place
    // between products.
    DenseMatrix H(kN, kK);
    std::memcpy(H.data, H_.data, H.size() * sizeof(double));
    GramProduct product(kN, kK);
    DenseMatrix out(kN, kK);
    product.compute(&H, &out);
    ASSERT_EQ(firstDifference(out, expected_), -1);

    std::mt19937 gen(12);
    fillFactor(&H, Values::Partition, gen);
    DenseMatrix expected(kN, kK);
    gramProductReference(&H, &expected);
    product.load(&H);
    for (int t = 0; t < product.tileCount(); t++) product.computeTile(t, &out);
    long p = firstDifference(out, expected);
    EXPECT_EQ(p, -1) << describeDifference(out, expected, p);
}

}  // namespace
