#include "io_test_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <dirent.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace {

std::atomic<std::size_t> g_largest{0};

// The last of the blocks that leaveRoomToAllocate takes up; each holds the
// one before.
void* g_taken = nullptr;

// Limits the address space to what is mapped now.
bool limitAddressSpaceToCurrent() {
    const double held = testsupport::addressSpaceHeld();
    return held > 0.0 && testsupport::lowerAddressSpaceLimit(held) == 0;
}

}  // namespace

// Global replacements that record the largest request; the array forms and
// the sized and nothrow forms of the library reach these.
void* operator new(std::size_t n) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// The replacement pair allocates with malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void resetLargestAllocation() {
    g_largest.store(0);
}
std::size_t largestAllocation() {
    return g_largest.load();
}

int openDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

bool leaveRoomToAllocate(std::size_t room) {
    // From here on every request of 64 KiB or more is a mapping of its own,
    // which the limit counts.
    if (mallopt(M_MMAP_THRESHOLD, 64 << 10) != 1) return false;
    void* reserve = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserve == MAP_FAILED) return false;
    if (!limitAddressSpaceToCurrent()) {
        munmap(reserve, room);
        return false;
    }
    // Take up the free memory within the heap, so that no request can be
    // served from memory that the process freed before the call. The blocks
    // are chained and kept, so that no allocation can be left out.
    for (std::size_t size = std::size_t(1) << 20; size >= sizeof(void*); size /= 2) {
        for (void* p; (p = std::malloc(size)) != nullptr; g_taken = p) *static_cast<void**>(p) = g_taken;
    }
    return munmap(reserve, room) == 0;
}
