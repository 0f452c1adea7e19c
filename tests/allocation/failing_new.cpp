#include "tests/allocation/failing_new.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that nothing another thread allocates is counted. Plain
// data, so that it needs no construction before the first allocation.
struct Faults {
    bool armed;
    long failAt;
    long allocations;
    long held;
    long long heldBytes;
    long long peakBytes;
};

thread_local Faults faults;

void* allocate(std::size_t size) {
    if (faults.armed && ++faults.allocations == faults.failAt) throw std::bad_alloc();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (faults.armed) {
        faults.held++;
        faults.heldBytes += static_cast<long long>(malloc_usable_size(block));
        if (faults.heldBytes > faults.peakBytes) faults.peakBytes = faults.heldBytes;
    }
    return block;
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    if (faults.armed) {
        faults.held--;
        faults.heldBytes -= static_cast<long long>(malloc_usable_size(block));
    }
    std::free(block);
}

}  // namespace

namespace testsupport {

AllocationFaults::AllocationFaults(long failAt) {
    faults = Faults{true, failAt, 0, 0, 0, 0};
}

AllocationFaults::~AllocationFaults() {
    faults.armed = false;
}

long AllocationFaults::allocations() const {
    return faults.allocations;
}

long AllocationFaults::held() const {
    return faults.held;
}

long long AllocationFaults::peakBytes() const {
    return faults.peakBytes;
}

}  // namespace testsupport

// Every form that allocates or frees through malloc, so that blocks never
// cross between these and the library's (or a sanitizer's) own forms.
void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}

void operator delete(void* block) noexcept {
    release(block);
}

void operator delete[](void* block) noexcept {
    release(block);
}

void operator delete(void* block, std::size_t) noexcept {
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
