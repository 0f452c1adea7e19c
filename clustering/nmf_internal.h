#ifndef TOBRIN_CLUSTERING_NMF_INTERNAL_H
#define TOBRIN_CLUSTERING_NMF_INTERNAL_H

// The symmetric NMF with a choice of how its denominator (H * H^T) * H is
// formed. clusterNMFSymmetric uses the blocked form; the materialised one
// stays available so that the two can be compared whole run against whole
// run.

#include "matrix/matrix.h"

enum class GramProductForm {
    // Row blocks of H * H^T, each multiplied with H at once: n x k memory
    // besides one block of rows.
    Blocked,
    // The n x n matrix H * H^T in full, then its product with H.
    Materialised,
};

// clusterNMFSymmetric with the denominator formed as `form` says. With the
// BLAS on one thread both forms give the same factor and iteration count,
// bit for bit.
int clusterNMFSymmetricWith(Matrix* A, int maxIterations, double beta, DenseMatrix* H,
                            GramProductForm form);

#endif
