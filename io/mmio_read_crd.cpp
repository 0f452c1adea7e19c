#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/holders.h"
#include "io/mmio.h"
#include "io/mmio_limits.h"

int mm_read_mtx_crd(const char* path, int* rows, int* cols, int* entries, int** rowIdx,
                    int** colIdx, double** values, typecode code) {
    *rows = 0;
    *cols = 0;
    *entries = 0;
    *rowIdx = nullptr;
    *colIdx = nullptr;
    *values = nullptr;

    // Standard input is read but left open.
    FileHolder f(strcmp(path, "stdin") == 0 ? stdin : fopen(path, "r"));
    if (!f) return MM_CANNOT_OPEN;

    int result = mm_read_banner(f.get(), code);
    if (result != MM_SUCCESS) return result;

    // Only coordinate files with complex, real or pattern entries can be
    // read; integer entries have no entry reader, so nothing is handed out.
    if (!mm_is_valid(code) || code[0] != 'M' || code[1] != 'C') return MM_UNSUPPORTED;
    char field = code[2];
    if (field != 'C' && field != 'R' && field != 'P') return MM_UNSUPPORTED;

    if (mm_read_mtx_crd_size(f.get(), rows, cols, entries) != MM_SUCCESS) return MM_EARLY_END;
    // Negative sizes cannot be read, and a file too short for the announced
    // entries would end early anyway: both are refused before allocating.
    int numbersPerEntry = (field == 'C') ? 4 : (field == 'R') ? 3 : 2;
    if (*rows < 0 || *cols < 0 || *entries < 0 ||
        !entriesCanFit(f.get(), *entries, numbersPerEntry)) {
        return MM_EARLY_END;
    }

    size_t n = static_cast<size_t>(*entries);
    size_t valuesPerEntry = (field == 'C') ? 2 : (field == 'R') ? 1 : 0;
    requireMemory(static_cast<double>(n) * (2.0 * sizeof(int) + valuesPerEntry * sizeof(double)));
    MallocArray<int> rowArray(mallocArray<int>(n));
    MallocArray<int> colArray(mallocArray<int>(n));
    MallocArray<double> valueArray(valuesPerEntry > 0 ? mallocArray<double>(valuesPerEntry * n)
                                                      : nullptr);

    // The arrays are handed out also when an entry is incomplete.
    result = mm_read_mtx_crd_data(f.get(), *rows, *cols, *entries, rowArray.get(), colArray.get(),
                                  valueArray.get(), code);
    *rowIdx = rowArray.release();
    *colIdx = colArray.release();
    *values = valueArray.release();
    return result;
}
