#include "clustering/algorithms.h"

#include <cassert>
#include <cstddef>

#include "clustering/nmf_internal.h"
#include "clustering/require.h"
#include "matrix/gram_product.h"

int clusterNMFSymmetric(Matrix* A, int maxIterations, double beta, DenseMatrix* H) {
    return clusterNMFSymmetricWith(A, maxIterations, beta, H, GramProductForm::Blocked);
}

int clusterNMFSymmetricWith(Matrix* A, int maxIterations, double beta, DenseMatrix* H,
                            GramProductForm form) {
    const int n = H->rows;
    const int k = H->cols;
    // The dense products need at least one row.
    requireThat(maxIterations <= 0 || n >= 1,
                "clusterNMFSymmetric: the factor needs at least one row (n=%d)", n);
    assert(A->rows == n && A->cols == n && "A must be n x n for the factor's n rows");

    DenseMatrix* AH = new DenseMatrix(n, k);
    DenseMatrix* HHtH = new DenseMatrix(n, k);
    DenseMatrix* H0 = new DenseMatrix(n, k);
    // The denominator's own work space: one block of rows of H * H^T, or the
    // whole n x n matrix.
    DenseMatrix* HHt = nullptr;
    double* block = nullptr;
    int blockRows = 0;
    if (form == GramProductForm::Materialised) {
        HHt = new DenseMatrix(n, n);
    } else {
        blockRows = gramProductBlockRows(n);
        block = new double[gramProductWorkSize(n, blockRows)];
    }

    const std::size_t count = H->size();
    int iterations = 0;
    while (iterations < maxIterations) {
        iterations++;
        H0->assign(H);
        // All three products use H as it stood when the iteration began.
        A->mult(H, AH);
        if (HHt != nullptr) {
            H->transBmult(H, HHt);
            HHt->mult(H, HHtH);
        } else {
            // The same sums as the two products above, one block of rows of
            // H * H^T at a time.
            gramProductBlocked(H, HHtH, blockRows, block);
        }

        // H := H o ((1 - beta) + beta * AH / HHtH), with no epsilon and no
        // clamping: H, AH and HHtH share one column-major layout.
        double* h = H->data;
        const double* ah = AH->data;
        const double* hhth = HHtH->data;
        for (std::size_t e = 0; e < count; e++) {
            h[e] = ((beta * ah[e]) / hhth[e] + (1.0 - beta)) * h[e];
        }

        // The change of this single iteration, tested after even iterations.
        if (iterations % 2 == 0) {
            double delta = diffFrob(H, H0) / static_cast<double>(n);
            if (delta <= 1e-5) {
                break;
            }
        }
    }

    delete H0;
    delete HHtH;
    delete HHt;
    delete[] block;
    delete AH;
    return iterations;
}
