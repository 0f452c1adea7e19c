#include <cstdio>

#include "io/coordinate_file.h"
#include "io/io.h"
#include "io/mmio.h"
#include "io/mmio_limits.h"
#include "matrix/matrix.h"

namespace {

// Room for this many entries is made at first when the size of the input is
// unknown (a pipe); the arrays then grow with the entries actually read.
const int kInitialEntries = 4096;

// An entry holds three numbers of at least one character each.
const int kMinBytesPerEntry = 3;

// The triples read so far, indices counted from 0.
struct Triples {
    int count = 0;
    int capacity = 0;
    int* rows = nullptr;
    int* cols = nullptr;
    double* values = nullptr;

    void reserve(int n) {
        int* newRows = new int[n];
        int* newCols = new int[n];
        double* newValues = new double[n];
        for (int e = 0; e < count; ++e) {
            newRows[e] = rows[e];
            newCols[e] = cols[e];
            newValues[e] = values[e];
        }
        release();
        rows = newRows;
        cols = newCols;
        values = newValues;
        capacity = n;
    }

    // Grows towards `limit` entries, doubling the room each time.
    void append(int r, int c, double v, int limit) {
        if (count == capacity) {
            int n = (capacity > limit / 2) ? limit : 2 * capacity;
            if (n < 1) n = 1;
            reserve(n);
        }
        rows[count] = r;
        cols[count] = c;
        values[count] = v;
        ++count;
    }

    void release() {
        delete[] rows;
        delete[] cols;
        delete[] values;
    }
};

Matrix* invalidFile(FILE* f, const char* path, Triples* triples) {
    triples->release();
    return invalidCoordinateFile(f, path);
}

}  // namespace

Matrix* readSparseMatrix(const char* path) {
    typecode code;
    int rows, cols, entries;
    FILE* f = openCoordinateFile(path, code, &rows, &cols, &entries);
    if (f == NULL) return nullptr;

    // The entry count is taken on trust only as far as the file can hold
    // that many entries; a pipe of unknown length gets room step by step.
    Triples triples;
    if (bytesLeftInFile(f) >= 0) {
        if (!entriesCanFit(f, entries, kMinBytesPerEntry)) return invalidCoordinateFile(f, path);
        triples.reserve(entries);
    } else {
        triples.reserve(entries < kInitialEntries ? entries : kInitialEntries);
    }

    bool symmetric = (code[3] == 'S');
    for (int e = 0; e < entries; ++e) {
        int r, c;
        double v;
        if (fscanf(f, "%d %d %lf\n", &r, &c, &v) != 3) return invalidFile(f, path, &triples);
        if (r < 1 || r > rows || c < 1 || c > cols) return invalidFile(f, path, &triples);
        if (symmetric && r > c) {
            // Stored in the upper triangle, whichever triangle the file lists;
            // the folded cell must still lie within the matrix.
            int t = r;
            r = c;
            c = t;
            if (c > cols) return invalidFile(f, path, &triples);
        }
        triples.append(r - 1, c - 1, v, entries);
    }

    Matrix* m;
    if (symmetric) {
        m = new SymmCompRowMatrix(rows, cols, entries, triples.rows, triples.cols, triples.values);
    } else {
        m = new CompRowMatrix(rows, cols, entries, triples.rows, triples.cols, triples.values);
    }
    fclose(f);
    triples.release();
    return m;
}
