#include <cstdio>
#include <cstdlib>

#include "io/mmio.h"
#include "io/mmio_limits.h"

int mm_read_unsymmetric_sparse(const char* path, int* rows, int* cols, int* entries,
                               double** values, int** rowIdx, int** colIdx) {
    *values = NULL;
    *rowIdx = NULL;
    *colIdx = NULL;

    FILE* f = fopen(path, "r");
    if (f == NULL) return -1;

    typecode code;
    if (mm_read_banner(f, code) != MM_SUCCESS) {
        printf("mm_read_unsymetric: Could not process Matrix Market banner ");
        printf(" in file [%s]\n", path);
        fclose(f);
        return -1;
    }

    if (code[0] != 'M' || code[1] != 'C' || code[2] != 'R') {
        char* text = mm_typecode_to_str(code);
        fprintf(stderr, "Sorry, this application does not support ");
        fprintf(stderr, "Market Market type: [%s]\n", text != NULL ? text : "");
        free(text);
        fclose(f);
        return -1;
    }

    int m = 0, n = 0, nz = 0;
    // Negative sizes, or more entries than the rest of the file could hold,
    // cannot be parsed into arrays either.
    if (mm_read_mtx_crd_size(f, &m, &n, &nz) != MM_SUCCESS || m < 0 || n < 0 || nz < 0 ||
        !entriesCanFit(f, nz, 3)) {
        fprintf(stderr, "read_unsymmetric_sparse(): could not parse matrix size.\n");
        fclose(f);
        return -1;
    }

    size_t count = static_cast<size_t>(nz);
    int* rowArray = static_cast<int*>(malloc(count * sizeof(int)));
    int* colArray = static_cast<int*>(malloc(count * sizeof(int)));
    double* valueArray = static_cast<double*>(malloc(count * sizeof(double)));

    // Every entry must scan whole, with its indices within the announced
    // rows and columns: arrays holding values that were never read, or
    // positions outside the matrix, are not handed out.
    for (int e = 0; e < nz; ++e) {
        if (fscanf(f, "%d %d %lg\n", &rowArray[e], &colArray[e], &valueArray[e]) != 3 ||
            rowArray[e] < 1 || rowArray[e] > m || colArray[e] < 1 || colArray[e] > n) {
            free(rowArray);
            free(colArray);
            free(valueArray);
            fclose(f);
            return -1;
        }
        rowArray[e]--;
        colArray[e]--;
    }
    fclose(f);

    *rows = m;
    *cols = n;
    *entries = nz;
    *values = valueArray;
    *rowIdx = rowArray;
    *colIdx = colArray;
    return 0;
}
