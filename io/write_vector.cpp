/*
 * Writes one column of a matrix as text: its row count on the first line, then each element with
 * six decimals.
 */
#include <cstdio>

#include "io/io.h"
#include "matrix/matrix.h"

int writeColumnVector(const char* path, Matrix* m, int column) {
    FILE* f = fopen(path, "w");
    if (f == nullptr) {
        printf("Cannot open output file: '%s'\n", path);
        return 0;
    }
    fprintf(f, "%d\n", m->rows);
    for (int i = 0; i < m->rows; ++i) {
        fprintf(f, "%.6f\n", m->get(i, column));
    }
    fclose(f);
    return 1;
}
