// The meta-similarity matrix built once per pair of distinct vectors against
// the plain builder, which computes every pair: every cell must carry the
// same bits, also where copies, constant vectors, NaN and signed zeros are
// involved.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "clustering/clustering.h"
#include "matrix/matrix.h"
#include "tests/clustering/test_matrices.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A NaN with the sign bit set and a payload of its own, unlike the NaN that
// invalid operations produce.
double negativeNaN() {
    std::uint64_t bits = 0xfff4000000000123ULL;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A set of vectors of one length: the distinct ones, and the position
// sequence that says which distinct vector stands at each position (so one
// distinct vector appears at several positions, as separate copies).
struct VectorSet {
    std::string name;
    int length;
    std::vector<std::vector<double>> distinct;
    std::vector<int> positions;
};

void PrintTo(const VectorSet& s, std::ostream* os) {
    *os << s.name;
}

// Both builders on the same vectors (each position its own array), compared
// cell by cell through the matrix interface.
void expectSameCells(const VectorSet& set) {
    int m = static_cast<int>(set.positions.size());
    std::vector<std::vector<double>> storage;
    for (int p : set.positions) {
        storage.push_back(set.distinct[p]);
        storage.back().resize(set.length);
    }
    std::vector<double*> vectors;
    for (std::vector<double>& v : storage) vectors.push_back(v.empty() ? nullptr : v.data());

    PairwiseMatrix* plain = buildNormalizedPearsonMatrix(m, set.length, vectors.data());
    PairwiseMatrix* distinct = buildNormalizedPearsonMatrixDistinct(m, set.length, vectors.data());
    ASSERT_EQ(distinct->rows, m);
    ASSERT_EQ(distinct->cols, m);
    for (int i = 0; i < m; i++) {
        for (int j = i; j < m; j++) {
            double a = plain->get(i, j);
            double b = distinct->get(i, j);
            ASSERT_TRUE(sameBits(a, b)) << "cell (" << i << "," << j << "): plain " << a << ", distinct " << b;
        }
    }
    delete plain;
    delete distinct;
}

class DistinctPearsonMatrix : public testing::TestWithParam<VectorSet> {};

TEST_P(DistinctPearsonMatrix, EveryCellHasThePlainBuildersBits) {
    expectSameCells(GetParam());
}

std::vector<double> randomVector(std::mt19937& gen, int length) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> v(length);
    for (double& x : v) x = unit(gen);
    return v;
}

// Positions drawn with many repeats, in an order that puts later groups
// before earlier ones again and again.
std::vector<int> shuffledPositions(std::mt19937& gen, int groups, int m) {
    std::uniform_int_distribution<int> pick(0, groups - 1);
    std::vector<int> positions(m);
    for (int& p : positions) p = pick(gen);
    return positions;
}

