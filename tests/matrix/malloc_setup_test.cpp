// Malloc as WorkPool::configureMalloc sets it up, seen from the address
// space the process holds under a limit: a large block gives its room back
// as soon as it is freed, whatever was allocated and freed before it.

#include <cstddef>
#include <cstdlib>

#include <gtest/gtest.h>

#include "matrix/work_pool.h"
#include "tests/support/child_process.h"

namespace {

// Allocates `bytes` and writes to every page of it; nullptr when that fails.
char* touchedBlock(std::size_t bytes) {
    char* block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr) return nullptr;
    volatile char* pages = block;
    for (std::size_t at = 0; at < bytes; at += 4096) pages[at] = 1;
    return block;
}

// In a child process, under a limit that leaves 10 MiB beyond what it holds:
// a block of 4 MiB is allocated and freed, then two more, of which the first
// is freed; a block of 5 MiB then fits beside the second. Blocks that size
// held in the heap after they are freed would leave too little room: glibc
// by default raises its mmap threshold to the size of a freed mapped block,
// so that the next blocks come from the heap, where the one behind keeps the
// first held.
TEST(MallocSetup, AFreedLargeBlockGivesItsRoomBack) {
#if defined(TOBRIN_TEST_SANITIZER_SHADOW)
    GTEST_SKIP() << "the sanitizer's allocator does not take these settings";
#endif
    testsupport::RunResult r = testsupport::runInChild([] {
        WorkPool::configureMalloc();
        const std::size_t mib = std::size_t{1} << 20;
        if (int failed = testsupport::lowerAddressSpaceLimit(testsupport::addressSpaceHeld() + 10.0 * mib)) {
            return failed;
        }
        char* first = touchedBlock(4 * mib);
        if (first == nullptr) return 10;
        std::free(first);
        char* second = touchedBlock(4 * mib);
        char* behind = touchedBlock(4 * mib);
        if (second == nullptr || behind == nullptr) return 11;
        std::free(second);
        char* last = touchedBlock(5 * mib);
        if (last == nullptr) return 12;
        std::free(last);
        std::free(behind);
        return 0;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.status == testsupport::kChildCannotLimit) GTEST_SKIP() << "the hard limit of the address space is too low";
    EXPECT_EQ(r.status, 0);
}

}  // namespace
