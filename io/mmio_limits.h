#ifndef TOBRIN_IO_MMIO_LIMITS_H
#define TOBRIN_IO_MMIO_LIMITS_H

// Shared limits of the Matrix Market readers (internal to io/).

#include <climits>
#include <cstdio>
#include <new>

#include "matrix/memory_room.h"

// Number of bytes between the stream's position and the end of the file, or
// -1 when that is unknown (not a regular file, e.g. a pipe or a memory stream).
long bytesLeftInFile(FILE* f);

// False when the stream is a regular file whose remaining bytes cannot hold
// `entries` entries of at least `minBytesPerEntry` bytes each; true otherwise
// (also when the remaining size is unknown). Lets the readers refuse a file
// that announces far more entries than it holds before allocating for them.
bool entriesCanFit(FILE* f, long long entries, int minBytesPerEntry);

// True when a number read with "%lld" fits in an int. The C library gives a
// number beyond long long as LLONG_MIN or LLONG_MAX, which fail here too.
inline bool fitsInt(long long v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// Throws std::bad_alloc unless `bytes` more bytes are within reach of the
// process: work sized by numbers from a file is checked before it is
// allocated, so that an impossible size is refused at once.
inline void requireMemory(double bytes) {
    if (!memoryWithinReach(bytes)) throw std::bad_alloc();
}

#endif
