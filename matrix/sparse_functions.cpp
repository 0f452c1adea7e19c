// Whole-matrix functions on the stored cells of the sparse row matrices:
// bit for bit the results of the element-by-element passes
// (matrix_functions.cpp), without a binary search per position.
//
// Where get reads a stored cell (r, c): on a CompRowMatrix at (r, c) when c
// lies in the grid; on a SymmCompRowMatrix at (r, c) when r <= c and, off the
// diagonal, also at (c, r) when that lies in the grid; a cell below its
// diagonal is never read. Every other position reads 0.0.

#include <typeinfo>

#include "matrix/whole_matrix.h"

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

// What the row-order scan from get(0, 0) keeping the first strictly smaller
// (lower == true) or larger element returns: NaN when (0, 0) is NaN, else the
// extreme value; a zero extreme has the sign of the first zero in row order
// (0.0 and -0.0 are the only equal doubles with different bits).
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
enum class CellMap {
    ZeroOne,  // (x + 1.0) * 0.5
    MinMax,   // (x - min) / range
    Zero,     // 0.0
};

void transformReachedCells(CompRowMatrix* m, bool shared, CellMap map, double min, double range) {
    for (int r = 0; r < m->rows; r++) {
        for (int p = m->rowptr[r]; p < m->rowptr[r + 1]; p++) {
            if (!reachedAtOwnPosition(m, shared, r, m->colind[p])) {
                continue;
            }
            switch (map) {
                case CellMap::ZeroOne:
                    m->values[p] = (m->values[p] + 1.0) * 0.5;
                    break;
                case CellMap::MinMax:
                    m->values[p] = (m->values[p] - min) / range;
                    break;
                case CellMap::Zero:
                    m->values[p] = 0.0;
                    break;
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
    transformReachedCells(m, shared, CellMap::ZeroOne, 0.0, 0.0);
}

void sparseNormalizeMinMax(CompRowMatrix* m, bool shared) {
    if (m->rows <= 0 || m->cols <= 0) {
        return;
    }
    double min = sparseMin(m, shared);
    double max = sparseMax(m, shared);
    double range = max - min;
    // When every value is equal, all of them are the lowest, which goes to
    // 0.0 as in every other rescaling.
    transformReachedCells(m, shared, range == 0.0 ? CellMap::Zero : CellMap::MinMax, min, range);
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
