// The product (H * H^T) * H, in full and in row blocks.

#include "matrix/gram_product.h"

#include <cblas.h>

namespace {

// Blocks start at multiples of this many rows. The BLAS computes the rows of
// a product in tiles of a few rows from the first row of the call on, and a
// row that lands in a full tile in one call and in the short last tile in
// another may get its sum in a different order. Blocks that start at
// multiples of the tile height put every row in the same kind of tile as the
// full product does; 16 is a multiple of the tile heights of the common
// double-precision kernels.
const int kRowAlignment = 16;

// Rows per block: blockRows rounded up to a multiple of kRowAlignment, and
// at most n (one block is then the whole product).
int blockRowsFor(int n, int blockRows) {
    if (blockRows < 1) {
        blockRows = 1;
    }
    blockRows = ((blockRows + kRowAlignment - 1) / kRowAlignment) * kRowAlignment;
    return blockRows < n ? blockRows : (n > 0 ? n : 1);
}

}  // namespace

int gramProductBlockRows(int n) {
    // About 512 KB of H * H^T per block, so that the block stays in the
    // second-level cache between the two products: 32 rows at n = 2000, 16
    // from n = 4096 on, at most 64 for small n. Measured with the BLAS on one
    // thread (n = 2000 to 20000, k = 5 to 10), this was the fastest or within
    // noise of it; wider blocks lose up to half the speed at n = 20000.
    const int kBlockDoubles = 65536;
    int rows = n > 0 ? kBlockDoubles / n : 64;
    rows = (rows / kRowAlignment) * kRowAlignment;
    if (rows > 64) {
        rows = 64;
    }
    return blockRowsFor(n, rows);
}

std::size_t gramProductWorkSize(int n, int blockRows) {
    return static_cast<std::size_t>(blockRowsFor(n, blockRows)) * static_cast<std::size_t>(n > 0 ? n : 0);
}

void gramProductFull(DenseMatrix* H, DenseMatrix* HHtH) {
    DenseMatrix HHt(H->rows, H->rows);
    H->transBmult(H, &HHt);
    HHt.mult(H, HHtH);
}

void gramProductBlocked(DenseMatrix* H, DenseMatrix* HHtH) {
    gramProductBlocked(H, HHtH, gramProductBlockRows(H->rows), nullptr);
}

void gramProductBlocked(DenseMatrix* H, DenseMatrix* HHtH, int blockRows, double* work) {
    int n = H->rows;
    int k = H->cols;
    HHtH->fill(0.0);
    if (n <= 0 || k <= 0) {
        // No element, or an empty inner dimension: the zero-filled result is
        // the product.
        return;
    }
    blockRows = blockRowsFor(n, blockRows);
    double* own = nullptr;
    if (work == nullptr) {
        own = new double[gramProductWorkSize(n, blockRows)];
        work = own;
    }
    for (int first = 0; first < n; first += blockRows) {
        int rowsHere = n - first < blockRows ? n - first : blockRows;
        // Rows first .. first + rowsHere - 1 of H * H^T, as a rowsHere x n
        // column-major block: zero fill, then one dgemm adding to it, as
        // DenseMatrix::transBmult does for the whole matrix.
        std::size_t count = gramProductWorkSize(n, rowsHere);
        for (std::size_t p = 0; p < count; p++) {
            work[p] = 0.0;
        }
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans,
                    rowsHere, n, k,
                    1.0, H->data + first, n, H->data, n,
                    1.0, work, rowsHere);
        // The same rows of (H * H^T) * H, added to the zero-filled result
        // with the whole inner dimension n, as DenseMatrix::mult does.
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans,
                    rowsHere, k, n,
                    1.0, work, rowsHere, H->data, n,
                    1.0, HHtH->data + first, n);
    }
    delete[] own;
}
