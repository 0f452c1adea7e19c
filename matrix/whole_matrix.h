#ifndef TOBRIN_MATRIX_WHOLE_MATRIX_H
#define TOBRIN_MATRIX_WHOLE_MATRIX_H

// The two implementations behind the whole-matrix functions of matrix.h.
// The element-by-element versions read every position of the rows x cols grid
// through get and set and serve any class. The stored-cell versions walk the
// cells of exactly CompRowMatrix and SymmCompRowMatrix and give the same
// results bit for bit, an absent position reading 0.0.

#include "matrix/matrix.h"

// Element-by-element versions.
double matrixMinGeneric(Matrix* m);
double matrixMaxGeneric(Matrix* m);
void normalizeZeroOneGeneric(Matrix* m);
void normalizeMinMaxGeneric(Matrix* m);
bool isSymmetricGeneric(Matrix* m);
int nonzerosGeneric(const Matrix* m);

// The matrix as a sparse row matrix whose stored-cell versions apply: m
// itself when its class is exactly CompRowMatrix or SymmCompRowMatrix (and
// *shared tells which), else null. A class derived from either may answer
// get differently and is left to the element-by-element versions.
const CompRowMatrix* storedCellMatrix(const Matrix* m, bool* shared);

// Stored-cell versions; shared is true for SymmCompRowMatrix, where (i, j)
// and (j, i) name one stored cell.
double sparseMin(const CompRowMatrix* m, bool shared);
double sparseMax(const CompRowMatrix* m, bool shared);
void sparseNormalizeZeroOne(CompRowMatrix* m, bool shared);
void sparseNormalizeMinMax(CompRowMatrix* m, bool shared);
bool sparseIsSymmetric(const CompRowMatrix* m, bool shared);
int sparseNonzeros(const CompRowMatrix* m, bool shared);

#endif
