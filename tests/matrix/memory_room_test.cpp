// What the process can get: never more than the machine's memory, under
// a limit of the address space no more than what is left of it, and in a
// memory control group no more than its limit less the memory held.

#include "matrix/memory_room.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/memory_group.h"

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
        if (int failed = testsupport::lowerAddressSpaceLimit(4.0 * (1 << 30))) return failed;
        if (memoryWithinReach(5.0 * (1 << 30))) return 12;
        if (!memoryWithinReach(1 << 20)) return 13;
        return 0;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.status == testsupport::kChildCannotLimit) GTEST_SKIP() << "the hard limit of the address space is too low";
    EXPECT_EQ(r.status, 0);
}

// What counts under the limit is what is left of it: with the limit set to
// the address space held now plus 1 GiB, a request a little below 1 GiB is
// granted, and one a little above 1 GiB is refused although it lies far
// below the limit itself. A reserved 512 MiB block keeps the space held
// well above the margins.
TEST(MemoryRoom, CountsTheAddressSpaceAlreadyHeld) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#endif
    testsupport::RunResult r = testsupport::runInChild([] {
        const double mib = 1 << 20;
        const double room = 1024 * mib;
        void* reserved = mmap(nullptr, 512 << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) return 10;
        const double held = testsupport::addressSpaceHeld();
        if (held < 512 * mib) return 11;
        if (int failed = testsupport::lowerAddressSpaceLimit(held + room)) return failed;
        if (!memoryWithinReach(room - 64 * mib)) return 14;
        if (memoryWithinReach(room + 64 * mib)) return 15;
        return 0;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.status == testsupport::kChildCannotLimit) GTEST_SKIP() << "the hard limit of the address space is too low";
    EXPECT_EQ(r.status, 0);
}

// In a child process put into a memory control group of 256 MiB: a request
// beyond the limit is refused although the machine holds it, a small one is
// not. After the child has filled 128 MiB, a request of 160 MiB is refused
// although it lies below the limit: the memory held counts against it.
TEST(MemoryRoom, FollowsTheControlGroupLimit) {
    const double mib = 1 << 20;
    testsupport::TestMemoryGroup group(256 * mib);
    if (!group.ok()) GTEST_SKIP() << group.whyNot();
    testsupport::RunResult r = testsupport::runInChild([&] {
        if (!testsupport::joinMemoryGroup(group.path())) return 10;
        if (memoryWithinReach(300 * mib)) return 11;
        if (!memoryWithinReach(64 * mib)) return 12;
        std::vector<char> held(static_cast<std::size_t>(128 * mib));
        std::memset(held.data(), 1, held.size());
        if (memoryWithinReach(160 * mib)) return 13;
        if (!memoryWithinReach(32 * mib)) return 14;
        return held[held.size() / 2] == 1 ? 0 : 15;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
}

}  // namespace
