/*
 * Maps the boolean transpose flags onto CBLAS constants and calls dgemm with both scale factors
 * fixed at 1.
 */
#include <cblas.h>

#include "matrix/blas.h"

void blasGemm(bool transA, bool transB, int m, int n, int k, const double* A, int lda,
              const double* B, int ldb, double* C, int ldc) {
    cblas_dgemm(CblasColMajor, transA ? CblasTrans : CblasNoTrans,
                transB ? CblasTrans : CblasNoTrans, m, n, k, 1.0, A, lda, B, ldb, 1.0, C, ldc);
}
