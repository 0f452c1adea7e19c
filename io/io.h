#ifndef TOBRIN_IO_IO_H
#define TOBRIN_IO_IO_H

// Matrix readers and writers on Matrix Market files.

#include <functional>

#include "matrix/matrix.h"

// Reads a real or integer coordinate file into a new SymmCompRowMatrix (the
// symmetry word is "symmetric"; entries folded to row <= column) or a new
// CompRowMatrix (general, hermitian, skew-symmetric: the stored entries as
// they are). A cell listed more than once keeps the value listed last.
// Returns null after printing "No such matrix file: '%s'\n" or
// "Not a valid matrix market file: '%s'\n" on standard output; a file is not
// valid when any size or index does not fit in an int, when the row or
// column count is INT_MAX, or when an entry's value does not end at white
// space or the end of the file (the text after the last announced entry is
// not read). Throws std::bad_alloc, with everything released and the file
// closed, when the matrix the file announces cannot be built in the memory
// within reach (matrix/memory_room.h): this is checked as soon as
// the size line is read, before anything of the matrix's size is allocated,
// and again with the entries read.
Matrix* readSparseMatrix(const char* path);

// Bytes that the caller's work on a loaded matrix of this size needs at
// least beside the matrix.
using LoadedMatrixNeed = std::function<double(int rows, int cols)>;

// readSparseMatrix, whose check at the size line also covers the caller's
// work after loading: the matrix's row offsets plus needAfterLoading(rows,
// cols) must be within reach as well (the reader's own work is released by
// then, so the larger of the two counts).
Matrix* readSparseMatrix(const char* path, const LoadedMatrixNeed& needAfterLoading);

// Reads a real or integer coordinate file into a new DenseMatrix; a
// symmetric file sets both (r, c) and (c, r). Fails as readSparseMatrix does,
// and also when the matrix has more than INT_MAX cells.
DenseMatrix* readDenseMatrix(const char* path);

// Writes the number of rows of m, then column `column` of m one value per
// line with "%.6f". Returns 1, or 0 after printing
// "Cannot open output file: '%s'\n" when the file cannot be created.
int writeColumnVector(const char* path, Matrix* m, int column);

#endif
