// Compressed sparse row matrices: the general one and the one that keeps the
// upper triangle of a symmetric matrix.

#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/stored_values.h"
#include "matrix/util.h"

CompRowMatrix::CompRowMatrix(int nrows, int ncols, int ntriples, int* rowIdx, int* colIdx,
                             double* vals)
    : Matrix(nrows, ncols), nnz(ntriples), values(nullptr), colind(nullptr), rowptr(nullptr) {
    assert(nrows >= 0 && ntriples >= 0);
#ifndef NDEBUG
    for (int e = 0; e < ntriples; e++) {
        assert(rowIdx[e] >= 0 && rowIdx[e] < nrows);
        assert(colIdx[e] >= 0 && colIdx[e] < ncols);
    }
#endif

    // Everything is held by owners until the object is complete, so that
    // running out of memory part way leaves nothing behind.
    const std::size_t rowCountPlusOne = static_cast<std::size_t>(nrows) + 1;
    std::unique_ptr<int[]> rowptrOwner(new int[rowCountPlusOne]);
    std::unique_ptr<int[]> colindOwner(new int[ntriples]);
    rowptr = rowptrOwner.get();
    colind = colindOwner.get();

    // Number of triples per row.
    std::vector<int> rowCount(nrows, 0);
    for (int e = 0; e < ntriples; e++) {
        rowCount[rowIdx[e]]++;
    }

    // One list of column indices per row, held back to back in one block;
    // the list of row r starts at listStart[r] and is filled from its start.
    std::vector<int> listStart(rowCountPlusOne);
    listStart[0] = 0;
    for (int r = 0; r < nrows; r++) {
        listStart[r + 1] = listStart[r] + rowCount[r];
    }
    std::vector<int> listFill(nrows, 0);
    std::vector<int> lists(ntriples);
    for (int e = 0; e < ntriples; e++) {
        int r = rowIdx[e];
        lists[listStart[r] + listFill[r]] = colIdx[e];
        listFill[r]++;
    }

    // Copy each row's list, sort it, and keep each column once: a pair given
    // more than once becomes a single stored cell.
    rowptr[0] = 0;
    for (int r = 0; r < nrows; r++) {
        int begin = rowptr[r];
        int count = rowCount[r];
        for (int t = 0; t < count; t++) {
            colind[begin + t] = lists[listStart[r] + t];
        }
        sort(colind, begin, begin + count);
        int distinct = 0;
        for (int t = 0; t < count; t++) {
            if (distinct == 0 || colind[begin + distinct - 1] != colind[begin + t]) {
                colind[begin + distinct] = colind[begin + t];
                distinct++;
            }
        }
        rowptr[r + 1] = begin + distinct;
    }

    int stored = rowptr[nrows];
    if (stored < ntriples) {
        std::unique_ptr<int[]> exact(new int[stored]);
        for (int p = 0; p < stored; p++) {
            exact[p] = colind[p];
        }
        colindOwner = std::move(exact);
        colind = colindOwner.get();
    }
    nnz = stored;
    std::unique_ptr<double[]> valuesOwner(new double[stored]);
    values = valuesOwner.get();

    // Place the values, one search per triple in input order, so that a
    // repeated pair keeps the value of its last triple. During construction
    // the lookup is always the plain search in the triple's own row.
    for (int e = 0; e < ntriples; e++) {
        int p = CompRowMatrix::getIndex(rowIdx[e], colIdx[e]);
        if (p >= 0) {
            values[p] = vals[e];
        }
    }
    rowptrOwner.release();
    colindOwner.release();
    valuesOwner.release();
}

double compRowBuildBytes(int rows, int triples) {
    // Per row: the row offsets that stay and the build's count, list start
    // and fill position, the offsets and list starts one longer. Per triple:
    // the column index and value that stay and the build's list of columns.
    const double perRow = 4.0 * sizeof(int);
    const double perTriple = 2.0 * sizeof(int) + sizeof(double);
    return perRow * rows + 2.0 * sizeof(int) + perTriple * triples;
}

