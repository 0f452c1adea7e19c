#include <cstdio>
#include <vector>

#include "io/coordinate_file.h"
#include "io/io.h"
#include "io/mmio.h"
#include "io/mmio_entry.h"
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
    std::vector<int> rows;
    std::vector<int> cols;
    std::vector<double> values;

    int count() const { return static_cast<int>(rows.size()); }

    // Bytes of room for n triples.
    static double bytes(int n) {
        return static_cast<double>(n) * (2.0 * sizeof(int) + sizeof(double));
    }

    // Room for n triples in all, checked against the memory within reach.
    void reserve(int n) {
        requireMemory(bytes(n));
        rows.reserve(n);
        cols.reserve(n);
        values.reserve(n);
    }

    // Grows towards `limit` entries, doubling the room each time.
    void append(int r, int c, double v, int limit) {
        int capacity = static_cast<int>(rows.capacity());
        if (count() == capacity) {
            int n = (capacity > limit / 2) ? limit : 2 * capacity;
            if (n < 1) n = 1;
            reserve(n);
        }
        rows.push_back(r);
        cols.push_back(c);
        values.push_back(v);
    }
};

// Bytes of the row offsets of a sparse matrix, which it keeps whatever its
// cells.
double rowOffsetBytes(int rows) {
    return (rows + 1.0) * sizeof(int);
}

}  // namespace

Matrix* readSparseMatrix(const char* path) {
    return readSparseMatrix(path, nullptr);
}

Matrix* readSparseMatrix(const char* path, const LoadedMatrixNeed& needAfterLoading) {
    typecode code;
    int rows, cols, entries;
    FileHolder f = openCoordinateFile(path, code, &rows, &cols, &entries);
    if (!f) return nullptr;

    // The entry count is taken on trust only as far as the file can hold
    // that many entries; a pipe of unknown length gets room step by step.
    bool knownLength = bytesLeftInFile(f.get()) >= 0;
    if (knownLength && !entriesCanFit(f.get(), entries, kMinBytesPerEntry)) {
        return invalidCoordinateFile(path);
    }
    int initialEntries = (knownLength || entries < kInitialEntries) ? entries : kInitialEntries;
    // Before anything of the announced size is allocated: the room for the
    // triples and the build of the matrix from them, or, once they are
    // released, the matrix's row offsets and the caller's work.
    double ownPeak = Triples::bytes(initialEntries) + compRowBuildBytes(rows, initialEntries);
    double afterLoading =
        needAfterLoading ? rowOffsetBytes(rows) + needAfterLoading(rows, cols) : 0.0;
    requireMemory(ownPeak > afterLoading ? ownPeak : afterLoading);
    Triples triples;
    triples.reserve(initialEntries);

    bool symmetric = (code[3] == 'S');
    for (int e = 0; e < entries; ++e) {
        long long r, c;
        double v;
        if (!readValueEntry(f.get(), &r, &c, &v)) return invalidCoordinateFile(path);
        // Within the matrix, so within int as well.
        if (r < 1 || r > rows || c < 1 || c > cols) return invalidCoordinateFile(path);
        if (symmetric && r > c) {
            // Stored in the upper triangle, whichever triangle the file lists;
            // the folded cell must still lie within the matrix.
            long long t = r;
            r = c;
            c = t;
            if (c > cols) return invalidCoordinateFile(path);
        }
        triples.append(static_cast<int>(r - 1), static_cast<int>(c - 1), v, entries);
    }
    f.reset();

    requireMemory(compRowBuildBytes(rows, triples.count()));
    if (symmetric) {
        return new SymmCompRowMatrix(rows, cols, triples.count(), triples.rows.data(),
                                     triples.cols.data(), triples.values.data());
    }
    return new CompRowMatrix(rows, cols, triples.count(), triples.rows.data(), triples.cols.data(),
                             triples.values.data());
}
