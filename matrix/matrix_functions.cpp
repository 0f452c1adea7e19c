// Whole-matrix functions: extremes, normalisation, symmetry test, sums,
// random fill and Frobenius distance, with the element-by-element passes
// over the full grid that serve every class without a stored-cell pass.

#include <climits>
#include <cmath>

#include "matrix/matrix.h"
#include "matrix/util.h"
#include "matrix/whole_matrix.h"

namespace {

// True for the classes in which (i, j) and (j, i) name one stored cell
// ("shared"). A pass that transforms every cell must visit only one of the
// two positions, or it would transform the shared cell twice.
bool isShared(Matrix* m) {
    return dynamic_cast<SymmCompRowMatrix*>(m) != nullptr ||
           dynamic_cast<PairwiseMatrix*>(m) != nullptr;
}

// First column visited in row i by a pass that reaches every stored cell once.
int firstColumn(bool shared, int i) {
    return shared ? i : 0;
}

// The row-order scan from get(0, 0) that keeps the first strictly smaller
// (lower == true) or larger element.
double extremeGeneric(Matrix* m, bool lower) {
    if (m->rows <= 0 || m->cols <= 0) {
        return 0.0;
    }
    double current = m->get(0, 0);
    for (int i = 0; i < m->rows; i++) {
        for (int j = 0; j < m->cols; j++) {
            double x = m->get(i, j);
            if (lower ? current > x : x > current) {
                current = x;
            }
        }
    }
    return current;
}

}  // namespace

double matrixMinGeneric(Matrix* m) {
    return extremeGeneric(m, true);
}

double matrixMaxGeneric(Matrix* m) {
    return extremeGeneric(m, false);
}

void normalizeZeroOneGeneric(Matrix* m) {
    bool shared = isShared(m);
    for (int i = 0; i < m->rows; i++) {
        for (int j = firstColumn(shared, i); j < m->cols; j++) {
            m->set(i, j, (m->get(i, j) + 1.0) * 0.5);
        }
    }
}

void normalizeMinMaxGeneric(Matrix* m) {
    if (m->rows <= 0 || m->cols <= 0) {
        return;
    }
    double min = matrixMinGeneric(m);
    double max = matrixMaxGeneric(m);
    double range = max - min;
    // When every value is equal, all of them are the lowest, which goes to
    // 0.0 as in every other rescaling.
    bool allEqual = range == 0.0;
    bool shared = isShared(m);
    for (int i = 0; i < m->rows; i++) {
        for (int j = firstColumn(shared, i); j < m->cols; j++) {
            m->set(i, j, allEqual ? 0.0 : (m->get(i, j) - min) / range);
        }
    }
}

bool isSymmetricGeneric(Matrix* m) {
    if (m->rows != m->cols) {
        return false;
    }
    int n = m->rows;
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            double a = m->get(i, j);
            double b = m->get(j, i);
            if (!(a == b)) {
                return false;
            }
        }
    }
    return true;
}

int nonzerosGeneric(const Matrix* m) {
    int count = 0;
    for (int i = 0; i < m->rows; i++) {
        for (int j = 0; j < m->cols; j++) {
            // A NaN compares unequal and counts; -0.0 compares equal to 0.0.
            if (m->get(i, j) != 0.0) {
                count++;
            }
        }
    }
    return count;
}

// The functions of matrix.h: stored-cell passes for the sparse row matrices,
// element-by-element passes for every other class.

double matrixMin(Matrix* m) {
    bool shared;
    const CompRowMatrix* s = storedCellMatrix(m, &shared);
    return s != nullptr ? sparseMin(s, shared) : matrixMinGeneric(m);
}

bool allFinite(Matrix* m) {
    bool shared;
    const CompRowMatrix* s = storedCellMatrix(m, &shared);
    if (s != nullptr) {
        // Positions that are not stored read 0.0.
        for (int p = 0; p < s->rowptr[s->rows]; p++) {
            if (!std::isfinite(s->values[p])) return false;
        }
        return true;
    }
    for (int i = 0; i < m->rows; i++) {
        for (int j = 0; j < m->cols; j++) {
            if (!std::isfinite(m->get(i, j))) return false;
        }
    }
    return true;
}

double matrixMax(Matrix* m) {
    bool shared;
    const CompRowMatrix* s = storedCellMatrix(m, &shared);
    return s != nullptr ? sparseMax(s, shared) : matrixMaxGeneric(m);
}

void normalizeZeroOne(Matrix* m) {
    bool shared;
    if (storedCellMatrix(m, &shared) != nullptr) {
        sparseNormalizeZeroOne(static_cast<CompRowMatrix*>(m), shared);
    } else {
        normalizeZeroOneGeneric(m);
    }
}

void normalizeMinMax(Matrix* m) {
    bool shared;
    if (storedCellMatrix(m, &shared) != nullptr) {
        sparseNormalizeMinMax(static_cast<CompRowMatrix*>(m), shared);
    } else {
        normalizeMinMaxGeneric(m);
    }
}

bool isSymmetric(Matrix* m) {
    bool shared;
    const CompRowMatrix* s = storedCellMatrix(m, &shared);
    return s != nullptr ? sparseIsSymmetric(s, shared) : isSymmetricGeneric(m);
}

void columnSums(Matrix* m, double* out) {
    for (int j = 0; j < m->cols; j++) {
        out[j] = 0.0;
        for (int i = 0; i < m->rows; i++) {
            out[j] = out[j] + m->get(i, j);
        }
    }
}

void rowSums(Matrix* m, double* out) {
    for (int i = 0; i < m->rows; i++) {
        out[i] = 0.0;
        for (int j = 0; j < m->cols; j++) {
            out[i] = out[i] + m->get(i, j);
        }
    }
}

void fillRandom(DenseMatrix* m) {
    // The fill takes an int count; a matrix with more values is filled in
    // consecutive pieces, which draws the same sequence as one call would.
    // At least one call is made so that an empty matrix still seeds.
    std::size_t remaining = m->size();
    double* start = m->data;
    do {
        int piece =
            remaining > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(remaining);
        fillRandomUnif(start, piece);
        start += piece;
        remaining -= static_cast<std::size_t>(piece);
    } while (remaining > 0);
}

double diffFrob(DenseMatrix* A, DenseMatrix* B) {
    std::size_t count = A->size();
    if (count == 0) {
        return 0.0;
    }
    double s = 0.0;
    for (std::size_t k = 0; k < count; k++) {
        double d = A->data[k] - B->data[k];
        s = s + d * d;
    }
    return sqrt(s);
}
