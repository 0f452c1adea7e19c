// Packed symmetric matrix: the upper triangle with the diagonal, column by column.

#include "matrix/matrix.h"

PairwiseMatrix::PairwiseMatrix(int n) : Matrix(n, n) {
    data = new double[size()];
    // Start from a defined state rather than leaving the cells undefined.
    PairwiseMatrix::fill(0.0);
}

PairwiseMatrix::~PairwiseMatrix() {
    if (data != nullptr) {
        delete[] data;
    }
}

void PairwiseMatrix::fill(double x) {
    std::size_t count = size();
    for (std::size_t p = 0; p < count; p++) {
        data[p] = x;
    }
}

void PairwiseMatrix::add(double x) {
    std::size_t count = size();
    for (std::size_t p = 0; p < count; p++) {
        data[p] = data[p] + x;
    }
}

void PairwiseMatrix::scale(double x) {
    std::size_t count = size();
    for (std::size_t p = 0; p < count; p++) {
        data[p] = data[p] * x;
    }
}

void PairwiseMatrix::assign(Matrix* other) {
    for (int i = 0; i < rows; i++) {
        for (int j = i; j < cols; j++) {
            data[position(i, j)] = other->get(i, j);
        }
    }
}
