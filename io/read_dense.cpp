#include <climits>
#include <cstdio>

#include "io/coordinate_file.h"
#include "io/io.h"
#include "io/mmio.h"
#include "matrix/matrix.h"

namespace {

DenseMatrix* invalidFile(FILE* f, const char* path, DenseMatrix* m) {
    delete m;
    return invalidCoordinateFile(f, path);
}

}  // namespace

DenseMatrix* readDenseMatrix(const char* path) {
    typecode code;
    int rows, cols, entries;
    FILE* f = openCoordinateFile(path, code, &rows, &cols, &entries);
    if (f == NULL) return nullptr;
    // A dense matrix holds at most INT_MAX elements.
    if (static_cast<long long>(rows) * cols > INT_MAX) {
        return invalidCoordinateFile(f, path);
    }

    DenseMatrix* m = new DenseMatrix(rows, cols);
    bool symmetric = (code[3] == 'S');
    for (int e = 0; e < entries; ++e) {
        int r, c;
        double v;
        if (fscanf(f, "%d %d %lf\n", &r, &c, &v) != 3) return invalidFile(f, path, m);
        if (r < 1 || r > rows || c < 1 || c > cols) return invalidFile(f, path, m);
        // The mirrored cell must lie within the matrix as well.
        if (symmetric && (c > rows || r > cols)) return invalidFile(f, path, m);
        m->set(r - 1, c - 1, v);
        if (symmetric) m->set(c - 1, r - 1, v);
    }
    fclose(f);
    return m;
}
