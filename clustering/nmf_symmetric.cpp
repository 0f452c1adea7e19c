#include <cassert>
#include <cstddef>
#include <memory>

#include "clustering/algorithms.h"
#include "clustering/nmf_update.h"
#include "clustering/require.h"
#include "matrix/gram_product.h"
#include "matrix/work_pool.h"

// How large the factor grows, for an input A whose values lie in [0, a],
// with n objects and k basis vectors (the tool's bound on a rests on this):
// - The ensemble starts the factor from a partition matrix plus 0.01, with
//   entries 1.01 and 0.01, where any two rows have an inner product of at
//   least 0.0202. So (H H^T H)(i, c) is at least 0.0202 times the sum of
//   column c and (A H)(i, c) at most a times it: the first update multiplies
//   each entry by at most 1 - beta + 49.5 beta a, and the factor reaches
//   h <= 50 a + 1.01 before it settles near sqrt(a). With beta = 1 it swings
//   between the two scales at every update, and after few iterations it has
//   not come down yet. Later updates stayed below about 2a in every case
//   measured.
// - From then on A H is at most n a h, (H H^T) H at most n k h^3, the sums
//   of the Pearson similarity of the basis vectors at most n h^2 and its
//   product of two variances at most h^4, the first of these to overflow:
//   h^4 stays finite for a up to 2.3e75, whatever n and k.
// - Measured on all-equal, block, one-large-value, diagonal and random
//   matrices (n up to 1500, k 1 to 60, beta 0 to 1, 1 to 3000 iterations),
//   the first overflow came from 2.5e77 on (that product, beta = 1 and an
//   odd number of iterations); with an even number, (H H^T) H overflows
//   from about 6e102 / n^(1/3) on and the factor turns into 0.
// - Small entries change none of this. The update of an entry h at (i, c)
//   is h times its factor; (H H^T) H there is at least h times the sum of
//   squares of column c and A H at most a times the column's sum, so the
//   entry the update makes does not grow as h shrinks. The factor alone
//   does: with beta = 1 a row can swing down to about 1e-240 while its
//   numerator holds similarities of 1e70, and its factor overflows. So an
//   entry of exactly 0 keeps 0 (what any finite factor makes of it; an
//   infinite one, from a subnormal denominator, would make NaN), an entry
//   whose denominator is exactly 0 keeps its value, and where the factor
//   overflows the update is formed with h's power of two set aside
//   (clustering/nmf_update.h). Underflow makes nothing infinite: a quotient
//   that underflows makes an entry 0. A random search (n 2 to 40, values
//   from 1e70 down to the least subnormal and 0, beta 0 to 1, 1 to 1000
//   iterations, k 1 to 14) found no other way to a value that is not
//   finite.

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

        // H := H o ((1 - beta) + beta * AH / HHtH) entry by entry, with no
        // NaN from a zero entry or denominator and no infinity from a factor
        // that alone overflows (nmfUpdatedEntry): H, AH and HHtH share one
        // column-major layout.
        double* h = H->data;
        const double* ah = AH.data;
        const double* hhth = HHtH.data;
        for (std::size_t e = 0; e < count; e++) {
            h[e] = nmfUpdatedEntry(h[e], ah[e], hhth[e], beta);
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
