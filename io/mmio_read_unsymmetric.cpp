#include <cstdio>
#include <cstdlib>

#include "io/holders.h"
#include "io/mmio.h"
#include "io/mmio_entry.h"
#include "io/mmio_limits.h"

int mm_read_unsymmetric_sparse(const char* path, int* rows, int* cols, int* entries,
                               double** values, int** rowIdx, int** colIdx) {
    *values = nullptr;
    *rowIdx = nullptr;
    *colIdx = nullptr;

    FileHolder f(fopen(path, "r"));
    if (!f) return -1;

    typecode code;
    if (mm_read_banner(f.get(), code) != MM_SUCCESS) {
        printf("mm_read_unsymetric: Could not process Matrix Market banner ");
        printf(" in file [%s]\n", path);
        return -1;
    }

    if (code[0] != 'M' || code[1] != 'C' || code[2] != 'R') {
        char* text = mm_typecode_to_str(code);
        fprintf(stderr, "Sorry, this application does not support ");
        fprintf(stderr, "Market Market type: [%s]\n", text != nullptr ? text : "");
        free(text);
        return -1;
    }

    int m = 0, n = 0, nz = 0;
    // Negative sizes, or more entries than the rest of the file could hold,
    // cannot be parsed into arrays either.
    if (mm_read_mtx_crd_size(f.get(), &m, &n, &nz) != MM_SUCCESS || m < 0 || n < 0 || nz < 0 ||
        !entriesCanFit(f.get(), nz, 3)) {
        fprintf(stderr, "read_unsymmetric_sparse(): could not parse matrix size.\n");
        return -1;
    }

    size_t count = static_cast<size_t>(nz);
    requireMemory(static_cast<double>(count) * (2.0 * sizeof(int) + sizeof(double)));
    MallocArray<int> rowArray(mallocArray<int>(count));
    MallocArray<int> colArray(mallocArray<int>(count));
    MallocArray<double> valueArray(mallocArray<double>(count));

    // Every entry must scan whole, end at white space or the end of the
    // file, and have its indices within the announced rows and columns (so
    // within int): arrays holding values that were never read, or positions
    // outside the matrix, are not handed out.
    for (int e = 0; e < nz; ++e) {
        long long r, c;
        if (!readValueEntry(f.get(), &r, &c, &valueArray[e]) || r < 1 || r > m || c < 1 || c > n) {
            return -1;
        }
        rowArray[e] = static_cast<int>(r - 1);
        colArray[e] = static_cast<int>(c - 1);
    }

    *rows = m;
    *cols = n;
    *entries = nz;
    *values = valueArray.release();
    *rowIdx = rowArray.release();
    *colIdx = colArray.release();
    return 0;
}
