#ifndef TOBRIN_MATRIX_BLAS_H
#define TOBRIN_MATRIX_BLAS_H

// Internal to matrix/: the one BLAS routine the dense products use, so that
// only matrix/blas.cpp sees the CBLAS header.

// C := A' * B' + C on column-major arrays, where A' is A^T when transA is
// true and A otherwise (B' likewise); C is m x n and the inner dimension k.
void blasGemm(bool transA, bool transB, int m, int n, int k, const double* A, int lda,
              const double* B, int ldb, double* C, int ldc);

#endif
