#include <climits>
#include <cstdio>
#include <memory>

#include "io/coordinate_file.h"
#include "io/io.h"
#include "io/mmio.h"
#include "io/mmio_entry.h"
#include "io/mmio_limits.h"
#include "matrix/matrix.h"

DenseMatrix* readDenseMatrix(const char* path) {
    typecode code;
    int rows, cols, entries;
    FileHolder f = openCoordinateFile(path, code, &rows, &cols, &entries);
    if (!f) return nullptr;
    // A dense matrix holds at most INT_MAX elements.
    if (static_cast<long long>(rows) * cols > INT_MAX) return invalidCoordinateFile(path);
    requireMemory(static_cast<double>(rows) * static_cast<double>(cols) * sizeof(double));

    std::unique_ptr<DenseMatrix> m(new DenseMatrix(rows, cols));
    bool symmetric = (code[3] == 'S');
    for (int e = 0; e < entries; ++e) {
        long long r, c;
        double v;
        if (!readValueEntry(f.get(), &r, &c, &v)) return invalidCoordinateFile(path);
        // Within the matrix, so within int as well.
        if (r < 1 || r > rows || c < 1 || c > cols) return invalidCoordinateFile(path);
        // The mirrored cell must lie within the matrix as well.
        if (symmetric && (c > rows || r > cols)) return invalidCoordinateFile(path);
        m->set(static_cast<int>(r - 1), static_cast<int>(c - 1), v);
        if (symmetric) m->set(static_cast<int>(c - 1), static_cast<int>(r - 1), v);
    }
    return m.release();
}
