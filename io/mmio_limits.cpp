// How much of a file is left for the readers to hold entries.

#include <sys/stat.h>

#include <cstdio>

#include "io/mmio_limits.h"

long bytesLeftInFile(FILE* f) {
    struct stat st;
    int fd = fileno(f);
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    // Some special files report a size of 0 while holding text; a regular
    // file that is really empty has been rejected at its banner already.
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) return -1;
    long pos = ftell(f);
    if (pos < 0) return -1;
    long left = static_cast<long>(st.st_size) - pos;
    return left < 0 ? 0 : left;
}

bool entriesCanFit(FILE* f, long long entries, int minBytesPerEntry) {
    long left = bytesLeftInFile(f);
    if (left < 0) return true;
    return entries <= static_cast<long long>(left) / minBytesPerEntry;
}
