#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/mmio.h"
#include "io/mmio_limits.h"

namespace {

// Closes the stream unless it is standard input, and passes the result on.
int finish(FILE* f, int result) {
    if (f != stdin) fclose(f);
    return result;
}

}  // namespace

int mm_read_mtx_crd(const char* path, int* rows, int* cols, int* entries, int** rowIdx,
                    int** colIdx, double** values, typecode code) {
    *rows = 0;
    *cols = 0;
    *entries = 0;
    *rowIdx = NULL;
    *colIdx = NULL;
    *values = NULL;

    FILE* f;
    if (strcmp(path, "stdin") == 0) {
        f = stdin;
    } else {
        f = fopen(path, "r");
        if (f == NULL) return MM_CANNOT_OPEN;
    }

    int result = mm_read_banner(f, code);
    if (result != MM_SUCCESS) return finish(f, result);

    // Only coordinate files with complex, real or pattern entries can be
    // read; integer entries have no entry reader, so nothing is handed out.
    if (!mm_is_valid(code) || code[0] != 'M' || code[1] != 'C') return finish(f, MM_UNSUPPORTED);
    char field = code[2];
    if (field != 'C' && field != 'R' && field != 'P') return finish(f, MM_UNSUPPORTED);

    if (mm_read_mtx_crd_size(f, rows, cols, entries) != MM_SUCCESS) return finish(f, MM_EARLY_END);
    // Negative sizes cannot be read, and a file too short for the announced
    // entries would end early anyway: both are refused before allocating.
    int numbersPerEntry = (field == 'C') ? 4 : (field == 'R') ? 3 : 2;
    if (*rows < 0 || *cols < 0 || *entries < 0 || !entriesCanFit(f, *entries, numbersPerEntry)) {
        return finish(f, MM_EARLY_END);
    }

    size_t n = static_cast<size_t>(*entries);
    *rowIdx = static_cast<int*>(malloc(n * sizeof(int)));
    *colIdx = static_cast<int*>(malloc(n * sizeof(int)));
    if (field == 'C') *values = static_cast<double*>(malloc(2 * n * sizeof(double)));
    else if (field == 'R') *values = static_cast<double*>(malloc(n * sizeof(double)));

    result = mm_read_mtx_crd_data(f, *rows, *cols, *entries, *rowIdx, *colIdx, *values, code);
    return finish(f, result);
}
