// Packed symmetric matrix: the upper triangle with the diagonal, column by column.

#include "matrix/matrix.h"
#include "matrix/stored_values.h"

PairwiseMatrix::PairwiseMatrix(int n) : Matrix(n, n) {
    data = new double[size()];
    // Start from a defined state rather than leaving the cells undefined.
    PairwiseMatrix::fill(0.0);
}

PairwiseMatrix::~PairwiseMatrix() {
    delete[] data;
}

void PairwiseMatrix::fill(double x) {
    fillValues(data, size(), x);
}

void PairwiseMatrix::add(double x) {
    addToValues(data, size(), x);
}

void PairwiseMatrix::scale(double x) {
    scaleValues(data, size(), x);
}

void PairwiseMatrix::assign(Matrix* other) {
    for (int i = 0; i < rows; i++) {
        for (int j = i; j < cols; j++) {
            data[position(i, j)] = other->get(i, j);
        }
    }
}
