#include <cassert>
#include <cstddef>
#include <memory>

#include "clustering/algorithms.h"
#include "clustering/require.h"
#include "matrix/gram_product.h"
#include "matrix/work_pool.h"

int clusterNMFSymmetric(Matrix* A, int maxIterations, double beta, DenseMatrix* H) {
    return clusterNMFSymmetric(A, maxIterations, beta, H, nullptr, DenominatorForm::Tiled);
}

int clusterNMFSymmetric(Matrix* A, int maxIterations, double beta, DenseMatrix* H, WorkPool* pool,
                        DenominatorForm form) {
    const int n = H->rows;
    const int k = H->cols;
    // The products need at least one row.
    requireThat(maxIterations <= 0 || n >= 1,
                "clusterNMFSymmetric: the factor needs at least one row (n=%d)", n);
    assert(A->rows == n && A->cols == n && "A must be n x n for the factor's n rows");

    DenseMatrix AH(n, k);
    DenseMatrix HHtH(n, k);
    DenseMatrix H0(n, k);
    std::unique_ptr<GramProduct> product;
    if (form == DenominatorForm::Tiled) product.reset(new GramProduct(n, k));

    const std::size_t count = H->size();
    int iterations = 0;
    while (iterations < maxIterations) {
        iterations++;
        H0.assign(H);
        // All three products use H as it stood when the iteration began.
        A->mult(H, &AH);
        if (product) {
            product->load(H);
            if (pool != nullptr) {
                pool->forEach(product->tileCount(), [&](int t) { product->computeTile(t, &HHtH); });
            } else {
                for (int t = 0; t < product->tileCount(); t++) product->computeTile(t, &HHtH);
            }
        } else {
            gramProductReference(H, &HHtH);
        }

        // H := H o ((1 - beta) + beta * AH / HHtH), with no epsilon and no
        // clamping: H, AH and HHtH share one column-major layout. An entry
        // whose denominator is exactly 0 (its object's row of H has become
        // 0, as for an object without any similarity) keeps its value: the
        // factor there would be 0/0 or infinite, and the NaN it makes would
        // spread through the next products to every entry.
        double* h = H->data;
        const double* ah = AH.data;
        const double* hhth = HHtH.data;
        for (std::size_t e = 0; e < count; e++) {
            if (hhth[e] != 0.0) h[e] = ((beta * ah[e]) / hhth[e] + (1.0 - beta)) * h[e];
        }

        // The change of this single iteration, tested after even iterations.
        if (iterations % 2 == 0) {
            double delta = diffFrob(H, &H0) / static_cast<double>(n);
            if (delta <= 1e-5) {
                break;
            }
        }
    }
    return iterations;
}
