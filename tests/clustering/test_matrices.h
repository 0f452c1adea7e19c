#ifndef TOBRIN_TESTS_CLUSTERING_TEST_MATRICES_H
#define TOBRIN_TESTS_CLUSTERING_TEST_MATRICES_H

// Helpers shared by the clustering tests: the same square matrix built as a
// dense matrix, as a sparse matrix with both triangles, or as a symmetric
// sparse matrix with the upper triangle; and a matrix that records how it is
// used.

#include <cstring>
#include <string>
#include <vector>

#include "matrix/matrix.h"

enum class MatrixKind { Dense, CompRow, SymmCompRow };

inline const char* kindName(MatrixKind kind) {
    switch (kind) {
        case MatrixKind::Dense:
            return "Dense";
        case MatrixKind::CompRow:
            return "CompRow";
        case MatrixKind::SymmCompRow:
            return "SymmCompRow";
    }
    return "?";
}

// Builds the n x n matrix whose row-major elements are `full`. The sparse
// kinds store every element that is not 0.0 (NaN included); the symmetric
// kind stores those of the upper triangle only.
inline Matrix* makeMatrix(MatrixKind kind, int n, const std::vector<double>& full) {
    if (kind == MatrixKind::Dense) {
        DenseMatrix* m = new DenseMatrix(n, n);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                m->set(i, j, full[i * n + j]);
            }
        }
        return m;
    }
    std::vector<int> rowIdx;
    std::vector<int> colIdx;
    std::vector<double> vals;
    for (int i = 0; i < n; i++) {
        for (int j = (kind == MatrixKind::SymmCompRow ? i : 0); j < n; j++) {
            double v = full[i * n + j];
            if (v != 0.0) {
                rowIdx.push_back(i);
                colIdx.push_back(j);
                vals.push_back(v);
            }
        }
    }
    int nnz = static_cast<int>(vals.size());
    if (kind == MatrixKind::SymmCompRow) {
        return new SymmCompRowMatrix(n, n, nnz, rowIdx.data(), colIdx.data(), vals.data());
    }
    return new CompRowMatrix(n, n, nnz, rowIdx.data(), colIdx.data(), vals.data());
}

// Wraps a matrix and forwards only its product; counts the products and
// notes any other use, so that a test can tell how an algorithm reaches it.
class SpyMatrix : public Matrix {
public:
    explicit SpyMatrix(Matrix* inner) : Matrix(inner->rows, inner->cols), inner(inner) {}
    ~SpyMatrix() override { delete inner; }

    double get(int i, int j) const override {
        otherUses++;
        return inner->get(i, j);
    }
    void set(int, int, double) override { otherUses++; }
    void add(int, int, double) override { otherUses++; }
    void fill(double) override { otherUses++; }
    void add(double) override { otherUses++; }
    void scale(double) override { otherUses++; }
    void assign(Matrix*) override { otherUses++; }
    void mult(Matrix* B, Matrix* C) override {
        products++;
        inner->mult(B, C);
    }

    Matrix* inner;
    int products = 0;
    mutable int otherUses = 0;
};

// Dense n x k matrix from row-major values.
inline DenseMatrix* makeDense(int n, int k, const std::vector<double>& rowMajor) {
    DenseMatrix* m = new DenseMatrix(n, k);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < k; j++) {
            m->set(i, j, rowMajor[i * k + j]);
        }
    }
    return m;
}

// Bit-for-bit equality of two doubles (NaNs with the same payload match).
inline bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

#endif
