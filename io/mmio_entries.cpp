#include <cstdio>

#include "io/mmio.h"
#include "io/mmio_entry.h"
#include "io/mmio_limits.h"
#include "io/mmio_line.h"

int mm_read_mtx_crd_entry(FILE* f, int* row, int* col, double* real, double* imag,
                          const typecode code) {
    long long index[2] = {0, 0};
    double value[2] = {0.0, 0.0};
    int wanted;
    int found;
    switch (code[2]) {
        case 'C':
            wanted = 4;
            found = fscanf(f, "%lld %lld %lg %lg", &index[0], &index[1], &value[0], &value[1]);
            break;
        case 'R':
            wanted = 3;
            found = fscanf(f, "%lld %lld %lg", &index[0], &index[1], &value[0]);
            break;
        case 'P':
            wanted = 2;
            found = fscanf(f, "%lld %lld", &index[0], &index[1]);
            break;
        default:
            return MM_UNSUPPORTED;
    }

    // The numbers read are handed out in order, up to the first index that
    // does not fit in an int. A last number glued to other text or a NUL is
    // not handed out: the entry does not end there.
    int usable = found < 0 ? 0 : found;
    bool ends = (usable == wanted) && entryEndsHere(f);
    if (usable == wanted && !ends) usable = wanted - 1;
    if (usable > 0 && !fitsInt(index[0])) usable = 0;
    if (usable > 1 && !fitsInt(index[1])) usable = 1;
    if (usable > 0) *row = static_cast<int>(index[0]);
    if (usable > 1) *col = static_cast<int>(index[1]);
    if (usable > 2) *real = value[0];
    if (usable > 3) *imag = value[1];
    // The white space after a whole real entry is read as well, up to the
    // next entry or the end of the input.
    if (code[2] == 'R' && ends) peekAfterBlanks(f, true);
    return usable == wanted ? MM_SUCCESS : MM_EARLY_END;
}

int mm_read_mtx_crd_data(FILE* f, int /*rows*/, int /*cols*/, int entries, int* rowIdx, int* colIdx,
                         double* values, const typecode code) {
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
