// What the process can get: never more than the machine's memory, and under
// a limit of the address space no more than what is left of it.

#include "matrix/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/child_process.h"

namespace {

TEST(MemoryRoom, RefusesWhatNoMachineHolds) {
    EXPECT_TRUE(memoryWithinReach(0.0));
    EXPECT_TRUE(memoryWithinReach(1024.0));
    double physical = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
    EXPECT_FALSE(memoryWithinReach(physical * 1.01));
    EXPECT_FALSE(memoryWithinReach(1e30));
    EXPECT_FALSE(memoryWithinReach(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(memoryWithinReach(std::nan("")));
    EXPECT_FALSE(memoryWithinReach(-1.0));
}

// Under a limit of the address space (ulimit -v), in a child process: a
// request beyond the limit is refused, a small one is not.
TEST(MemoryRoom, FollowsTheAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#endif
    testsupport::RunResult r = testsupport::runInChild([] {
        struct rlimit current;
        if (getrlimit(RLIMIT_AS, &current) != 0) return 10;
        const rlim_t limit = rlim_t{4} << 30;  // 4 GiB
        if (current.rlim_max != RLIM_INFINITY && current.rlim_max < limit) return 0;
        struct rlimit lowered = {limit, current.rlim_max};
        if (setrlimit(RLIMIT_AS, &lowered) != 0) return 11;
        if (memoryWithinReach(5.0 * (1 << 30))) return 12;
        if (!memoryWithinReach(1 << 20)) return 13;
        return 0;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
}

}  // namespace
