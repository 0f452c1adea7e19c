// General dense matrix in column-major order; products through BLAS.

#include <cassert>

#include "matrix/blas.h"
#include "matrix/matrix.h"
#include "matrix/stored_values.h"

DenseMatrix::DenseMatrix(int rows, int cols) : Matrix(rows, cols) {
    data = new double[size()];
    DenseMatrix::fill(0.0);
}

DenseMatrix::~DenseMatrix() {
    delete[] data;
}

void DenseMatrix::fill(double x) {
    fillValues(data, size(), x);
}

void DenseMatrix::add(double x) {
    addToValues(data, size(), x);
}

void DenseMatrix::scale(double x) {
    scaleValues(data, size(), x);
}

void DenseMatrix::mult(Matrix* B, Matrix* C) {
    assert(dynamic_cast<DenseMatrix*>(B) != nullptr);
    assert(dynamic_cast<DenseMatrix*>(C) != nullptr);
    mult(static_cast<DenseMatrix*>(B), static_cast<DenseMatrix*>(C));
}

void DenseMatrix::mult(DenseMatrix* B, DenseMatrix* C) {
    product(false, false, B, C);
}

void DenseMatrix::transAmult(DenseMatrix* B, DenseMatrix* C) {
    product(true, false, B, C);
}

void DenseMatrix::transBmult(DenseMatrix* B, DenseMatrix* C) {
    product(false, true, B, C);
}

// Each product discards C's former content: C is zero-filled and the single
// gemm call adds op(A) * op(B) to it.
void DenseMatrix::product(bool transA, bool transB, DenseMatrix* B, DenseMatrix* C) {
    C->fill(0.0);
    int inner = transA ? rows : cols;
    blasGemm(transA, transB, C->rows, C->cols, inner, data, rows, B->data, B->rows, C->data,
             C->rows);
}
