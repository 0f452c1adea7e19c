#ifndef TOBRIN_IO_HOLDERS_H
#define TOBRIN_IO_HOLDERS_H

// Owners of the streams and malloc'ed arrays of the readers (internal to
// io/): an early return or an exception closes and frees what they hold.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// Closes the stream, unless it is standard input.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f != stdin) fclose(f);
    }
};
using FileHolder = std::unique_ptr<FILE, FileCloser>;

struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};
template <typename T>
using MallocArray = std::unique_ptr<T[], FreeDeleter>;

// malloc for n elements of T; throws std::bad_alloc when malloc fails.
template <typename T>
T* mallocArray(size_t n) {
    T* p = static_cast<T*>(malloc(n * sizeof(T)));
    if (p == nullptr && n > 0) throw std::bad_alloc();
    return p;
}

#endif
