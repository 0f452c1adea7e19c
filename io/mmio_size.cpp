#include <cstdio>

#include "io/mmio.h"
#include "io/mmio_limits.h"

namespace {

// Skips comment lines (first character '%') and reads `count` (2 or 3)
// integers: from the first other line when it holds them all, else from the
// text after that line, across line ends. Text there that is not an integer
// ends the search with MM_EARLY_END, as does the end of the input: no number
// of further scans could get past it.
int readSizeIntegers(FILE* f, int count, int* a, int* b, int* c) {
    char line[MM_LINE_BUFFER];
    do {
        if (fgets(line, MM_LINE_BUFFER, f) == NULL) return MM_EARLY_END;
    } while (line[0] == '%');

    int x = 0, y = 0, z = 0;
    int found = (count == 3) ? sscanf(line, "%d %d %d", &x, &y, &z)
                             : sscanf(line, "%d %d", &x, &y);
    if (found != count) {
        x = y = z = 0;
        found = (count == 3) ? fscanf(f, "%d %d %d", &x, &y, &z) : fscanf(f, "%d %d", &x, &y);
        if (found != count) return MM_EARLY_END;
    }
    *a = x;
    *b = y;
    if (count == 3) *c = z;
    return MM_SUCCESS;
}

}  // namespace

int mm_read_mtx_crd_size(FILE* f, int* rows, int* cols, int* entries) {
    *rows = 0;
    *cols = 0;
    *entries = 0;
    return readSizeIntegers(f, 3, rows, cols, entries);
}

int mm_read_mtx_array_size(FILE* f, int* rows, int* cols) {
    *rows = 0;
    *cols = 0;
    return readSizeIntegers(f, 2, rows, cols, NULL);
}
