#ifndef TOBRIN_TESTS_MATRIX_TEST_SUPPORT_H
#define TOBRIN_TESTS_MATRIX_TEST_SUPPORT_H

// Helpers shared by the matrix tests: a reference product, dense copies and
// a plain row-major Matrix that records the element operations made on it.

#include "matrix/matrix.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace matrixtest {

// Row-major copy of any matrix, read through get.
inline std::vector<double> toRowMajor(const Matrix& m) {
    std::vector<double> out;
    for (int i = 0; i < m.rows; i++) {
        for (int j = 0; j < m.cols; j++) {
            out.push_back(m.get(i, j));
        }
    }
    return out;
}

// A dense matrix with small integer values drawn from [lo, hi], so that
// short sums of products are exact in any order.
inline DenseMatrix* randomIntDense(std::mt19937& gen, int rows, int cols, int lo = -4, int hi = 4) {
    std::uniform_int_distribution<int> dist(lo, hi);
    DenseMatrix* m = new DenseMatrix(rows, cols);
    for (int j = 0; j < cols; j++) {
        for (int i = 0; i < rows; i++) {
            m->set(i, j, dist(gen));
        }
    }
    return m;
}

inline DenseMatrix* randomRealDense(std::mt19937& gen, int rows, int cols) {
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    DenseMatrix* m = new DenseMatrix(rows, cols);
    for (int j = 0; j < cols; j++) {
        for (int i = 0; i < rows; i++) {
            m->set(i, j, dist(gen));
        }
    }
    return m;
}

// Reference product op(A) * op(B) by a triple loop through get.
inline std::vector<double> naiveProduct(const Matrix& A, bool transA, const Matrix& B, bool transB) {
    int m = transA ? A.cols : A.rows;
    int k = transA ? A.rows : A.cols;
    int n = transB ? B.rows : B.cols;
    std::vector<double> out(static_cast<size_t>(m) * n, 0.0);
    for (int i = 0; i < m; i++) {
        for (int j = 0; j < n; j++) {
            double s = 0.0;
            for (int p = 0; p < k; p++) {
                double a = transA ? A.get(p, i) : A.get(i, p);
                double b = transB ? B.get(j, p) : B.get(p, j);
                s += a * b;
            }
            out[static_cast<size_t>(i) * n + j] = s;
        }
    }
    return out;
}

// Row-major matrix that implements only the pure operations and records
// every get, set and fill made on it, in order.
class RecordingMatrix : public Matrix {
public:
    std::vector<double> cells;
    mutable std::vector<std::string> log;

    RecordingMatrix(int r, int c, double init = 0.0) : Matrix(r, c), cells(static_cast<size_t>(r) * c, init) {}

    double get(int i, int j) const override {
        log.push_back("get " + std::to_string(i) + " " + std::to_string(j));
        return cells[static_cast<size_t>(i) * cols + j];
    }
    void set(int i, int j, double x) override {
        log.push_back("set " + std::to_string(i) + " " + std::to_string(j));
        cells[static_cast<size_t>(i) * cols + j] = x;
    }
    void fill(double x) override {
        log.push_back("fill");
        for (double& c : cells) c = x;
    }
    void add(double x) override {
        for (double& c : cells) c += x;
    }
    void scale(double x) override {
        for (double& c : cells) c *= x;
    }
    using Matrix::add;

    double& at(int i, int j) { return cells[static_cast<size_t>(i) * cols + j]; }
};

// Coordinate triples for building sparse matrices.
struct Triples {
    std::vector<int> rows;
    std::vector<int> cols;
    std::vector<double> vals;

    void push(int r, int c, double v) {
        rows.push_back(r);
        cols.push_back(c);
        vals.push_back(v);
    }
    int size() const { return static_cast<int>(vals.size()); }
    int* r() { return rows.data(); }
    int* c() { return cols.data(); }
    double* v() { return vals.data(); }
};

}  // namespace matrixtest

#endif