std::vector<VectorSet> vectorSets() {
    std::vector<VectorSet> sets;
    std::mt19937 gen(41);
    const double nNaN = negativeNaN();

    sets.push_back({"Empty", 4, {}, {}});
    sets.push_back({"Single", 3, {{1, 2, 3}}, {0}});
    // Copies correlate by computation: a constant vector (of 0.1, whose
    // variance rounding makes negative, or of 5) with itself is 0.5, not 1.0.
    sets.push_back({"ConstantCopies", 3, {{0.1, 0.1, 0.1}, {5, 5, 5}, {1, 2, 3}}, {0, 1, 0, 2, 1, 0, 2}});
    sets.push_back({"AllCopiesOfOne", 5, {{0.3, 0.1, 0.4, 0.1, 0.5}}, {0, 0, 0, 0, 0, 0}});
    sets.push_back({"AllDistinct", 6, {}, {}});
    for (int d = 0; d < 9; d++) {
        sets.back().distinct.push_back(randomVector(gen, 6));
        sets.back().positions.push_back(d);
    }
    // NaNs of both signs and two payloads, in one vector or in both of a
    // pair: the cell depends on which vector comes first only here.
    sets.push_back({"NaNsOfBothSigns",
                    4,
                    {{1, kNaN, 3, 4}, {2, nNaN, 1, 0}, {kNaN, 1, 1, 2}, {nNaN, nNaN, 2, 2}, {3, 1, 4, 1}},
                    {1, 0, 3, 2, 4, 0, 1, 3, 2, 0, 4, 1}});
    // Zeros of both signs make vectors with different bits but equal values.
    sets.push_back({"SignedZeros", 3, {{0.0, 1.0, 2.0}, {-0.0, 1.0, 2.0}, {2.0, 0.0, -0.0}}, {0, 1, 2, 1, 0, 2}});
    // Length 0: every off-diagonal cell is 0/0.
    sets.push_back({"LengthZero", 0, {{}, {}}, {0, 1, 0}});
    // Ensemble-like: a few distinct vectors, each repeated many times in a
    // random order, some of them exact constants and some constant up to
    // rounding (values a few ulps apart, as in an empty cluster's column).
    for (int round = 0; round < 3; round++) {
        VectorSet s;
        s.name = "Shuffled" + std::to_string(round);
        s.length = 30 + 40 * round;
        int groups = 4 + 3 * round;
        for (int g = 0; g < groups; g++) s.distinct.push_back(randomVector(gen, s.length));
        s.distinct[1].assign(s.length, 0.25);
        s.distinct[3].assign(s.length, 0.0057217723485685585);
        for (int i = 0; i < s.length; i += 3) s.distinct[3][i] = std::nextafter(s.distinct[3][i], 1.0);
        if (round == 2) s.distinct[2][7] = kNaN;
        s.positions = shuffledPositions(gen, groups, 60 + 50 * round);
        sets.push_back(s);
    }
    return sets;
}

INSTANTIATE_TEST_SUITE_P(Sets, DistinctPearsonMatrix, testing::ValuesIn(vectorSets()),
                         [](const testing::TestParamInfo<VectorSet>& info) { return info.param.name; });

std::uint64_t wordOf(double v) {
    std::uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

double fromWord(std::uint64_t w) {
    double v;
    std::memcpy(&v, &w, sizeof v);
    return v;
}

// The builder's hash of a vector's bits, stopped after `length` values.
std::uint64_t hashOfBits(const std::vector<double>& v, std::size_t length) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < length; i++) {
        h ^= wordOf(v[i]);
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return h;
}

// Two different vectors with one hash: the last value of the second makes
// the state before the last step equal, h_a ^ w_a == h_b ^ w_b. They must
// not be taken for copies of each other.
TEST(DistinctPearsonCollision, VectorsWithOneHashKeepTheirOwnCells) {
    const std::vector<double> a = {1.0, 2.0, 3.0, 0.5};
    std::vector<double> b;
    for (int step = 0; step < 100000; step++) {
        b = {0.25 + 0.001 * step, 0.75, 2.5, 0.0};
        b[3] = fromWord(wordOf(a[3]) ^ hashOfBits(a, 3) ^ hashOfBits(b, 3));
        // A last value of ordinary size, so that the correlations are too.
        if (std::isnormal(b[3]) && std::fabs(b[3]) > 1e-3 && std::fabs(b[3]) < 1e3) break;
    }
    ASSERT_EQ(hashOfBits(a, 4), hashOfBits(b, 4));
    ASSERT_NE(a, b);
    expectSameCells({"Collision", 4, {a, b, {0.3, 0.9, 0.1, 0.6}}, {0, 1, 2, 1, 0, 2}});
}

// The shortcut rests on this: without NaN, the correlation does not depend
// on which vector comes first, to the bit, also for nearly constant vectors
// whose moments lose most of their digits.
TEST(PearsonOrder, SwappingTheVectorsKeepsTheBits) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 200; round++) {
        int n = 1 + round % 37;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; i++) {
            x[i] = round % 3 == 0 ? 0.7 + 1e-9 * unit(gen) : unit(gen) * std::pow(10.0, round % 7 - 3);
            y[i] = round % 5 == 0 ? 0.1 : unit(gen);
        }
        double xy = normalizedPearsonCorrelation(n, x.data(), y.data());
        double yx = normalizedPearsonCorrelation(n, y.data(), x.data());
        EXPECT_TRUE(sameBits(xy, yx) || (std::isnan(xy) && std::isnan(yx))) << "round " << round;
    }
}

}  // namespace