CompRowMatrix::~CompRowMatrix() {
    delete[] rowptr;
    delete[] colind;
    delete[] values;
}

int CompRowMatrix::findInRow(int i, int j) const {
    int lo = rowptr[i];
    int hi = rowptr[i + 1] - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (colind[mid] < j) {
            lo = mid + 1;
        } else if (colind[mid] == j) {
            return mid;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

int CompRowMatrix::getIndex(int i, int j) const {
    return findInRow(i, j);
}

double CompRowMatrix::get(int i, int j) const {
    int p = getIndex(i, j);
    return p == -1 ? 0.0 : values[p];
}

void CompRowMatrix::set(int i, int j, double x) {
    int p = getIndex(i, j);
    if (p != -1) {
        values[p] = x;
    }
}

void CompRowMatrix::fill(double x) {
    fillValues(values, static_cast<std::size_t>(nnz), x);
}

void CompRowMatrix::add(double x) {
    addToValues(values, static_cast<std::size_t>(nnz), x);
}

void CompRowMatrix::scale(double x) {
    scaleValues(values, static_cast<std::size_t>(nnz), x);
}

void CompRowMatrix::mult(Matrix* B, Matrix* C) {
    assert(dynamic_cast<DenseMatrix*>(B) != nullptr);
    assert(dynamic_cast<DenseMatrix*>(C) != nullptr);
    mult(static_cast<DenseMatrix*>(B), static_cast<DenseMatrix*>(C));
}

void CompRowMatrix::mult(DenseMatrix* B, DenseMatrix* C) {
    assert(C->rows == rows);
    C->fill(0.0);
    std::size_t ldb = static_cast<std::size_t>(B->rows);
    std::size_t ldc = static_cast<std::size_t>(C->rows);
    for (int k = 0; k < C->cols; k++) {
        const double* Bk = B->data + static_cast<std::size_t>(k) * ldb;
        double* Ck = C->data + static_cast<std::size_t>(k) * ldc;
        for (int i = 0; i < C->rows; i++) {
            for (int p = rowptr[i]; p < rowptr[i + 1]; p++) {
                Ck[i] = values[p] * Bk[colind[p]] + Ck[i];
            }
        }
    }
}

SymmCompRowMatrix::SymmCompRowMatrix(int nrows, int ncols, int ntriples, int* rowIdx, int* colIdx,
                                     double* vals)
    : CompRowMatrix(nrows, ncols, ntriples, rowIdx, colIdx, vals) {
#ifndef NDEBUG
    // Every triple must already be folded onto the upper triangle.
    for (int e = 0; e < ntriples; e++) {
        assert(rowIdx[e] <= colIdx[e]);
    }
#endif
}

SymmCompRowMatrix::~SymmCompRowMatrix() {}

int SymmCompRowMatrix::getIndex(int i, int j) const {
    if (i <= j) {
        return findInRow(i, j);
    }
    return findInRow(j, i);
}

void SymmCompRowMatrix::mult(DenseMatrix* B, DenseMatrix* C) {
    assert(C->rows == rows && rows == cols);
    C->fill(0.0);
    std::size_t ldb = static_cast<std::size_t>(B->rows);
    std::size_t ldc = static_cast<std::size_t>(C->rows);
    for (int k = 0; k < C->cols; k++) {
        const double* Bk = B->data + static_cast<std::size_t>(k) * ldb;
        double* Ck = C->data + static_cast<std::size_t>(k) * ldc;
        for (int i = 0; i < C->rows; i++) {
            for (int p = rowptr[i]; p < rowptr[i + 1]; p++) {
                int j = colind[p];
                double v = values[p];
                // A stored off-diagonal cell stands for (i, j) and (j, i).
                Ck[i] = Bk[j] * v + Ck[i];
                if (j != i) {
                    Ck[j] = Bk[i] * v + Ck[j];
                }
            }
        }
    }
}
