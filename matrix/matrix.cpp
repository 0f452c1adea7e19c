// Base class of the matrix family: its generic operations, nonzeros and print.

#include <cstdio>

#include "matrix/matrix.h"
#include "matrix/whole_matrix.h"

// Supplies the generic fallbacks of the matrix family, built only on the virtual get, set, fill
// and add so any derived class can use them; nonzeros sends matrices that storedCellMatrix
// recognises to the stored-cell count and scans every other class element by element.
Matrix::Matrix(int rows, int cols) : rows(rows), cols(cols) {}

Matrix::~Matrix() {}

void Matrix::add(int i, int j, double x) {
    set(i, j, get(i, j) + x);
}

void Matrix::assign(Matrix* other) {
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) {
            set(i, j, other->get(i, j));
        }
    }
}

void Matrix::mult(Matrix* B, Matrix* C) {
    int q = C->cols;
    // Zeroing first means each later C->add writes exactly one finished dot product into its cell,
    // for example C(0, 0) = 0.0 + s.
    C->fill(0.0);
    for (int i = 0; i < rows; i++) {
        for (int k = 0; k < q; k++) {
            double s = 0.0;
            for (int j = 0; j < cols; j++) {
                s = s + get(i, j) * B->get(j, k);
            }
            C->add(i, k, s);
        }
    }
}

int Matrix::nonzeros() const {
    bool shared;
    const CompRowMatrix* s = storedCellMatrix(this, &shared);
    return s != nullptr ? sparseNonzeros(s, shared) : nonzerosGeneric(this);
}

void Matrix::print() const {
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) {
            printf("%.4f ", get(i, j));
        }
        putchar('\n');
    }
}
