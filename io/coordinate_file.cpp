// The common start of the matrix readers: open, banner, size line.

#include <climits>
#include <cstdio>

#include "io/coordinate_file.h"

std::nullptr_t invalidCoordinateFile(const char* path) {
    printf("Not a valid matrix market file: '%s'\n", path);
    return nullptr;
}

FileHolder openCoordinateFile(const char* path, typecode code, int* rows, int* cols, int* entries) {
    FileHolder f(fopen(path, "r"));
    if (!f) {
        printf("No such matrix file: '%s'\n", path);
        return nullptr;
    }
    if (mm_read_banner(f.get(), code) != MM_SUCCESS) return invalidCoordinateFile(path);
    // Array, pattern and complex files do not hold one value per row and column.
    if (!isReadableCoordinateType(code)) return invalidCoordinateFile(path);
    if (mm_read_mtx_crd_size(f.get(), rows, cols, entries) != MM_SUCCESS) {
        return invalidCoordinateFile(path);
    }
    if (*rows < 0 || *cols < 0 || *entries < 0) return invalidCoordinateFile(path);
    // The matrices count their rows and columns, plus one, in an int.
    if (*rows == INT_MAX || *cols == INT_MAX) return invalidCoordinateFile(path);
    return f;
}
