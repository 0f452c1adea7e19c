#ifndef TOBRIN_IO_IO_H
#define TOBRIN_IO_IO_H

// Matrix readers and writers on Matrix Market files.

#include "matrix/matrix.h"

// Reads a real or integer coordinate file into a new SymmCompRowMatrix (the
// symmetry word is "symmetric"; entries folded to row <= column) or a new
// CompRowMatrix (general, hermitian, skew-symmetric: the stored entries as
// they are). A cell listed more than once keeps the value listed last.
// Returns null after printing "No such matrix file: '%s'\n" or
// "Not a valid matrix market file: '%s'\n" on standard output; a file is not
// valid when any size or index does not fit in an int, or when the row or
// column count is INT_MAX. Throws std::bad_alloc, with everything released
// and the file closed, when the matrix the file announces cannot be held in
// the memory within reach (matrix/memory_room.h).
Matrix* readSparseMatrix(const char* path);

// Reads a real or integer coordinate file into a new DenseMatrix; a
// symmetric file sets both (r, c) and (c, r). Fails as readSparseMatrix does,
// and also when the matrix has more than INT_MAX cells.
DenseMatrix* readDenseMatrix(const char* path);

// Writes the number of rows of m, then column `column` of m one value per
// line with "%.6f". Returns 1, or 0 after printing
// "Cannot open output file: '%s'\n" when the file cannot be created.
int writeColumnVector(const char* path, Matrix* m, int column);

#endif
