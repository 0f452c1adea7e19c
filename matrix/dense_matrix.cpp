// General dense matrix in column-major order; products through CBLAS.

#include "matrix/matrix.h"

#include <cassert>
#include <cblas.h>

DenseMatrix::DenseMatrix(int rows, int cols) : Matrix(rows, cols) {
    data = new double[size()];
    DenseMatrix::fill(0.0);
}

DenseMatrix::~DenseMatrix() {
    if (data != nullptr) {
        delete[] data;
    }
}

void DenseMatrix::fill(double x) {
    std::size_t count = size();
    for (std::size_t p = 0; p < count; p++) {
        data[p] = x;
    }
}

void DenseMatrix::add(double x) {
    std::size_t count = size();
    for (std::size_t p = 0; p < count; p++) {
        data[p] = data[p] + x;
    }
}

void DenseMatrix::scale(double x) {
    std::size_t count = size();
    for (std::size_t p = 0; p < count; p++) {
        data[p] = data[p] * x;
    }
}

void DenseMatrix::mult(Matrix* B, Matrix* C) {
    assert(dynamic_cast<DenseMatrix*>(B) != nullptr);
    assert(dynamic_cast<DenseMatrix*>(C) != nullptr);
    mult(static_cast<DenseMatrix*>(B), static_cast<DenseMatrix*>(C));
}

// Each product discards C's former content: C is zero-filled and the single
// dgemm call adds alpha * op(A) * op(B) to it with beta = 1.0.

void DenseMatrix::mult(DenseMatrix* B, DenseMatrix* C) {
    C->fill(0.0);
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans,
                C->rows, C->cols, cols,
                1.0, data, rows, B->data, B->rows,
                1.0, C->data, C->rows);
}

void DenseMatrix::transAmult(DenseMatrix* B, DenseMatrix* C) {
    C->fill(0.0);
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans,
                C->rows, C->cols, rows,
                1.0, data, rows, B->data, B->rows,
                1.0, C->data, C->rows);
}

void DenseMatrix::transBmult(DenseMatrix* B, DenseMatrix* C) {
    C->fill(0.0);
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans,
                C->rows, C->cols, cols,
                1.0, data, rows, B->data, B->rows,
                1.0, C->data, C->rows);
}
