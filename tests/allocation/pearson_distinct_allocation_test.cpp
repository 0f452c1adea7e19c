// The meta-similarity builder over distinct vectors when memory runs out at
// any one of its allocations: the failure comes back as std::bad_alloc and
// everything allocated before it (the result included) is given back.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "clustering/clustering.h"
#include "matrix/matrix.h"
#include "tests/allocation/failing_new.h"

namespace {

using testsupport::AllocationFaults;

TEST(DistinctPearsonOutOfMemory, EveryFailingAllocationLeavesNothingBehind) {
    // Three distinct vectors at six positions, so that every work array of
    // the builder is in use.
    const std::vector<std::vector<double>> distinct = {{1, 2, 3, 4}, {4, 1, 0, 2}, {0.5, 0.5, 2, 1}};
    std::vector<std::vector<double>> storage;
    for (int p : {0, 1, 0, 2, 1, 0}) storage.push_back(distinct[p]);
    std::vector<double*> vectors;
    for (std::vector<double>& v : storage) vectors.push_back(v.data());
    const int m = static_cast<int>(vectors.size());

    long allocations;
    {
        AllocationFaults counting;
        delete buildNormalizedPearsonMatrixDistinct(m, 4, vectors.data());
        allocations = counting.allocations();
        EXPECT_EQ(counting.held(), 0);
    }
    ASSERT_GE(allocations, 3);

    for (long failAt = 1; failAt <= allocations; failAt++) {
        AllocationFaults faults(failAt);
        bool thrown = false;
        try {
            delete buildNormalizedPearsonMatrixDistinct(m, 4, vectors.data());
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << "allocation " << failAt;
        EXPECT_EQ(faults.held(), 0) << "blocks left after allocation " << failAt << " of " << allocations << " failed";
    }
}

}  // namespace
