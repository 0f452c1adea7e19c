#ifndef TOBRIN_TESTS_ALLOCATION_FAILING_NEW_H
#define TOBRIN_TESTS_ALLOCATION_FAILING_NEW_H

// The global operator new and delete of this test program, replaced so that
// a test can make one allocation of the code under test fail and then see
// whether every block that code allocated was given back.

namespace testsupport {

// While an object of this class lives, the allocations by operator new (and
// new[]) on the thread that made it are counted, the failAt-th of them
// (counted from 1; 0 for none) throws std::bad_alloc, and the blocks
// allocated and freed on that thread are balanced in held() and, by their
// bytes, in peakBytes(). Objects of this class do not nest.
class AllocationFaults {
public:
    explicit AllocationFaults(long failAt = 0);
    ~AllocationFaults();
    AllocationFaults(const AllocationFaults&) = delete;
    AllocationFaults& operator=(const AllocationFaults&) = delete;

    // Allocations so far, the one made to fail included.
    long allocations() const;
    // Blocks allocated so far less the blocks freed: 0 when everything
    // allocated meanwhile was freed.
    long held() const;
    // The most bytes held at once so far: bytes allocated less bytes freed,
    // each block counted by the usable size the C library gave it.
    long long peakBytes() const;
};

}  // namespace testsupport

#endif
