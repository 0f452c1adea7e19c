#include <climits>
#include <cstdio>

#include "io/coordinate_type.h"
#include "io/io.h"
#include "io/mmio.h"
#include "matrix/matrix.h"

namespace {

DenseMatrix* invalidFile(FILE* f, const char* path, DenseMatrix* m) {
    printf("Not a valid matrix market file: '%s'\n", path);
    fclose(f);
    delete m;
    return nullptr;
}

}  // namespace

DenseMatrix* readDenseMatrix(const char* path) {
    FILE* f = fopen(path, "r");
    if (f == NULL) {
        printf("No such matrix file: '%s'\n", path);
        return nullptr;
    }

    typecode code;
    if (mm_read_banner(f, code) != MM_SUCCESS) return invalidFile(f, path, nullptr);
    if (!isReadableCoordinateType(code)) return invalidFile(f, path, nullptr);

    int rows, cols, entries;
    if (mm_read_mtx_crd_size(f, &rows, &cols, &entries) != MM_SUCCESS) {
        return invalidFile(f, path, nullptr);
    }
    // A dense matrix holds at most INT_MAX elements.
    if (rows < 0 || cols < 0 || entries < 0 ||
        static_cast<long long>(rows) * cols > INT_MAX) {
        return invalidFile(f, path, nullptr);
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
