// The bytes that building a sparse row matrix takes at its peak, which the
// matrix reader checks against the memory within reach before it builds one:
// compRowBuildBytes against what the constructors really allocate.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "matrix/matrix.h"
#include "tests/allocation/failing_new.h"

namespace {

using testsupport::AllocationFaults;

const int kRows = 1000;

struct Triples {
    std::vector<int> rows;
    std::vector<int> cols;
    std::vector<double> values;
    int count() const { return static_cast<int>(rows.size()); }
};

// Two cells a row on and next to the diagonal (the last row has one), each
// listed `times` times.
Triples bandTriples(int times) {
    Triples t;
    for (int round = 0; round < times; round++) {
        for (int e = 0; e < 2 * kRows - 1; e++) {
            t.rows.push_back(e / 2);
            t.cols.push_back(e / 2 + e % 2);
            t.values.push_back(0.5 + e);
        }
    }
    return t;
}

// Peak bytes allocated while the matrix is built, held matrix included.
long long buildPeak(bool symmetric, Triples& t) {
    AllocationFaults counting;
    std::unique_ptr<CompRowMatrix> m;
    if (symmetric) {
        m.reset(new SymmCompRowMatrix(kRows, kRows, t.count(), t.rows.data(), t.cols.data(), t.values.data()));
    } else {
        m.reset(new CompRowMatrix(kRows, kRows, t.count(), t.rows.data(), t.cols.data(), t.values.data()));
    }
    return counting.peakBytes();
}

// The C library rounds each block up by less than 16 bytes, and the matrix
// object itself is a small block too.
const long long kRounding = 256;

TEST(CompRowBuildBytes, IsThePeakOfTheBuildForDistinctCells) {
    Triples t = bandTriples(1);
    const double expected = compRowBuildBytes(kRows, t.count());
    for (bool symmetric : {false, true}) {
        SCOPED_TRACE(symmetric ? "symmetric" : "general");
        long long peak = buildPeak(symmetric, t);
        EXPECT_GE(static_cast<double>(peak), expected);
        EXPECT_LE(static_cast<double>(peak), expected + kRounding);
    }
}

TEST(CompRowBuildBytes, BoundsTheBuildWhenCellsRepeat) {
    Triples t = bandTriples(3);
    for (bool symmetric : {false, true}) {
        SCOPED_TRACE(symmetric ? "symmetric" : "general");
        EXPECT_LE(static_cast<double>(buildPeak(symmetric, t)), compRowBuildBytes(kRows, t.count()));
    }
}

}  // namespace
