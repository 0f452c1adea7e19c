#ifndef TOBRIN_MATRIX_GRAM_PRODUCT_H
#define TOBRIN_MATRIX_GRAM_PRODUCT_H

// The product (H * H^T) * H of an n x k dense matrix H, the denominator of
// the symmetric NMF update.
//
// gramProductFull forms the n x n matrix H * H^T in full and multiplies it
// with H: DenseMatrix::transBmult, then DenseMatrix::mult, each a zero fill
// and one cblas_dgemm call.
//
// gramProductBlocked gives the same n x k result, bit for bit, without the
// n x n matrix. For each block R of consecutive rows it forms the rows R of
// H * H^T (one cblas_dgemm of the block of H with H^T, into a zero-filled
// work array) and multiplies them with H into the rows R of the result (one
// cblas_dgemm with the full inner dimension n). Every element of the result
// is the same sum of the same products as in the full product; only the
// extent of the rows computed per call differs. It needs blockRows * n
// doubles of work space instead of n * n.
//
// The two forms agree bit for bit with the BLAS on one thread. With more
// threads the BLAS splits each call's rows among them in a way that depends
// on the call's shape and on the thread count, and then not even two runs of
// gramProductFull with different thread counts agree in every bit.

#include "matrix/matrix.h"

// Default number of rows per block for an n x k factor.
int gramProductBlockRows(int n);

// Number of doubles of work space that gramProductBlocked needs.
std::size_t gramProductWorkSize(int n, int blockRows);

// HHtH := (H * H^T) * H through the materialised n x n matrix H * H^T.
// H is n x k with n >= 1; HHtH is n x k.
void gramProductFull(DenseMatrix* H, DenseMatrix* HHtH);

// HHtH := (H * H^T) * H with the default block size and its own work space.
void gramProductBlocked(DenseMatrix* H, DenseMatrix* HHtH);

// HHtH := (H * H^T) * H in blocks of blockRows rows, rounded up to a multiple
// of 16 so that every block starts where the BLAS starts a tile of rows in
// the full product (a smaller value, 0 included, means 16 rows; a value of n
// or more means one block). Uses the caller's work space of
// gramProductWorkSize(n, blockRows) doubles, or a work space of its own when
// work is null.
void gramProductBlocked(DenseMatrix* H, DenseMatrix* HHtH, int blockRows, double* work);

#endif
