#include <cassert>
#include <cstddef>
#include <vector>

#include "clustering/algorithms.h"
#include "clustering/require.h"

int clusterKernelKMeans(Matrix* K, HardClustering* C, int maxIterations) {
    const int n = C->n;
    const int k = C->k;
    // The dense products need at least one row, and the assignment step reads
    // the distance to cluster 0 of every object.
    requireThat(n >= 1 && k >= 1, "clusterKernelKMeans: needs n >= 1 and k >= 1 (n=%d, k=%d)", n,
                k);
    assert(K->rows == n && K->cols == n && "kernel must be n x n for the clustering's n");

    DenseMatrix P(n, k);
    std::vector<double> s(k);
    DenseMatrix Z(n, k);
    DenseMatrix KZ(n, k);
    // The diagonal of Z^T K Z: the mean similarity within each cluster.
    std::vector<double> within(k);

    int iterations = 0;
    int changed = 1;
    while (changed != 0 && iterations < maxIterations) {
        Z.fill(0.0);
        buildPartitionMatrix(C, &P);
        columnSums(&P, s.data());
        // Normalised partition matrix; an empty cluster keeps a zero column.
        for (int c = 0; c < k; c++) {
            if (s[c] > 0.0) {
                for (int i = 0; i < n; i++) {
                    Z.set(i, c, P.get(i, c) / s[c]);
                }
            }
        }
        K->mult(&Z, &KZ);
        changed = 0;
        // Only the diagonal of Z^T (K Z) is read: each entry summed over the
        // objects in ascending order from 0.0, the order of a plain product,
        // so that the result does not depend on a library's order.
        for (int c = 0; c < k; c++) {
            const double* z = Z.data + static_cast<std::size_t>(c) * n;
            const double* kz = KZ.data + static_cast<std::size_t>(c) * n;
            double sum = 0.0;
            for (int i = 0; i < n; i++) sum = sum + z[i] * kz[i];
            within[c] = sum;
        }

        // Batch assignment: every object is compared with the cluster means
        // of the iteration's start. The distance leaves out K(i,i), which is
        // the same for all clusters of one object.
        int* labels = C->labels;
        for (int i = 0; i < n; i++) {
            int best = 0;
            double bestD = within[0] - 2.0 * KZ.get(i, 0);
            for (int c = 1; c < k; c++) {
                double d = within[c] - 2.0 * KZ.get(i, c);
                if (d < bestD) {
                    best = c;
                    bestD = d;
                }
            }
            if (labels[i] != best) {
                labels[i] = best;
                changed++;
            }
        }
        iterations++;
    }

    return iterations;
}
