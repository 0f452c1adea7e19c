// The common start of the matrix readers: open, banner, size line.

#include "io/coordinate_file.h"

std::nullptr_t invalidCoordinateFile(FILE* f, const char* path) {
    printf("Not a valid matrix market file: '%s'\n", path);
    fclose(f);
    return nullptr;
}

FILE* openCoordinateFile(const char* path, typecode code, int* rows, int* cols, int* entries) {
    FILE* f = fopen(path, "r");
    if (f == NULL) {
        printf("No such matrix file: '%s'\n", path);
        return nullptr;
    }
    if (mm_read_banner(f, code) != MM_SUCCESS) return invalidCoordinateFile(f, path);
    // Array, pattern and complex files do not hold one value per row and column.
    if (!isReadableCoordinateType(code)) return invalidCoordinateFile(f, path);
    if (mm_read_mtx_crd_size(f, rows, cols, entries) != MM_SUCCESS) {
        return invalidCoordinateFile(f, path);
    }
    if (*rows < 0 || *cols < 0 || *entries < 0) return invalidCoordinateFile(f, path);
    return f;
}
