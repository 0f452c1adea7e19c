#ifndef TOBRIN_MATRIX_GRAM_PRODUCT_H
#define TOBRIN_MATRIX_GRAM_PRODUCT_H

// The product (H * H^T) * H of an n x k dense matrix H, the denominator of
// the symmetric NMF update, summed in one fixed order:
//
//   out(i, c) = sum over j = 0 .. n-1 of g(i, j) * H(j, c),
//   g(i, j)   = sum over l = 0 .. k-1 of H(i, l) * H(j, l),
//
// each sum starting from 0.0 and adding its terms in ascending index order,
// every product and sum rounded separately (no fused multiply-add). These
// are the loops of the reference BLAS for H * H^T followed by a product
// with H, so the result is what a textbook dgemm gives, and it depends on
// nothing but H: not on the processor, the vector width, the tiling or the
// number of threads. No n x n matrix is formed.

#include <cstddef>
#include <memory>

#include "matrix/matrix.h"

// out := (H * H^T) * H with the plain loops above: the definition of the
// result, and the oracle of the fast form. H is n x k, out n x k (n, k >= 0;
// with k = 0 or n = 0 there is nothing to compute).
void gramProductReference(const DenseMatrix* H, DenseMatrix* out);

// The fast form, bit for bit equal to gramProductReference. The rows of the
// result are cut into tiles that can be computed in any order and on any
// thread; each tile reads all of H and writes only its own rows of out.
//
//   GramProduct product(n, k);         // work space for n x k factors
//   product.load(H);                   // once per product, before the tiles
//   for (int t = 0; t < product.tileCount(); t++) product.computeTile(t, out);
//
// or product.compute(H, out) for all of it on the calling thread.
enum class GramKernel;

class GramProduct {
public:
    // Work space for factors of n rows and k columns (n, k >= 0): a copy of
    // H laid out for the tiles, n * k doubles. Uses the best kernel this
    // processor runs.
    GramProduct(int n, int k);
    // The same with the given kernel, which the processor must run (tests
    // and benchmarks compare the kernels with each other).
    GramProduct(int n, int k, GramKernel kernel);
    ~GramProduct();
    GramProduct(const GramProduct&) = delete;
    GramProduct& operator=(const GramProduct&) = delete;

    // Takes in H (n x k, as given to the constructor). The tiles read H
    // itself and the copy, so H must stay unchanged until the last tile of
    // this product is done.
    void load(const DenseMatrix* H);

    // Number of tiles (at least 1).
    int tileCount() const;

    // Rows of tile t of out := (H * H^T) * H, for the H last loaded. Tiles
    // may run at the same time on different threads.
    void computeTile(int t, DenseMatrix* out) const;

    // load(H), then every tile in order on the calling thread.
    void compute(const DenseMatrix* H, DenseMatrix* out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The instruction sets the fast form has a version for, best first. All of
// them give the same bits.
enum class GramKernel {
    Avx512,
    Avx2,
    Portable,
};

// Whether this processor runs `kernel`.
bool gramKernelSupported(GramKernel kernel);

// The best kernel this processor runs.
GramKernel gramKernelBest();

#endif
