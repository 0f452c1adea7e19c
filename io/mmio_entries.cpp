#include <cstdio>

#include "io/mmio.h"

int mm_read_mtx_crd_entry(FILE* f, int* row, int* col, double* real, double* imag,
                          const typecode code) {
    switch (code[2]) {
        case 'C':
            if (fscanf(f, "%d %d %lg %lg", row, col, real, imag) != 4) return MM_EARLY_END;
            return MM_SUCCESS;
        case 'R':
            if (fscanf(f, "%d %d %lg\n", row, col, real) != 3) return MM_EARLY_END;
            return MM_SUCCESS;
        case 'P':
            if (fscanf(f, "%d %d", row, col) != 2) return MM_EARLY_END;
            return MM_SUCCESS;
        default:
            return MM_UNSUPPORTED;
    }
}

int mm_read_mtx_crd_data(FILE* f, int /*rows*/, int /*cols*/, int entries, int* rowIdx,
                         int* colIdx, double* values, const typecode code) {
    char field = code[2];
    if (field != 'C' && field != 'R' && field != 'P') return MM_UNSUPPORTED;

    for (int e = 0; e < entries; ++e) {
        double real = 0.0;
        double imag = 0.0;
        int result = mm_read_mtx_crd_entry(f, &rowIdx[e], &colIdx[e], &real, &imag, code);
        if (result != MM_SUCCESS) return result;
        if (field == 'C') {
            values[2 * static_cast<long long>(e)] = real;
            values[2 * static_cast<long long>(e) + 1] = imag;
        } else if (field == 'R') {
            values[e] = real;
        }
    }
    return MM_SUCCESS;
}
