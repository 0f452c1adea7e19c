#include <cstdio>

#include "io/mmio.h"
#include "io/mmio_limits.h"

namespace {

// Skips comment lines (first character '%') and reads `count` (2 or 3)
// integers: from the first other line when it holds them all, else from the
// text after that line, across line ends. Text there that is not an integer
// ends the search with MM_EARLY_END, as does the end of the input: no number
// of further scans could get past it. So does an integer read on the way
// that does not fit in an int.
int readSizeIntegers(FILE* f, int count, int* a, int* b, int* c) {
    char line[MM_LINE_BUFFER];
    do {
        if (fgets(line, MM_LINE_BUFFER, f) == nullptr) return MM_EARLY_END;
    } while (line[0] == '%');

    long long v[3] = {0, 0, 0};
    int found = (count == 3) ? sscanf(line, "%lld %lld %lld", &v[0], &v[1], &v[2])
                             : sscanf(line, "%lld %lld", &v[0], &v[1]);
    for (int k = 0; k < found; ++k) {
        if (!fitsInt(v[k])) return MM_EARLY_END;
    }
    if (found != count) {
        v[0] = v[1] = v[2] = 0;
        found = (count == 3) ? fscanf(f, "%lld %lld %lld", &v[0], &v[1], &v[2])
                             : fscanf(f, "%lld %lld", &v[0], &v[1]);
        if (found != count) return MM_EARLY_END;
        for (int k = 0; k < count; ++k) {
            if (!fitsInt(v[k])) return MM_EARLY_END;
        }
    }
    *a = static_cast<int>(v[0]);
    *b = static_cast<int>(v[1]);
    if (count == 3) *c = static_cast<int>(v[2]);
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
    return readSizeIntegers(f, 2, rows, cols, nullptr);
}
