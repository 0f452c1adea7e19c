// Whole-matrix functions on the stored cells of the sparse row matrices.
//
// Each function here gives the result that the element-by-element pass over
// the full grid gives (matrix_functions.cpp), but walks the stored cells
// instead of looking every position up by a binary search.
//
// Which positions reach a stored cell. get(i, j) on a CompRowMatrix searches
// row i for column j, so the cell stored in row r at column c is read at
// (r, c) when c lies inside the grid. On a SymmCompRowMatrix get(i, j)
// searches row min(i, j) for column max(i, j): a cell (r, c) with r <= c is
// read at (r, c) and, off the diagonal, also at its mirror (c, r) when that
// lies inside the grid; a cell below the diagonal (c < r) is never reached.
// Every other position is absent and reads 0.0.

#include "matrix/whole_matrix.h"

#include <typeinfo>

namespace {

// True when the cell stored in row r at column c is read at (r, c).
inline bool reachedAtOwnPosition(const CompRowMatrix* m, bool shared, int r, int c) {
    if (c < 0 || c >= m->cols) {
        return false;
    }
    return !shared || r <= c;
}

// True when the cell stored in row r at column c of a SymmCompRowMatrix is
// also read at the mirror position (c, r).
inline bool reachedAtMirror(const CompRowMatrix* m, int r, int c) {
    return r < c && c < m->rows && r < m->cols;
}

long long gridSize(const Matrix* m) {
    return static_cast<long long>(m->rows) * static_cast<long long>(m->cols);
}

// The first element in row order that compares equal to 0.0, with its own
// sign. Every position passed on the way holds a stored non-zero value, so
// the scan makes at most one lookup per reached position plus one.
double firstZeroInRowOrder(const CompRowMatrix* m) {
    for (int i = 0; i < m->rows; i++) {
        for (int j = 0; j < m->cols; j++) {
            double x = m->get(i, j);
            if (x == 0.0) {
                return x;
            }
        }
    }
    return 0.0;
}

// The row-order scan keeps its start value get(0, 0) and replaces it only by
// a strictly smaller (lower == true) or larger element, so the result is the
// extreme value, NaN when (0, 0) is NaN, and among elements equal to the
// extreme the first in row order. Equal doubles differ in their bits only as
// 0.0 and -0.0, so the value decides the result except for a zero extreme,
// whose sign is the sign of the first zero element in row order.
double sparseExtreme(const CompRowMatrix* m, bool shared, bool lower) {
    if (m->rows <= 0 || m->cols <= 0) {
        return 0.0;
    }
    double current = m->get(0, 0);
    if (current != current) {
        return current;
    }
    long long reached = 0;
    for (int r = 0; r < m->rows; r++) {
        for (int p = m->rowptr[r]; p < m->rowptr[r + 1]; p++) {
            int c = m->colind[p];
            int times = 0;
            if (reachedAtOwnPosition(m, shared, r, c)) {
                times++;
            }
            if (shared && reachedAtMirror(m, r, c)) {
                times++;
            }
            if (times == 0) {
                continue;
            }
            reached += times;
            double x = m->values[p];
            if (lower ? current > x : x > current) {
                current = x;
            }
        }
    }
    if (reached < gridSize(m)) {
        // At least one absent position, which reads 0.0.
        if (lower ? current > 0.0 : 0.0 > current) {
            current = 0.0;
        }
    }
    if (current == 0.0) {
        return firstZeroInRowOrder(m);
    }
    return current;
}

// Applies one transformation to every stored cell that the row-order pass
// reaches, once: the pass over a shared-cell matrix visits only positions
// with i <= j, and a cell's new value depends on nothing but its old one, so
// the order of the visits does not matter.
void transformReachedCells(CompRowMatrix* m, bool shared, bool zeroOne, double min, double range) {
    for (int r = 0; r < m->rows; r++) {
        for (int p = m->rowptr[r]; p < m->rowptr[r + 1]; p++) {
            if (!reachedAtOwnPosition(m, shared, r, m->colind[p])) {
                continue;
            }
            if (zeroOne) {
                m->values[p] = (m->values[p] + 1.0) * 0.5;
            } else {
                m->values[p] = (m->values[p] - min) / range;
            }
        }
    }
}

}  // namespace

const CompRowMatrix* storedCellMatrix(const Matrix* m, bool* shared) {
    const std::type_info& type = typeid(*m);
    if (type == typeid(CompRowMatrix)) {
        *shared = false;
        return static_cast<const CompRowMatrix*>(m);
    }
    if (type == typeid(SymmCompRowMatrix)) {
        *shared = true;
        return static_cast<const CompRowMatrix*>(m);
    }
    *shared = false;
    return nullptr;
}

double sparseMin(const CompRowMatrix* m, bool shared) {
    return sparseExtreme(m, shared, true);
}

double sparseMax(const CompRowMatrix* m, bool shared) {
    return sparseExtreme(m, shared, false);
}

void sparseNormalizeZeroOne(CompRowMatrix* m, bool shared) {
    transformReachedCells(m, shared, true, 0.0, 0.0);
}

void sparseNormalizeMinMax(CompRowMatrix* m, bool shared) {
    if (m->rows <= 0 || m->cols <= 0) {
        return;
    }
    double min = sparseMin(m, shared);
    double max = sparseMax(m, shared);
    double range = max - min;
    if (range == 0.0) {
        return;
    }
    transformReachedCells(m, shared, false, min, range);
}

bool sparseIsSymmetric(const CompRowMatrix* m, bool shared) {
    if (m->rows != m->cols) {
        return false;
    }
    int n = m->rows;
    for (int r = 0; r < n; r++) {
        for (int p = m->rowptr[r]; p < m->rowptr[r + 1]; p++) {
            int c = m->colind[p];
            // The diagonal is never compared, and a column outside the grid
            // is never read.
            if (c == r || c < 0 || c >= n) {
                continue;
            }
            double a = m->values[p];
            double b;
            if (shared) {
                // (r, c) and (c, r) read the same cell; a cell below the
                // diagonal is read at neither.
                if (c < r) {
                    continue;
                }
                b = a;
            } else {
                // Pairs with neither cell stored compare 0.0 with 0.0; every
                // other pair is met here from a stored side.
                int q = m->CompRowMatrix::getIndex(c, r);
                b = q < 0 ? 0.0 : m->values[q];
            }
            if (!(a == b)) {
                return false;
            }
        }
    }
    return true;
}

int sparseNonzeros(const CompRowMatrix* m, bool shared) {
    int count = 0;
    for (int r = 0; r < m->rows; r++) {
        for (int p = m->rowptr[r]; p < m->rowptr[r + 1]; p++) {
            int c = m->colind[p];
            // A NaN compares unequal and counts; -0.0 compares equal to 0.0.
            if (m->values[p] == 0.0) {
                continue;
            }
            if (reachedAtOwnPosition(m, shared, r, c)) {
                count++;
            }
            if (shared && reachedAtMirror(m, r, c)) {
                count++;
            }
        }
    }
    return count;
}
